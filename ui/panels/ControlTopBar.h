#pragma once

#include "ui/kit/Label.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

class Control;
class SynthComponent;

// The 20-pixel bar at the top of an audio panel: bypass, name (double-click: rename or recolour),
// module preset, pages and "F".
class ControlTopBar : public juce::Component, public juce::ChangeListener
{
  public:
    ControlTopBar(std::shared_ptr<SynthComponent> module, Control* control);
    ~ControlTopBar() override;

    void setControlPagesCallback(std::function<void(int)> pageCallback, std::function<void()> fullEditorCallback);
    void setPresetName(const juce::String& name);
    // The power switch from a bypass value: on exactly when it is 0.
    void showBypass(float bypassValue);
    // The module's display name in the name label.
    void showModuleName();

    void resized() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    std::function<void()> onPresetClicked;
    std::shared_ptr<SynthComponent> module;
    Control* control;
    juce::TextButton powerButton;
    bma::ui::Label nameLabel;
    juce::TextButton presetButton{"No Preset"};
    juce::TextButton pageButton1{"1"};
    juce::TextButton pageButton2{"2"};
    juce::TextButton pageButton3{"3"};
    juce::TextButton fullButton{"F"};

    // The open rename dialog and colour selector, if any: the bar closes them when it goes.
    std::unique_ptr<juce::AlertWindow> renameWindow;
    juce::Component::SafePointer<juce::CallOutBox> colourCallOut;
    juce::Component::SafePointer<juce::ColourSelector> colourSelector;

    // The two entries of the name's double-click menu.
    void showRenameDialog();
    void showColourSelector();

  private:
    void showNameMenu();
    void renameDialogFinished(int result);
    void closeColourSelector();
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class Control;
class SynthComponent;

// The 20-pixel bar at the top of an audio panel: bypass, name, module preset, pages and "F".
class ControlTopBar : public juce::Component, public juce::ChangeListener
{
  public:
    ControlTopBar(std::shared_ptr<SynthComponent> module, Control* control);
    ~ControlTopBar() override;

    void setControlPagesCallback(std::function<void(int)> pageCallback, std::function<void()> fullEditorCallback);
    void setPresetName(const juce::String& name);

    void resized() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    std::function<void()> onPresetClicked;
    std::shared_ptr<SynthComponent> module;
    Control* control;
};

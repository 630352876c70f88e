#pragma once

#include "presets/ModulePreset.h"
#include "ui/editors/ConnectionsStrip.h"
#include "ui/editors/ConnectionsView.h"
#include "ui/editors/MidiConnectionsView.h"
#include "ui/kit/Style.h"
#include "ui/panels/ControlLowerBar.h"
#include "ui/panels/ControlTopBar.h"
#include "ui/panels/ModulePresetBrowserOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class FullControls;
class MainLayout;
class SynthComponent;

// The window of a panel's full editor; closing it only hides it.
class FullControlsWindow : public juce::DocumentWindow
{
  public:
    explicit FullControlsWindow(const juce::String& title);
    void closeButtonPressed() override;
};

// Base of every audio module's compact panel in the grid: top bar, three pages, lower bar,
// connection strip, the connection views and the module-preset overlay over the page area,
// and the window of the module's full editor.
class Control : public juce::Component
{
  public:
    Control(std::shared_ptr<SynthComponent> module, MainLayout* mainLayout);
    ~Control() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // Empties every callback the panel installed in its module; called before the panel is
    // dropped or moved.
    virtual void detachFromModule() {}
    virtual juce::Component* createFullControls() = 0;

    void showPage(int index);
    juce::PopupMenu availableInputsMenu();
    void refreshAllConnectionViews();
    void removeModule();

    std::shared_ptr<SynthComponent> module;
    int slot;
    MainLayout* mainLayout;
    ConnectionsView connectionsView;
    MidiConnectionsView midiConnectionsView;
    std::function<void()> connectionsChangedCallback;
    ConnectionsStrip connectionsStrip;
    ControlTopBar topBar;
    ControlLowerBar lowerBar;
    juce::Component page0, page1, page2;
    juce::Component* currentPage = nullptr;
    FullControls* fullControls = nullptr;
    bool stripExpanded = false;
    juce::Rectangle<int> pageArea;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    juce::String presetName { "No Preset" };
    ModulePresetList modulePresets;
    ModulePresetBrowserOverlay presetOverlay;
    bool connectionsViewShown = false;
    bool midiConnectionsViewShown = false;
    FullControlsWindow fullControlsWindow;
    ComponentStyle style;
};

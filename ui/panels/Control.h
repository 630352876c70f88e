#pragma once

#include "presets/ModulePreset.h"
#include "ui/browser/PresetDialog.h"
#include "ui/editors/ConnectionsStrip.h"
#include "ui/editors/ConnectionsView.h"
#include "ui/editors/MidiConnectionsView.h"
#include "ui/kit/Style.h"
#include "ui/panels/ControlLowerBar.h"
#include "ui/panels/ControlTopBar.h"
#include "ui/panels/ModulePresetActions.h"
#include "ui/panels/ModulePresetBrowserOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class FullControls;
class MainLayout;
class SynthComponent;

// The window of a panel's full editor; it joins the desktop when first opened, and closing it only
// hides it.
class FullControlsWindow : public juce::DocumentWindow
{
  public:
    explicit FullControlsWindow(const juce::String& title);
    void closeButtonPressed() override;
};

// Base of every audio module's compact panel in the grid: top bar, three pages, lower bar,
// connection strip, the connection views and the module-preset overlay over the page area,
// and the window of the module's full editor.
//
// A module's panel class adds its widgets to page0..page2, lays out the current page inside
// pageArea (in the panel's own coordinates) after calling Control::resized, builds its full
// editor in createFullControls, and empties the callbacks it set in its module in
// detachFromModule (which also clears `alive`) and in its destructor.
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
    // Shows what a module preset may have changed and no widget follows by itself: the name, the
    // colour, the voice mode, the receive channels and the MIDI routes. Panel classes with more
    // such widgets extend it.
    virtual void refreshFromModule();
    // The module's colour as the panel's accent and outline.
    void showModuleColour();

    void showPage(int index);
    juce::PopupMenu availableInputsMenu();
    void refreshAllConnectionViews();
    // The strip and list of every panel of the grid and the lists and strip of each one's full
    // editor: after a connection was added or removed anywhere.
    void refreshEveryPanelsConnectionViews();
    // Takes the module out of the patch and puts an empty slot in its place, which destroys this
    // panel: nothing may touch the panel after it returns.
    void removeModule();

    // The actions of the bars, callable as the buttons call them.
    void pageChosen(int index);
    void openFullEditor();
    void toggleMidiConnectionsView();
    void toggleConnectionsView();
    void toggleStrip();
    void copyToClipboard();
    void startMove();
    void setReceiveChannel(int channel, bool on);
    // "X": removes the module and refreshes the other panels. Destroys `panel`.
    static void removeFromGrid(Control* panel);

    void openPresetOverlay();
    void applyModulePreset(const juce::String& name);
    void saveModulePreset(const juce::String& name);
    void deleteModulePreset(const juce::String& name);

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
    juce::String presetName{"No Preset"};
    ModulePresetList modulePresets;
    ModulePresetBrowserOverlay presetOverlay;
    bool connectionsViewShown = false;
    bool midiConnectionsViewShown = false;
    FullControlsWindow fullControlsWindow;
    // The question before a save replaces another preset's file; closed with the panel.
    std::unique_ptr<juce::AlertWindow> overwriteDialog;
    // What tells the user that a module preset could not be saved or deleted; closed with the panel.
    DialogTracker failureMessages;
    ComponentStyle style;

  private:
    void initialiseTopBar();
    void initialiseLowerBar();
    // Shows the MIDI view or the connection list in the page area (hiding the other), or hides
    // it when shown.
    void toggleConnectionView(bool midi);
    void showConnectMenu();
    // After the connect menu added a connection (to the main output when `toMainOut`).
    void connectionAdded(bool toMainOut);
    void askBeforeReplacing(const juce::String& name, const juce::String& otherPreset);
    void presetSaved(const juce::String& name);
    void showSaveOutcome(modulePresetActions::Written written, const juce::String& name);
    // "Save Failed" or "Delete Failed" (`action` "Save" or "Delete"), worded as the preset bar's;
    // "Presets Busy" while another instance held the preset folder.
    void showPresetFailure(const juce::String& action, const juce::String& name, modulePresetActions::Written written);
    void showPresetName(const juce::String& name);
    bool holdsSidechainDestination() const;
    void cancelPendingMove();
    // Every panel of the grid, this one included even when the grid does not hold it (yet).
    juce::Array<Control*> allPanels();

    bool sidechainClearedByRemoval = false;
};

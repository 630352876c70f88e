#pragma once

#include "engine/PresetLocation.h"
#include "presets/PresetTarget.h"
#include "ui/browser/PresetDialog.h"
#include "ui/kit/LabeledSlider.h"
#include "ui/kit/Style.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

class AudioPluginAudioProcessor;
class GraphWindow;
class MainLayout;
class PresetBrowserWindow;
class SavePresetDialog;

// The preset button's text: "Init (User/Default)".
juce::String presetDisplayText(const PresetLocation& location);

// The master volume as the bar shows it ("-inf dB", "-6.0 dB") and reads typed text (decibels
// below full level; the sign typed does not matter, "inf" is silence).
juce::String volumeText(float value);
float volumeFromText(const juce::String& text);
// The master pan shown in degrees (value times 90), to the nearest whole number, never "-0".
juce::String panText(float degrees);

// The bar across the top of the editor: master volume and pan, preset navigation, the preset
// button and the preset, signal-flow, sidechain, view and settings actions.
class PresetBrowser : public juce::Component
{
  public:
    PresetBrowser(AudioPluginAudioProcessor* processor, MainLayout* mainLayout);
    ~PresetBrowser() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Replaces the patch with the preset at the location and rebuilds both grids; a location
    // not in the store changes nothing, and a preset whose file does not read or whose modules
    // memory cannot hold says so and leaves the playing one. True when it was loaded.
    bool loadPreset(PresetLocation location);
    // Steps through presetList, wrapping at both ends. A step onto a preset that does not load
    // still moves the arrows' place, so the next press goes on past it; the place goes once that
    // preset is no longer listed or the current preset changed another way.
    void nextPreset();
    void previousPreset();
    // The order the arrows follow, from the disk as it is now (the store is brought up to date
    // first): the browser window's list while the bar has one, else every preset.
    void refreshPresetList();
    // Opens the signal-flow window, or shows it again; one per bar.
    void showGraphWindow();
    // Opens the "Settings" dialog; the device selector only in the standalone program.
    void showSettings(bool showDeviceSelector);
    // Shows the processor's current preset, volume, pan and sidechain destination.
    void updateFromProcessor();
    // Shows the sidechain destination on the Sidechain button; `clear` shows it as having none.
    void updateSidechainButton(bool clear);
    // The Sidechain button's menu of every audio module's inputs, made afresh.
    juce::PopupMenu availableInputsMenu();
    // Opens the preset browser window, or shows it again with its library choice reset.
    void showBrowserWindow();

    // Opens the "Save Preset" dialog.
    void savePresetClicked();
    // Stores the current patch as a user preset and makes it the current preset; a failed write
    // says so in a dialog and leaves the current preset as it was. `overwrite` is the preset the
    // user agreed to replace (none for none); one that changed or went on disk since is left
    // alone, and the dialog says so.
    void savePreset(const juce::String& name, const juce::String& library, const juce::String& bank,
                    const PresetMetadata* metadata, std::optional<PresetTarget> overwrite = std::nullopt);
    // The lists of the save dialog, with the names its "+" buttons offer besides.
    juce::StringArray libraryNamesForSave(const juce::StringArray& offered = {}) const;
    juce::StringArray bankNamesForSave(const juce::String& library, const juce::StringArray& offered = {}) const;
    // Asks, then deletes the current preset and moves on to the one after it (as an arrow steps,
    // so a preset there that does not load is gone past by the next press); a delete that cannot
    // be written says so and leaves the preset current. The preset deleted is the version this
    // instance loaded, saved or edited (see AudioPluginAudioProcessor::currentPresetTarget): one
    // that changed on disk since is left alone, and the dialog says so.
    void deletePresetClicked();
    // Opens the metadata editor on a copy of the current preset's metadata; an edit that cannot be
    // written is not kept, and the editor is offered again with what was typed.
    void editMetadataClicked();
    // Opens the metadata editor; "Save" writes the fields into the metadata, then calls onDone.
    void showMetadataEditor(std::shared_ptr<PresetMetadata> metadata, std::function<void()> onDone);

    juce::TooltipWindow tooltipWindow{nullptr, 700};
    AudioPluginAudioProcessor* processor;
    MainLayout* mainLayout;
    // Declared before the buttons, so the Sidechain button never outlives its look.
    Style sidechainStyle;
    juce::TextButton previousButton{"<"};
    juce::TextButton nextButton{">"};
    juce::TextButton presetButton;
    juce::TextButton graphButton{"Graph (G)"};
    juce::TextButton saveButton{"Save"};
    juce::TextButton deleteButton{"Delete"};
    juce::TextButton editButton{"Edit"};
    juce::TextButton viewButton{"View (V)"};
    juce::TextButton settingsButton;
    juce::TextButton sidechainButton{"Sidechain"};
    LabeledSlider volumeSlider{0.0f, 1.0f, 0.001f, 1.0f, 28, 60};
    LabeledSlider panSlider{-1.0f, 1.0f, 0.01f, 90.0f, 28, 40};
    PresetLocation currentLocation;
    juce::Array<PresetLocation> presetList;
    // Destroyed after the signal-flow window.
    std::unique_ptr<PresetBrowserWindow> browserWindow;
    std::unique_ptr<GraphWindow> graphWindow;
    // The open settings dialog; it owns itself, and is closed with the bar.
    juce::Component::SafePointer<juce::DialogWindow> settingsDialog;

    // The save, delete and metadata dialogs still open; closed with the bar.
    DialogTracker dialogs;

  private:
    void handleSaveResult(int result, SavePresetDialog& dialog, const std::shared_ptr<PresetMetadata>& metadata);
    void showNewLibraryDialog(SavePresetDialog& saveDialog);
    void showNewBankDialog(SavePresetDialog& saveDialog);
    void deletePreset(const PresetTarget& target);
    // The metadata editor on the target's metadata, saved to it on "Save".
    void editMetadata(const PresetTarget& target, std::shared_ptr<PresetMetadata> metadata);
    void applyMetadataEdit(const PresetTarget& target, const std::shared_ptr<PresetMetadata>& edited);
    void showPresetGone(const juce::String& name);
    void showPresetChanged(const juce::String& name);
    void showPresetsBusy();
    // What settling changes cut short could not put back, once, when the store has any to tell.
    void showRecoveryNotices();

    // Loads the entry of presetList (none for -1) as a step of the arrows.
    void stepTo(int index);
    // Where the arrows step from: the preset the last step failed to load, while the current
    // preset is still the one that step left and that preset is still listed; else the current
    // preset.
    PresetLocation stepPosition() const;

    struct FailedStep
    {
        PresetLocation at;
        // The processor's currentPresetChanges() when the step failed: any naming of the current
        // preset since (a load of any kind, a save, a restored state) drops the place.
        uint64_t presetChanges = 0;
    };
    std::optional<FailedStep> failedStep;

    bool standalone = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowser)
};

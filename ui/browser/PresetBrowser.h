#pragma once

#include "engine/PresetLocation.h"
#include "ui/kit/LabeledSlider.h"
#include "ui/kit/Style.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AudioPluginAudioProcessor;
class GraphWindow;
class MainLayout;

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
    // not in the store changes nothing.
    void loadPreset(PresetLocation location);
    // Steps through presetList, wrapping at both ends.
    void nextPreset();
    void previousPreset();
    void refreshPresetList();
    // Opens the signal-flow window, or shows it again; one per bar.
    void showGraphWindow();
    // Opens the "Settings" dialog; the device selector only in the standalone program.
    void showSettings(bool showDeviceSelector);
    // Shows the processor's current preset, volume, pan and sidechain destination.
    void updateFromProcessor();
    // Shows the sidechain destination on the Sidechain button; `clear` shows it as having none.
    void updateSidechainButton(bool clear);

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
    std::unique_ptr<GraphWindow> graphWindow;
    // The open settings dialog; it owns itself, and is closed with the bar.
    juce::Component::SafePointer<juce::DialogWindow> settingsDialog;

  private:
    bool standalone = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowser)
};

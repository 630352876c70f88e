#pragma once

#include "engine/PresetLocation.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AudioPluginAudioProcessor;
class MainLayout;

// The bar across the top of the editor: master volume and pan, preset navigation, the preset
// button and the preset, signal-flow, sidechain, view and settings actions.
class PresetBrowser : public juce::Component
{
  public:
    PresetBrowser(AudioPluginAudioProcessor* processor, MainLayout* mainLayout);
    ~PresetBrowser() override;

    void loadPreset(PresetLocation location);
    void nextPreset();
    void previousPreset();
    void showGraphWindow();
    void showSettings(bool showDeviceSelector);
    void updateFromProcessor();
    // Shows the sidechain destination on the Sidechain button; `clear` shows it as having none.
    void updateSidechainButton(bool clear);

    AudioPluginAudioProcessor* processor;
    MainLayout* mainLayout;
};

#pragma once

#include "ui/kit/Label.h"
#include "ui/kit/LabeledSlider.h"
#include "ui/kit/Style.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Synth;

// The maker's pages that the settings window's link buttons open.
namespace webLinks
{
inline const char* const website = "https://brightmooraudio.com/";
inline const char* const discord = "https://discord.gg/brightmooraudio";
inline const char* const instagram = "https://www.instagram.com/brightmooraudio/";
} // namespace webLinks

// The keytrack centre as a note: 0 is "C-1", 60 "C4", 61 "C#/Db4", 127 "G9".
juce::String keytrackNoteText(float value);

namespace bma::ui
{
// The content of the "Settings" dialog: tempo and host sync, keytrack centre, module reset,
// update check, version, web links and, in the standalone program, the device selector.
class SettingsWindow : public juce::Component
{
  public:
    // The device selector shows only when asked for and the standalone's devices exist.
    SettingsWindow(Synth& synth, bool showDeviceSelector);
    // With the devices the selector edits; null shows none.
    SettingsWindow(Synth& synth, juce::AudioDeviceManager* devices);
    ~SettingsWindow() override;

    void resized() override;

    Synth& synth;
    bool showDeviceSelector;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> deviceSelector;
    LabeledSlider bpmSlider{10.0f, 280.0f, 1.0f, 1.0f, 40, 50};
    juce::ToggleButton hostSyncToggle{"Host Sync BPM"};
    juce::TextButton resetButton{"Reset Modules (esc / R)"};
    LabeledSlider keytrackSlider{0.0f, 127.0f, 1.0f, 1.0f, 80, 50};
    juce::TextButton checkForUpdatesButton{"Check for updates"};
    bma::ui::Label versionLabel;
    // The link buttons' looks, declared before the buttons so they outlive them.
    ComponentStyle discordStyle;
    ComponentStyle instagramStyle;
    juce::TextButton websiteButton{"BMA Website"};
    juce::TextButton discordButton{"BMA Discord"};
    juce::TextButton instagramButton{"BMA Instagram"};

  private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsWindow)
};
} // namespace bma::ui

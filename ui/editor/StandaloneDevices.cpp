// Reaching the wrapper's holder needs the standalone window's header; it stays here.
#include "ui/editor/StandaloneDevices.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
// The holder's own name for the saved choice.
const char* const muteInputKey = "shouldMuteInput";
} // namespace

juce::AudioDeviceManager* standaloneDeviceManager()
{
    auto* holder = juce::StandalonePluginHolder::getInstance();
    return holder != nullptr ? &holder->deviceManager : nullptr;
}

void unmuteStandaloneInputUnlessChosen()
{
    auto* holder = juce::StandalonePluginHolder::getInstance();
    if (holder == nullptr)
        return;
    auto* settings = holder->settings.get();
    if (settings != nullptr && settings->containsKey(muteInputKey))
        return;
    holder->getMuteInputValue() = false;
    // Saved at once, so an editor built again in this run (the wrapper's reset) keeps what the
    // user chose since; the holder saves it again when it closes.
    if (settings != nullptr)
        settings->setValue(muteInputKey, false);
}

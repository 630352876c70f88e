// The standalone holder's device manager lives in the wrapper, so reaching it needs the wrapper's
// window header; it stays here, out of the engine.

#include "engine/AudioPluginAudioProcessor.h"
#include "targets/DefaultMidiInput.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

void AudioPluginAudioProcessor::enableDefaultMidiInput()
{
    auto* holder = juce::StandalonePluginHolder::getInstance();
    if (holder == nullptr)
        return;

    auto& devices = holder->deviceManager;
    const auto identifier =
        defaultMidiInputToEnable(juce::MidiInput::getAvailableDevices(),
                                 [&devices](const juce::String& id) { return devices.isMidiInputDeviceEnabled(id); });
    if (identifier.isNotEmpty())
        devices.setMidiInputDeviceEnabled(identifier, true);
}

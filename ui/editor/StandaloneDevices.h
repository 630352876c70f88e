#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// The standalone wrapper's audio device manager: the devices the user chose and the wrapper
// restored. Null in the plug-in, and wherever no standalone window exists.
juce::AudioDeviceManager* standaloneDeviceManager();

// JUCE's standalone holder mutes the audio input unless its settings say otherwise, which would
// leave the main input and the sidechain silent. While the settings hold no choice yet (the first
// start) the input is unmuted and that is saved as the choice; a choice already saved is kept.
// Nothing in the plug-in.
void unmuteStandaloneInputUnlessChosen();

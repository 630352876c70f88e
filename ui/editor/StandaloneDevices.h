#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// The standalone wrapper's audio device manager: the devices the user chose and the wrapper
// restored. Null in the plug-in, and wherever no standalone window exists.
juce::AudioDeviceManager* standaloneDeviceManager();

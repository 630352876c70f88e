#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

// The standalone program listens to a MIDI keyboard out of the box: the identifier of the first
// available input when none of them is enabled, else empty (nothing to change).
juce::String defaultMidiInputToEnable(const juce::Array<juce::MidiDeviceInfo>& available,
                                      const std::function<bool(const juce::String& identifier)>& isEnabled);

#pragma once

#include "engine/PresetData.h"

#include <string>

// The benchmark's patches, built as saved patches so they load through the real processor.
namespace BenchPatches
{
// (a) no module at all.
PresetData empty();
// (b) Oscillator, Envelope, State-variable filter and Amplifier into the main output.
PresetData voice();
// (b) with the oscillators at full level (the other patches leave every module at its defaults,
// which for an oscillator is level 0: its lanes then give exactly nothing and rest downstream).
PresetData soundingVoice();
// (c) the voice patch plus a Stereo LFO on the cutoff and Chorus, Stereo delay and Digital reverb
// in series before the main output.
PresetData voiceWithEffects();
// (d) 60 audio modules, every type at least twice, connected in chains.
PresetData fullGrid();
} // namespace BenchPatches

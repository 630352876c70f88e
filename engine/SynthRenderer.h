#pragma once

#include "engine/Synth.h"

#include <cstdint>

// The real-time path shared by the processor's audio callback and the headless tools: host MIDI
// intake, the MIDI chain, voice allocation and the per-sample render loop. Audio thread only;
// nothing here allocates, locks or waits.
namespace SynthRenderer
{
// Acts on or queues one raw host message. Returns false for a message that was not queued.
bool handleHostMessage(Synth& synth, const uint8_t* bytes, int size, double time) noexcept;

// Runs the MIDI modules in chain order, then gives every event a voice and dispatches it.
void runMidiStage(Synth& synth, double blockStart) noexcept;

// Gives a note-on, note-off or aftertouch its voice slot (stealing the oldest when all are busy).
void allocateVoice(Synth& synth, MidiEvent& event) noexcept;

// Renders `numSamples` samples into `left`/`right` (either may alias the sidechain input).
void renderSamples(Synth& synth, float* left, float* right, int numSamples, double blockStart) noexcept;

// Runs one module for one sample: events, MIDI modulation, processing, then clears its inputs.
void runModule(class SynthComponent& module, double time) noexcept;
} // namespace SynthRenderer

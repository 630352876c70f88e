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

// Renders `numSamples` samples into `left`/`right` (either may alias the sidechain input), in
// runs of up to maxRunLength samples: each module computes a whole run before the next one,
// except the modules of a feedback loop (a module feeding itself or one earlier in the order, and
// everything between), which take the run sample by sample. The result is the same as computing
// every module one sample at a time.
void renderSamples(Synth& synth, float* left, float* right, int numSamples, double blockStart) noexcept;
} // namespace SynthRenderer

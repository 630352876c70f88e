#pragma once

#include "engine/SynthComponent.h"
#include "support/ModuleHarness.h"
#include "support/TestModules.h"

#include <functional>

// One module under test, every input fed from one constant source, wired to the main output.
struct RealtimeRig
{
    ModuleHarness& harness;
    SynthComponent& module;
    ConstantSource& source;
};

// What a realtime check does around its audio-thread blocks of 256 samples; t is the block's time.
struct RealtimeScenario
{
    int blocks = 8;
    std::function<void(SynthComponent&)> prepare = [](SynthComponent&) {};
    std::function<void(RealtimeRig&, int block, double t)> beforeBlock = [](RealtimeRig&, int, double) {};
    std::function<void(RealtimeRig&, int block)> afterBlock = [](RealtimeRig&, int) {};
};

// Builds the factory's `type` in `mode`, lets `prepare` set it up and renders 64 samples; then
// renders the scenario's blocks (with their before and after steps) on a thread of their own, as
// an audio thread, and expects them to take no memory, free none and take no lock.
void expectRealtimeRendering(const char* type, PolyphonyMode mode, const RealtimeScenario& scenario);

// Hands a host MIDI message to the synth and runs the MIDI chain, as the processor does per block.
void sendHostMessage(ModuleHarness& h, const uint8_t (&message)[3], double t);

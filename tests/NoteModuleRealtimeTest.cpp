/*
 * Drives an Oscillator fed by an Envelope through 60 audio-thread blocks while a
 * ScopedRealtimeCheck counts allocations, frees and lock calls; every count must end at zero. Each
 * block switches both modules to one of three polyphony modes (block % 3), raises the tempo by 1
 * BPM, and sends the same MIDI burst; block 30 also requests a reset, which handleResetRequest
 * then takes up on the audio side.
 */
#include "modules/Envelope.h"
#include "modules/Oscillator.h"
#include "support/ModuleHarness.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

// Notes, pedals, bends, tempo changes (the synced fixed frequency is set on the audio thread) and
// a reset request through the Oscillator and the Envelope, in every mode: no allocation, no lock.
TEST(NoteModuleRealtime, OscillatorAndEnvelopeNeitherAllocateNorLock)
{
    // The check needs to replace the allocation functions; under a sanitizer it cannot, so the
    // test is skipped.
    if (!ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "a sanitizer owns the allocation functions";
    ModuleHarness h;
    auto osc = h.add(std::make_shared<Oscillator>());
    auto env = h.add(std::make_shared<Envelope>());
    osc->level.setValue(1.0f);
    osc->waveType.setValue(1.0f);
    osc->stereoMode.setValue(1.0f);
    osc->portamentoTime.setValue(0.05f);
    osc->fixedFreqTempoSynced = true;
    h.connect(*env, *osc, Oscillator::amplitudeInput);
    h.connectToMainOut(*osc);
    // The warm-up render runs before the check is armed, so first-use setup is not counted.
    h.render(64); // warm up

    std::vector<float> left(256), right(256);
    // Standard MIDI bytes: note on 60 and 64, sustain (64) and sostenuto (66) pedals down, note
    // off 60, a pitch bend, then both pedals up.
    const uint8_t msgs[][3] = {{0x90, 60, 100}, {0x90, 64, 90}, {0xB0, 64, 127}, {0xB0, 66, 127},
                               {0x80, 60, 0},   {0xE0, 0, 80},  {0xB0, 64, 0},   {0xB0, 66, 0}};
    ScopedRealtimeCheck check;
    for (int block = 0; block < 60; ++block)
    {
        const auto mode = static_cast<PolyphonyMode>(block % 3);
        osc->polyphonyMode = mode;
        env->polyphonyMode = mode;
        h.synth.bpm = 100.0 + block;
        if (block == 30)
            h.synth.requestResetComponents();
        const double t = block * 0.01;
        // Each block follows a callback's order: take a Synth::Reading, handle a pending reset,
        // feed host messages, run the MIDI stage, then render 256 samples.
        const Synth::Reading reading(h.synth);
        h.synth.handleResetRequest();
        for (const auto& m : msgs)
            SynthRenderer::handleHostMessage(h.synth, m, 3, t);
        SynthRenderer::runMidiStage(h.synth, t);
        SynthRenderer::renderSamples(h.synth, left.data(), right.data(), 256, t);
    }
    EXPECT_EQ(check.allocations(), 0);
    EXPECT_EQ(check.frees(), 0);
    EXPECT_EQ(check.locks(), 0);
}

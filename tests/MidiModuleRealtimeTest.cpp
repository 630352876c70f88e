/*
 * Runs a Transposer, TuningRemapper and Sequencer chain for 64 blocks of 256 samples at 48 kHz.
 * Each block takes a host message, runs the MIDI stage and renders, all inside a
 * ScopedRealtimeCheck. The test requires zero allocations, frees and locks, and more than 64
 * events at the recorder.
 */
#include "MidiChainFixture.h"
#include "modules/Sequencer.h"
#include "modules/Transposer.h"
#include "modules/TuningRemapper.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

TEST(MidiModuleRealtime, MidiStageNeitherAllocatesNorLocks)
{
    if (!ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "a sanitizer owns the allocation functions";

    MidiChainFixture chain(48000.0, 256);
    auto transposer = chain.addMidi(std::make_shared<Transposer>(), 0);
    transposer->transposeSemitones.setValue(7.0f);
    auto remapper = chain.addMidi(std::make_shared<TuningRemapper>(), 1);
    remapper->tuningSystem.setValue(1.0f);
    remapper->baseFrequencyMode.setValue(1.0f);
    auto sequencer = chain.addMidi(std::make_shared<Sequencer>(), 2);
    sequencer->bypass.setValue(0.0f);
    sequencer->startMode.setValue(2.0f);
    for (auto& l : sequencer->lengths)
        l.setValue(0.0f);
    Synth& synth = chain.harness.synth;
    // One block is rendered before the check starts, so the chain's work in it is not counted.
    chain.blockAt(0.0);

    const uint8_t messages[][3] = {{0x90, 60, 100}, {0xB0, 1, 64}, {0x80, 60, 0}, {0x90, 67, 80}};
    std::vector<float> left(256), right(256);
    ScopedRealtimeCheck check;
    for (int block = 0; block < 64; ++block)
    {
        // The block start time in seconds, at 256 samples per block and 48000 Hz.
        const double t = block * 256 / 48000.0;
        synth.ppqPosition = block * 0.4;
        // Every sixteenth block bypasses the sequencer, so switching bypass on and off also falls
        // inside the counted region.
        sequencer->bypass.setValue(block % 16 == 15 ? 1.0f : 0.0f);
        SynthRenderer::handleHostMessage(synth, messages[block % 4], 3, t);
        SynthRenderer::runMidiStage(synth, t);
        SynthRenderer::renderSamples(synth, left.data(), right.data(), 256, t);
    }
    EXPECT_EQ(check.allocations(), 0);
    EXPECT_EQ(check.frees(), 0);
    EXPECT_EQ(check.locks(), 0);
    EXPECT_GT(chain.recorder->received.size(), 64u) << "the sequencer played";
}

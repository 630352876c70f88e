/*
 * Measures allocations, frees and mutex locks on the calling thread while a ScopedRealtimeCheck is
 * alive. The first test shows that the check notices each kind of event. The other two run the
 * engine's render path and the full audio callback inside a check and require all three counts to
 * be zero. Every test skips when isAvailable() reports that the check cannot hook the allocation
 * functions.
 */
#include "support/ModuleHarness.h"
#include "support/RealtimeGuard.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

TEST(RealtimeGuard, SeesAllocationsAndLocksOnThisThreadOnly)
{
    if (!ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "a sanitizer owns the allocation functions";
    // A static volatile pointer makes the new and delete observable, so the compiler cannot drop
    // them before the counts are read.
    static std::vector<int>* volatile sink = nullptr;
    ScopedRealtimeCheck check;
    sink = new std::vector<int>(100, 1);
    delete sink;
    std::mutex m;
    m.lock();
    m.unlock();
    EXPECT_GE(check.allocations(), 1);
    EXPECT_GE(check.frees(), 1);
    EXPECT_GE(check.locks(), 1);
}

TEST(RealtimeSafety, EngineRenderPathNeitherAllocatesNorLocks)
{
    if (!ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "a sanitizer owns the allocation functions";
    ModuleHarness h;
    auto a = h.add(std::make_shared<ConstantSource>(0.1f));
    auto b = h.add(std::make_shared<PassThrough>());
    h.connect(*a, *b, 0);
    h.connectToMainOut(*b);
    b->midiConnections.push_back({ 17, 1, 0.5f });
    // This first render happens before the check exists, so anything allocated once on the first
    // run is not counted.
    h.render(64); // warm up

    std::vector<float> left(256), right(256);
    // Standard MIDI status bytes: a note-on, controllers 10, 7 and 123, and a pitch bend.
    const uint8_t msgs[][3] = { { 0x90, 60, 100 }, { 0xB0, 10, 90 }, { 0xB0, 7, 100 }, { 0xB0, 123, 0 }, { 0xE0, 0, 80 } };
    ScopedRealtimeCheck check;
    for (int block = 0; block < 50; ++block)
    {
        // Each loop pass holds a Reading across the whole block, matching how an audio block keeps
        // its snapshots alive while it runs.
        const Synth::Reading reading(h.synth);
        h.synth.handleResetRequest();
        for (const auto& m : msgs)
            SynthRenderer::handleHostMessage(h.synth, m, 3, block * 0.01);
        SynthRenderer::runMidiStage(h.synth, block * 0.01);
        SynthRenderer::renderSamples(h.synth, left.data(), right.data(), 256, block * 0.01);
    }
    EXPECT_EQ(check.allocations(), 0);
    EXPECT_EQ(check.frees(), 0);
    EXPECT_EQ(check.locks(), 0);
}

#include "bench/BenchPatches.h"
#include "engine/HeadlessRenderer.h"

// The full audio callback on a patch with oscillators, envelopes, a filter, an LFO, chorus,
// delay and reverb, while notes, controllers, pitch bend and an all-notes-off arrive.
TEST(RealtimeSafety, AudioCallbackOnAnEffectsPatchNeitherAllocatesNorLocks)
{
    if (!ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "a sanitizer owns the allocation functions";
    HeadlessRenderer renderer(44100.0, 512);
    renderer.applyPatch(BenchPatches::voiceWithEffects());
    // Rendering before measuring lets the patch reach its steady state, so later counts reflect
    // only per-block work.
    renderer.render(2048);

    auto& processor = renderer.getProcessor();
    juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), 512);
    std::vector<juce::MidiBuffer> blocks(40);
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        auto& midi = blocks[b];
        midi.ensureSize(4096);
        // Notes cycle from 36 to 59, and the note-off uses note minus 12. At b = 12 the note is 48
        // and the note-off hits 36, the note started at b = 0.
        const int note = 36 + static_cast<int>(b % 24);
        midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(90)), 0);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 74, static_cast<int>(b * 3 % 128)), 10);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 10, static_cast<int>(b * 5 % 128)), 20);
        midi.addEvent(juce::MidiMessage::pitchWheel(1, static_cast<int>(b * 400 % 16384)), 30);
        midi.addEvent(juce::MidiMessage::noteOff(1, note - 12), 100);
        // All-notes-off arrives in blocks 9, 19, 29 and 39.
        if (b % 10 == 9)
            midi.addEvent(juce::MidiMessage::allNotesOff(1), 200);
        // Controller 120 is sent in blocks 12, 25 and 38.
        if (b % 13 == 12)
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 120, 0), 300);
    }

    int64_t allocations = 0, frees = 0, locks = 0;
    for (auto& midi : blocks)
    {
        buffer.clear();
        // The check starts after buffer.clear(), so only processBlock is counted, and a new check
        // is made for each block.
        ScopedRealtimeCheck check;
        processor.processBlock(buffer, midi);
        // Counts from each block are added together, so one allocating block makes the totals
        // below fail.
        allocations += check.allocations();
        frees += check.frees();
        locks += check.locks();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
    EXPECT_EQ(locks, 0);
}

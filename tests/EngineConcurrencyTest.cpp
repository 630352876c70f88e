/*
 * Stress-tests the engine's split between a message thread and an audio thread for three seconds,
 * on a seeded random schedule. The message thread edits the registry, connections and plain
 * fields, while the audio thread renders fixed 32-sample blocks. For each block, the audio thread
 * takes a Synth::Reading, then handles resets, a host message, the MIDI stage and rendering in
 * that order, and flags any non-finite left sample. The shared counters are atomics, so the main
 * thread can stop the loop and check the block count and finiteness after join.
 */
#include "support/ModuleHarness.h"
#include "support/TestModules.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <thread>

// The message thread publishes, edits connections, scales and routes, changes plain fields and
// asks for resets while the audio thread renders blocks. Run under ThreadSanitizer (tsan.sh) it
// must report nothing; in the normal build it must not crash and must keep the output finite.
TEST(EngineConcurrency, EditsWhileRendering)
{
    Synth synth;
    synth.setRate(48000.0, 32);
    ComponentRegistry registry(&synth);

    std::atomic<bool> stop { false };
    std::atomic<int64_t> blocks { 0 };
    std::atomic<bool> allFinite { true };

    std::thread audio([&] {
        std::vector<float> left(32), right(32);
        double t = 0.0;
        const uint8_t noteOn[] = { 0x90, 60, 100 };
        const uint8_t noteOff[] = { 0x80, 60, 0 };
        while (!stop.load())
        {
            // The Reading lives until the end of the loop body, spanning every step of the block.
            const Synth::Reading block(synth);
            synth.handleResetRequest();
            // Alternates on and off by block count, so notes keep starting and ending.
            SynthRenderer::handleHostMessage(synth, (blocks.load() & 1) ? noteOff : noteOn, 3, t);
            SynthRenderer::runMidiStage(synth, t);
            SynthRenderer::renderSamples(synth, left.data(), right.data(), 32, t);
            for (int i = 0; i < 32; ++i)
                if (!std::isfinite(left[static_cast<size_t>(i)]))
                    allFinite = false;
            // Engine time advances by one 32-sample block at 48 kHz.
            t += 32.0 / 48000.0;
            blocks.fetch_add(1);
        }
    });

    std::mt19937 rng(1234);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int nextId = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        // rng() % 9 gives 0 to 8; 8 falls through to the last branch.
        const int action = static_cast<int>(rng() % 9);
        auto& comps = registry.components;
        // Below two components only adds happen, and removal needs more than three, so the random
        // picks below always find a component.
        if (action == 0 || comps.size() < 2)
        {
            auto m = std::make_shared<PassThrough>();
            m->id = nextId++;
            registry.addComponent(m);
        }
        else if (action == 1 && comps.size() > 3)
        {
            registry.removeComponent(comps[rng() % comps.size()]);
        }
        else if (action == 2)
        {
            auto& src = *comps[rng() % comps.size()];
            auto& dst = *comps[rng() % comps.size()];
            // Source and destination can be the same component, so self-connections get exercised
            // too.
            registry.connect(src, dst.inputs[rng() % dst.inputs.size()])->setScales(0.1f, 1.0f);
            if (rng() % 4 == 0)
                registry.connect(src, synth.mainOut);
        }
        else if (action == 3)
        {
            auto& src = *comps[rng() % comps.size()];
            if (!src.connections.empty())
            {
                src.removeConnection(src.connections[rng() % src.connections.size()].get());
                // The connection is removed on the component itself, so the registry's processing
                // order is rebuilt by hand.
                registry.rebuildProcessingOrder();
            }
        }
        else if (action == 4)
        {
            for (auto& c : comps)
                for (const auto& conn : c->connections)
                    conn->setScales(static_cast<float>(rng() % 100) / 1000.0f, 1.0f);
        }
        else if (action == 5)
        {
            auto& m = *comps[rng() % comps.size()];
            if (m.midiConnections.size() < 4)
                m.midiConnections.push_back({ static_cast<int>(rng() % 178), 0, 0.01f });
            else
                m.midiConnections.clear();
        }
        else if (action == 6)
        {
            auto& m = *comps[rng() % comps.size()];
            m.polyphonyMode = static_cast<int>(rng() % 3);
            m.midiChannels = static_cast<uint16_t>(rng());
            synth.bpm = 60.0 + rng() % 100;
            synth.keytrackCentre = static_cast<int>(rng() % 128);
        }
        else if (action == 7)
        {
            // Only the request is raised here; the audio thread serves it at the start of its next
            // block through handleResetRequest.
            synth.requestResetComponents();
            auto mm = std::make_shared<NullMidiModule>();
            mm->id = static_cast<int>(rng() % 15);
            registry.addMidiComponent(mm);
            if (registry.midiComponents.size() > 3)
                registry.removeMidiComponent(registry.midiComponents.front());
        }
        else
        {
            synth.setSidechainDestination(comps[rng() % comps.size()]->inputs[0]);
            synth.masterVolume.setValue(static_cast<float>(rng() % 100) / 100.0f);
        }
        // Several publications land within one audio block now and then.
        if (rng() % 16 == 0)
            std::this_thread::yield();
    }

    stop = true;
    audio.join();
    // More than 100 blocks shows the audio thread kept running rather than stalling.
    EXPECT_GT(blocks.load(), 100);
    EXPECT_TRUE(allFinite.load());
    registry.clear();
}

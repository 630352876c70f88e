#include "engine/HeadlessRenderer.h"
#include "support/PatchTestModules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

// Patches are applied and the state block is saved and restored on the message thread while the
// audio thread keeps calling the callback, as hosts do. Run under ThreadSanitizer (tsan.sh) it must
// report nothing; in the normal build it must not crash and must keep the output finite.
TEST(PatchConcurrency, ApplyAndStateWhileRendering)
{
    PatchTestTypes types;
    HeadlessRenderer renderer(48000.0, 32);
    auto& processor = renderer.getProcessor();

    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
    std::atomic<bool> allFinite{true};

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 32);
            juce::MidiBuffer on, off;
            on.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 0);
            on.addEvent(juce::MidiMessage::controllerEvent(1, 10, 80), 3);
            off.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
            while (!stop.load())
            {
                buffer.clear();
                processor.processBlock(buffer, (blocks.load() & 1) != 0 ? off : on);
                for (int i = 0; i < 32; ++i)
                    if (!std::isfinite(buffer.getSample(0, i)) || !std::isfinite(buffer.getSample(1, i)))
                        allFinite = false;
                blocks.fetch_add(1);
            }
        });

    PresetData patch;
    for (int id = 1; id <= 6; ++id)
    {
        patch.components.add(testSourceTree(id, 0.01f * static_cast<float>(id)));
        patch.connections.add({id, id + 1, "Main", 0.5f, 1.0f, 1.0f});
        patch.connections.add({id, -1, "mainOut", 0.1f, 1.0f, 1.0f});
    }
    patch.midiComponents.add(testMidiTree(2));
    patch.globalSettings.setProperty("sidechain", "3.Main", nullptr);

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int rounds = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        switch (rounds++ % 3)
        {
        case 0:
            patch.apply(&processor.registry, &processor.synth);
            break;
        case 1:
            PresetData().apply(&processor.registry, &processor.synth);
            break;
        default:
        {
            juce::MemoryBlock state;
            processor.getStateInformation(state);
            processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
            break;
        }
        }
        std::this_thread::yield();
    }
    stop = true;
    audio.join();

    EXPECT_TRUE(allFinite.load());
    EXPECT_GT(blocks.load(), 100);
    EXPECT_GT(rounds, 10);
}

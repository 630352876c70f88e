#include "engine/HeadlessRenderer.h"
#include "engine/ModuleFactory.h"
#include "engine/PluginState.h"
#include "modules/Chorus.h"
#include "support/PatchTestModules.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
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

namespace
{
// Built last by a restore it is armed for: once the modules before it have read the engine's rate,
// it holds the restore until a step of the host on another thread has begun (a prepare, a release),
// and a little longer, so that step runs in between unless something keeps the two apart.
class RestoreHold : public TestSource
{
  public:
    enum Stage
    {
        idle,
        armed,
        holding,
        racing,
        // The restore goes on.
        letGo
    };

    explicit RestoreHold(std::atomic<int>& sharedStage) : stage(sharedStage) {}

    void reset() override
    {
        TestSource::reset();
        int expected = armed;
        if (!stage.compare_exchange_strong(expected, holding))
            return;
        while (stage.load() != racing)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stage = letGo;
    }
    juce::ValueTree toValueTree() override
    {
        auto t = TestSource::toValueTree();
        t.setProperty("type", "RestoreHold", nullptr);
        return t;
    }

  private:
    std::atomic<int>& stage;
};

// A state block whose patch holds a chorus playing to the main output (slot 1), then a RestoreHold.
juce::MemoryBlock chorusThenHold(std::atomic<int>& stage)
{
    Synth scratch;
    PluginState state;
    auto& patch = state.patch.emplace();
    auto chorus = createSynthComponent(&scratch, "Chorus");
    chorus->id = 1;
    patch.components.add(chorus->toValueTree());
    patch.connections.add({1, -1, "mainOut", 1.0f, 1.0f, 1.0f});
    RestoreHold hold(stage);
    hold.id = 2;
    patch.components.add(hold.toValueTree());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*state.toValueTree().createXml(), block);
    return block;
}

// A host's engine whose next restore, on a thread of the host's own, a RestoreHold holds while this
// thread runs another step of the host.
struct RestoreRace
{
    std::atomic<int> stage{RestoreHold::idle};
    const ScopedExtraModuleType holdType{"RestoreHold", [this] { return std::make_shared<RestoreHold>(stage); }};
    const juce::MemoryBlock restored = chorusThenHold(stage);
    HeadlessRenderer renderer{44100.0, 64};
    AudioPluginAudioProcessor& processor = renderer.getProcessor();
    juce::AudioBuffer<float> buffer{2, 64};

    // Restores the block and runs `step` while the restore is held.
    void run(const std::function<void()>& step)
    {
        stage = RestoreHold::armed;
        std::thread host([this]
                         { processor.setStateInformation(restored.getData(), static_cast<int>(restored.getSize())); });
        while (stage.load() != RestoreHold::holding)
            std::this_thread::yield();
        stage = RestoreHold::racing;
        step();
        host.join();
    }
};
} // namespace

// A host restores a state on its own thread while the message thread prepares the engine at a new
// rate. The restored chorus must end at the new rate: left at the old one it plays wrong times, and
// the next reset on the audio thread ("Reset Modules", controller 120) reallocates its delay lines
// inside the callback. It stands for every module whose buffers follow the rate (the stereo
// delay's ring too, whose hundred megabytes would make each round slow).
TEST(PatchConcurrency, ARestoreRacingAPrepareLeavesNoModuleAtTheOldRate)
{
    RestoreRace race;
    auto& processor = race.processor;
    juce::MidiBuffer midi;

    constexpr int rounds = 50;
    int roundsAtTheOldRate = 0;
    int64_t allocations = 0;
    int64_t frees = 0;
    for (int round = 0; round < rounds; ++round)
    {
        processor.prepareToPlay(44100.0, 64);
        race.run([&] { processor.prepareToPlay(96000.0, 64); });

        const auto* chorus = dynamic_cast<const Chorus*>(processor.registry.findComponent(1).get());
        ASSERT_NE(chorus, nullptr);
        bool atNewRate = true;
        for (const auto& lane : chorus->delayLines)
            for (const auto& line : lane)
                atNewRate = atNewRate && line.sampleRate == 96000.0f;
        roundsAtTheOldRate += atNewRate ? 0 : 1;

        // This thread now plays the audio thread.
        processor.synth.requestResetComponents();
        const ScopedRealtimeCheck check;
        processor.processBlock(race.buffer, midi);
        allocations += check.allocations();
        frees += check.frees();
    }

    EXPECT_EQ(roundsAtTheOldRate, 0) << "of " << rounds;
    if (ScopedRealtimeCheck::isAvailable())
    {
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(frees, 0);
    }
}

// A host releases the engine on one thread while it restores a state on another. The release sends
// note-offs to every module it finds in the module lists, which the restore replaces and frees: it
// waits until the restore is done, as a prepare does.
TEST(PatchConcurrency, AReleaseWaitsForARestoreOnAnotherThread)
{
    RestoreRace race;
    auto& processor = race.processor;
    juce::MidiBuffer notes;
    notes.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    notes.addEvent(juce::MidiMessage::noteOn(1, 64, 0.8f), 0);

    constexpr int rounds = 20;
    int releasedInsideARestore = 0;
    for (int round = 0; round < rounds; ++round)
    {
        processor.prepareToPlay(44100.0, 64);
        auto held = notes;
        processor.processBlock(race.buffer, held);
        race.run(
            [&]
            {
                processor.releaseResources();
                releasedInsideARestore += race.stage.load() == RestoreHold::letGo ? 0 : 1;
            });
    }
    EXPECT_EQ(releasedInsideARestore, 0) << "of " << rounds;
}

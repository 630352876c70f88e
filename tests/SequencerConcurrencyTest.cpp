#include "modules/Sequencer.h"
#include "support/ModuleHarness.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

// Sequencers come and go on the message thread while the audio thread plays their steps. A
// retired Sequencer hands its pending note-offs over when it is freed; every note it started must
// end. Under ThreadSanitizer (tsan.sh) the hand-over must report nothing.
TEST(SequencerConcurrency, RetiredSequencersEndTheirNotes)
{
    Synth synth;
    synth.setRate(48000.0, 64);
    ComponentRegistry registry(&synth);

    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
    std::thread audio(
        [&]
        {
            std::vector<float> left(64), right(64);
            double t = 0.0;
            double ppq = 0.0;
            while (!stop.load())
            {
                const Synth::Reading block(synth);
                synth.ppqPosition = ppq;
                SynthRenderer::runMidiStage(synth, t);
                SynthRenderer::renderSamples(synth, left.data(), right.data(), 64, t);
                t += 64.0 / 48000.0;
                ppq += 0.75; // a new step in nearly every block
                blocks.fetch_add(1);
            }
        });

    const auto waitBlocks = [&](int64_t n)
    {
        const int64_t target = blocks.load() + n;
        while (blocks.load() < target)
            std::this_thread::yield();
    };

    std::vector<std::weak_ptr<Sequencer>> retired;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int id = 0; std::chrono::steady_clock::now() < end; ++id)
    {
        auto seq = std::make_shared<Sequencer>();
        seq->id = id % 15;
        seq->bypass.setValue(0.0f);
        for (auto& l : seq->lengths)
            l.setValue(16.0f); // far longer than the module lives
        registry.addMidiComponent(seq);
        waitBlocks(8 + id % 40);
        registry.removeMidiComponent(seq);
        retired.push_back(seq);
        registry.publishMidiComponents(); // frees what the audio thread has left behind
    }

    for (int i = 0; i < 1000 && !retired.back().expired(); ++i)
    {
        waitBlocks(2);
        registry.publishMidiComponents();
    }
    waitBlocks(2);
    stop = true;
    audio.join();

    for (const auto& w : retired)
        ASSERT_TRUE(w.expired());
    for (const auto& v : synth.voices)
        EXPECT_FALSE(v.active) << "note " << int(v.note) << " was left sounding";
}

/*
 * Checks StereoDelay through an EffectRig that feeds a lane source into it and probes its output
 * each sample: where impulses come back, how feedback echoes decay, the clamps on the time,
 * feedback and Mix inputs, tempo-synced times, reset by controller 120, bypass and summing into
 * the global lane. DelayRig sets dry 0 and wet 1 so that only echoes reach the probe, and
 * peakAfter finds them.
 */
#include <gtest/gtest.h>

#include "modules/StereoDelay.h"
#include "support/EffectRig.h"

#include <cmath>
#include <random>

namespace
{
struct DelayRig : EffectRig<StereoDelay>
{
    explicit DelayRig(float time = 0.2f, float feedback = 0.0f)
    {
        fx->timeL.setValue(time);
        fx->timeR.setValue(time);
        fx->feedbackL.setValue(feedback);
        fx->feedbackR.setValue(feedback);
        fx->dryMix.setValue(0.0f);
        fx->wetMix.setValue(1.0f);
    }

    // Returns the first index at or after from with the largest magnitude in that lane and
    // channel; if every sample there is zero it returns from itself.
    size_t peakAfter(size_t from, int lane, int channel) const
    {
        size_t best = from;
        float bestValue = 0.0f;
        for (size_t i = from; i < probe->history.size(); ++i)
        {
            const float v = std::abs(probe->history[i].lanes[lane][channel]);
            if (v > bestValue)
            {
                bestValue = v;
                best = i;
            }
        }
        return best;
    }
};
} // namespace

TEST(StereoDelay, ImpulseComesBackOnceAfterTheDelayInItsOwnChannel)
{
    // 0.2 s is exactly 8820 samples; 0.20001234 s is 8820.544, and the peak must land at the
    // rounded 8821 while the echo still sums to 1.
    for (float time : {0.2f, 0.20001234f})
    {
        DelayRig rig(time);
        rig.fx->filterCutoff.setValue(20000.0f);
        rig.source->generator = impulseAt(44100, 3, 0);
        rig.h.render(44100 + 10000);

        const size_t at = rig.peakAfter(44101, 3, 0);
        EXPECT_EQ(at, static_cast<size_t>(44100 + std::lround(time * 44100.0f))) << time;
        float total = 0.0f;
        for (size_t i = 0; i < rig.probe->history.size(); ++i)
        {
            total += rig.probe->left(i, 3);
            ASSERT_EQ(rig.probe->right(i, 3), 0.0f) << "left never reaches right, sample " << i;
            for (int v = 0; v < numLanes; ++v)
                ASSERT_TRUE(v == 3 || rig.probe->left(i, v) == 0.0f) << "lane " << v;
        }
        EXPECT_NEAR(total, 1.0f, 1e-3f) << time;
        if (time == 0.2f)
        {
            // All of it but what the loop filter smears into the next samples.
            const float a = 1.0f - std::exp(-2.0f * 3.14159265f * 20000.0f / 44100.0f);
            EXPECT_NEAR(rig.probe->left(at, 3), a, 1e-4f);
        }
    }
}

TEST(StereoDelay, FeedbackEchoesDecayThroughTheLoop)
{
    // 10 ms is 441 samples at feedback 0.5, so echo 3 sums to 0.25 over its window around 30000 +
    // 1323.
    DelayRig rig(0.01f, 0.5f);
    rig.fx->filterCutoff.setValue(20000.0f);
    rig.source->generator = impulseAt(30000, globalLane, 1);
    rig.h.render(30000 + 6 * 441 + 100);

    // Echo k (every 441 samples) carries 0.5^(k-1) of the impulse; the loop filter only smears it.
    for (int k = 1; k <= 5; ++k)
    {
        float sum = 0.0f;
        const size_t centre = static_cast<size_t>(30000 + 441 * k);
        for (size_t i = centre - 5; i < centre + 40; ++i)
            sum += rig.probe->right(i, globalLane);
        EXPECT_NEAR(sum, std::pow(0.5f, static_cast<float>(k - 1)), 2e-3f) << "echo " << k;
    }
}

TEST(StereoDelay, TotalTimeAndFeedbackAreHeldInRange)
{
    struct Case
    {
        float timeInput;
        float feedbackInput;
        size_t delay;
        float secondEcho;
    };
    // The inputs add to the rig's 0.2 s and 0.3: 0.2 + 10 is held at 5 s, 220500 samples, and 0.3
    // - 5 at 0, so no second echo; 0.3 + 5 is held at 1, so the second echo is as strong as the
    // first.
    const Case cases[] = {
        {10.0f, -5.0f, 220500, 0.0f}, // times above 5 s act as 5 s; feedback below 0 as 0
        {0.0f, 5.0f, 8820, 1.0f},     // feedback above 1 acts as 1
    };
    for (const auto& c : cases)
    {
        DelayRig rig(0.2f, 0.3f);
        // In Mono the impulse fed on lane 7 is delayed in the global lane, which is where the peak
        // is looked for.
        rig.fx->polyphonyMode.store(Mono);
        rig.fx->filterCutoff.setValue(20000.0f);
        rig.drive(4, c.timeInput);
        rig.drive(1, c.feedbackInput);
        const size_t start = 60000;
        rig.source->generator = impulseAt(static_cast<int64_t>(start), 7, 0);
        rig.h.render(static_cast<int>(start + 2 * c.delay + 200));

        EXPECT_EQ(rig.peakAfter(start + 1, globalLane, 0), start + c.delay);
        float second = 0.0f;
        for (size_t i = start + 2 * c.delay - 5; i < start + 2 * c.delay + 100; ++i)
            second += rig.probe->left(i);
        EXPECT_NEAR(second, c.secondEcho, 2e-3f) << "time input " << c.timeInput;
    }
}

TEST(StereoDelay, SyncedTimeKeepsItsLengthInBeats)
{
    // 60/120 = 0.5 s is one beat; on the change to 90 BPM only the synced left time is rescaled,
    // by 120/90, to 2/3 s.
    DelayRig rig(0.5f); // "1/4" at 120 BPM
    rig.fx->tempoSyncedL.store(true);
    rig.h.synth.bpm.store(120.0);
    rig.h.render(44100);
    rig.h.synth.bpm.store(90.0);
    rig.h.render(64);
    EXPECT_NEAR(rig.fx->timeL.getValue(), 2.0f / 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(rig.fx->timeR.getValue(), 0.5f);

    // The echo follows: "1/4" at 90 BPM is 29400 samples.
    const int64_t at = 44100 + 64 + 2 * 44100;
    rig.source->generator = impulseAt(at, globalLane, 0);
    rig.h.render(2 * 44100 + 29400 + 100);
    EXPECT_EQ(rig.peakAfter(static_cast<size_t>(at + 1), globalLane, 0), static_cast<size_t>(at + 29400));

    // A tempo that is not a positive number neither rescales nor spoils the next rescale.
    rig.h.synth.bpm.store(0.0);
    // A tempo of 0 is skipped, so returning to 90 leaves 2/3 s; 180 then halves it to 1/3 s,
    // measured against the last usable tempo, 90.
    rig.h.render(64);
    rig.h.synth.bpm.store(90.0);
    rig.h.render(64);
    EXPECT_NEAR(rig.fx->timeL.getValue(), 2.0f / 3.0f, 1e-5f);
    rig.h.synth.bpm.store(180.0);
    rig.h.render(64);
    EXPECT_NEAR(rig.fx->timeL.getValue(), 1.0f / 3.0f, 1e-5f);
}

TEST(StereoDelay, ResetSilencesTheLinesAtOnce)
{
    // 50 ms lines at feedback 0.95 are full of noise when controller 120 arrives, yet from the
    // next sample on every lane must read exactly 0.
    DelayRig rig(0.05f, 0.95f);
    auto rng = std::make_shared<std::mt19937>(5);
    rig.source->generator = [rng](int64_t n, StereoLanes& out)
    {
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        if (n < 88200)
            for (auto& lane : out)
                for (float& s : lane)
                    s = u(*rng);
    };
    rig.h.render(88200);
    rig.h.controller(120, 0);
    rig.h.render(2 * 44100);

    // Whatever the read positions sweep over after the reset, every line reads silence.
    for (size_t i = 88200; i < rig.probe->history.size(); ++i)
        for (int v = 0; v < numLanes; ++v)
            ASSERT_EQ(rig.probe->left(i, v), 0.0f) << "sample " << i << " lane " << v;
}

TEST(StereoDelay, BypassPassesTheInputAndFreezesTheEchoes)
{
    DelayRig rig(0.01f);
    rig.source->generator = [](int64_t n, StereoLanes& out)
    {
        if (n == 30000)
            out[2][0] = 1.0f;
        if (n >= 30100 && n < 31100)
            out[2][1] = 0.25f; // passes unchanged while bypassed
    };
    rig.h.render(30100);
    // Bypass starts 100 samples after the impulse, before its echo at 30441 is due; the right
    // channel's 0.25 passes even though dry is 0, and the left stays silent.
    rig.fx->bypass.setValue(1.0f);
    rig.h.render(1000);
    for (size_t i = 30100; i < 31100; ++i)
    {
        ASSERT_EQ(rig.probe->right(i, 2), 0.25f);
        ASSERT_EQ(rig.probe->left(i, 2), 0.0f);
    }
    rig.fx->bypass.setValue(0.0f);
    rig.h.render(1000);
    // The echo due 441 samples after the impulse arrives once the 1000 bypassed samples are over.
    EXPECT_EQ(rig.peakAfter(30001, 2, 0), 30000u + 441u + 1000u);
}

TEST(StereoDelay, MonoDelaysEveryVoiceInTheGlobalLane)
{
    DelayRig rig(0.01f);
    // Legato, like Mono, sums every voice into the global lane: the impulse on lane 9 echoes there
    // 441 samples later, and no voice lane's right channel carries anything.
    rig.fx->polyphonyMode.store(Legato);
    rig.source->generator = impulseAt(30000, 9, 1);
    rig.h.render(31000);
    EXPECT_EQ(rig.peakAfter(30001, globalLane, 1), 30441u);
    for (size_t i = 0; i < rig.probe->history.size(); ++i)
        for (int v = 0; v < numVoices; ++v)
            ASSERT_EQ(rig.probe->right(i, v), 0.0f);
}

// The "Mix" input moves the balance: it adds to the wet share and takes from the dry share, each
// held within 0 to 1.
TEST(StereoDelay, MixInputMovesTheDryWetBalance)
{
    struct Case
    {
        float mix, dry, wet;
    };
    // With dry 1 and wet 0.5, mix 0.3 gives 0.7 and 0.8; mix -2 gives 3 and -1.5, held at 1 and 0;
    // mix 2 gives -1 and 2.5, held at 0 and 1.
    for (const auto& c :
         {Case{0.0f, 1.0f, 0.5f}, Case{0.3f, 0.7f, 0.8f}, Case{-2.0f, 1.0f, 0.0f}, Case{2.0f, 0.0f, 1.0f}})
    {
        DelayRig rig(0.01f);
        rig.fx->filterCutoff.setValue(20000.0f);
        rig.fx->dryMix.setValue(1.0f);
        rig.fx->wetMix.setValue(0.5f);
        rig.drive(7, c.mix);
        // After a second, when the smoothed delay time has settled.
        rig.source->generator = impulseAt(44100, 3, 0);
        rig.h.render(44100 + 2000);
        // The impulse sample holds only the dry share, since the echo comes 441 samples later;
        // with no feedback the samples after it add up to the wet share.
        EXPECT_NEAR(rig.probe->left(44100, 3), c.dry, 1e-6f) << c.mix;
        float echo = 0.0f;
        for (size_t i = 44101; i < rig.probe->history.size(); ++i)
            echo += rig.probe->left(i, 3);
        EXPECT_NEAR(echo, c.wet, 2e-3f) << c.mix;
    }
}

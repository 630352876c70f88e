#include <gtest/gtest.h>

#include "modules/StereoDelay.h"
#include "support/LaneSource.h"
#include "support/ModuleHarness.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sys/resource.h>

// At 200 Hz a line holds 2000 frames (10 s), so a few thousand samples take it round its ring:
// the paths a short render never reaches (a full, wrapped ring; lanes that no longer run in step).
namespace
{
constexpr double slowRate = 200.0;
constexpr int ringFrames = 2000;

struct SlowDelayRig
{
    ModuleHarness h{slowRate};
    std::shared_ptr<LaneSource> source = h.add(std::make_shared<LaneSource>());
    std::shared_ptr<StereoDelay> fx = h.add(std::make_shared<StereoDelay>());
    std::shared_ptr<ModuleHarness::Probe> probe;

    SlowDelayRig(float timeL, float timeR, float feedback)
    {
        h.connect(*source, *fx, 0);
        probe = h.probe(*fx);
        fx->timeL.setValue(timeL);
        fx->timeR.setValue(timeR);
        fx->feedbackL.setValue(feedback);
        fx->feedbackR.setValue(feedback);
        fx->dryMix.setValue(0.0f);
        fx->wetMix.setValue(1.0f);
    }
};
} // namespace

TEST(StereoDelayRing, StaleFramesOfAWrappedRingReadAsSilenceAfterAReset)
{
    SlowDelayRig rig(4.9f, 2.0f, 0.9f);
    ASSERT_EQ(rig.fx->ringLength(), 2 * ringFrames);
    auto rng = std::make_shared<std::mt19937>(11);
    const int loud = ringFrames + 500;
    rig.source->generator = [rng, loud](int64_t n, StereoLanes& out)
    {
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        if (n < loud)
            for (auto& lane : out)
                for (float& s : lane)
                    s = u(*rng);
    };
    rig.h.render(loud);
    rig.h.controller(120, 0);
    // The times glide up from 0 again, so the reads sweep over every frame of the old ring.
    rig.h.render(2 * ringFrames);

    for (size_t i = static_cast<size_t>(loud); i < rig.probe->history.size(); ++i)
        for (int v = 0; v < numLanes; ++v)
        {
            ASSERT_EQ(rig.probe->left(i, v), 0.0f) << "sample " << i << " lane " << v;
            ASSERT_EQ(rig.probe->right(i, v), 0.0f) << "sample " << i << " lane " << v;
        }
}

TEST(StereoDelayRing, LanesOutOfStepKeepTheirTimeAcrossTheWrap)
{
    SlowDelayRig rig(0.5f, 0.25f, 0.0f);
    // A stretch in Mono moves the global lane's line on alone: it no longer runs in step.
    rig.fx->polyphonyMode.store(Mono);
    rig.h.render(37);
    rig.fx->polyphonyMode.store(Poly);

    // Counted from the first render, like the probe's history.
    const int64_t at = ringFrames + 300;
    rig.source->generator = [at](int64_t n, StereoLanes& out)
    {
        if (n == at)
        {
            out[3][0] = 1.0f;
            out[globalLane][1] = 1.0f;
        }
    };
    rig.h.render(static_cast<int>(at) + 200);

    const auto impulse = static_cast<size_t>(at);
    for (size_t i = 37; i < rig.probe->history.size(); ++i)
    {
        const float lane3 = i == impulse + 100 ? 1.0f : 0.0f;
        const float global = i == impulse + 50 ? 1.0f : 0.0f;
        ASSERT_NEAR(rig.probe->left(i, 3), lane3, 1e-4f) << "sample " << i;
        ASSERT_NEAR(rig.probe->right(i, globalLane), global, 1e-4f) << "sample " << i;
        ASSERT_EQ(rig.probe->right(i, 3), 0.0f) << "sample " << i;
        ASSERT_EQ(rig.probe->left(i, globalLane), 0.0f) << "sample " << i;
    }
}

// A line that fell silent for a whole ring rests (only its positions move on) and wakes, by its
// input, exactly as if it had been computed all along: one rig free to rest, one kept awake by a
// source adding -0 (which leaves every sum as it is) to its input. The times change during the
// rest, so the lines wake half-way through their glide.
TEST(StereoDelayRing, ALineThatFellSilentRestsAndWakesAsIfComputedAllAlong)
{
    constexpr int wake = 12000;
    for (PolyphonyMode mode : {Poly, Mono})
    {
        const auto render = [mode](bool keptAwake, bool& restedBeforeWaking)
        {
            SlowDelayRig rig(0.5f, 0.25f, 0.1f);
            rig.fx->filterCutoff.setValue(20.0f);
            rig.fx->polyphonyMode.store(mode);
            if (keptAwake)
            {
                auto keeper = rig.h.add(std::make_shared<LaneSource>());
                keeper->setAll(-0.0f, -0.0f);
                rig.h.connect(*keeper, *rig.fx, 0);
            }
            // For a while lane 5 (and the global lane, which hears the sum) take a time of their own.
            auto time = rig.h.add(std::make_shared<LaneSource>());
            rig.h.connect(*time, *rig.fx, 5);
            time->generator = [](int64_t n, StereoLanes& out)
            {
                if (n < wake - 40)
                    out[5][0] = 0.125f;
            };
            rig.source->generator = [](int64_t n, StereoLanes& out)
            {
                if (n == 10)
                {
                    out[3][0] = 1.0f;
                    out[globalLane][1] = 0.5f;
                }
                if (n >= wake && n < wake + 40)
                {
                    out[3][1] = 0.25f;
                    out[5][0] = -0.5f;
                    out[9][0] = 0.75f;
                    out[globalLane][0] = 0.125f;
                }
            };
            rig.h.render(wake - 60);
            rig.fx->timeL.setValue(4.9f);
            rig.fx->timeR.setValue(0.1f);
            rig.h.render(57);
            restedBeforeWaking = rig.fx->isAtRest();
            rig.h.render(1200);
            return rig.probe->history;
        };
        SCOPED_TRACE(mode == Poly ? "poly" : "mono");
        bool rested = false;
        bool awakeRested = true;
        const auto free = render(false, rested);
        const auto awake = render(true, awakeRested);
        EXPECT_TRUE(rested);
        ASSERT_EQ(free.size(), awake.size());
        float loudest = 0.0f;
        for (size_t i = 0; i < free.size(); ++i)
            for (int v = 0; v < numLanes; ++v)
                for (int c = 0; c < 2; ++c)
                {
                    ASSERT_EQ(free[i].lanes[v][c], awake[i].lanes[v][c]) << "sample " << i << " lane " << v;
                    if (i > static_cast<size_t>(wake + 40))
                        loudest = std::max(loudest, std::abs(free[i].lanes[v][c]));
                }
        // The echoes of the wake-up burst came back.
        EXPECT_GT(loudest, 0.05f);
    }
}

// A line's memory is mapped when the line is taken, on the message thread: the first write to a
// fresh page is a page fault, and at 44.1 kHz a line that took its pages lazily would fault about
// 1500 times a second on the audio thread for its first ten seconds.
TEST(StereoDelayRing, TheAudioThreadTakesNoPageFaultWritingTheLines)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's runtime takes page faults of its own while rendering, as many with no delay
    // in the patch, so the count says nothing about the lines.
    GTEST_SKIP() << "AddressSanitizer takes page faults of its own";
#endif
    const auto minorFaults = []
    {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    };
    ModuleHarness h{44100.0};
    auto source = h.add(std::make_shared<LaneSource>());
    auto fx = h.add(std::make_shared<StereoDelay>());
    source->setAll(0.5f, -0.5f);
    h.connect(*source, *fx, 0);
    h.connectToMainOut(*fx);
    for (int i = 0; i < 8; ++i)
        h.render(512);

    const auto before = minorFaults();
    for (int i = 0; i < 86; ++i) // a second
        h.render(512);
    EXPECT_LT(minorFaults() - before, 50);
}

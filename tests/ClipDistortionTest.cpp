/*
 * Tests ClipDistortion, a tanh clipper with drive, dry/wet mix and an output filter placed before
 * or after the clip. The cases cover Mono summing into the global lane, drive and mix limits,
 * output filter modes and clamps, filter position, bypass, saved state and recovery from
 * non-finite samples. ClipRig places the module in a FilterRig, and settle() holds a constant
 * input for 4000 samples before reading the last frame.
 */
#include "modules/ClipDistortion.h"
#include "SignalSource.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{
struct ClipRig : FilterRig
{
    // The filter-range cases pass 0.001 here so the clipper stays linear, then divide the measured
    // gain by it.
    explicit ClipRig(float inputScale = 1.0f) { clip = place(std::make_shared<ClipDistortion>(), inputScale); }

    // Feeds a constant into one lane until everything settled and returns the last frame's lane.
    float settle(int inLane, float x, int outLane = globalLane)
    {
        input->constantInLane(inLane, x);
        harness.render(4000);
        return probe->left(probe->history.size() - 1, outLane);
    }
    std::shared_ptr<ClipDistortion> clip;
};
} // namespace

TEST(ClipDistortion, DefaultsClipTheSumIntoTheGlobalLane)
{
    ClipRig rig;
    EXPECT_EQ(rig.clip->getPolyphonyMode(), Mono);
    // In Mono, a constant 1 on voice lane 5 is summed into the global lane and clipped. The
    // expected tanh(2) means the default drive doubles the input.
    EXPECT_NEAR(rig.settle(5, 1.0f), std::tanh(2.0f), 1e-4f);
    const size_t last = rig.probe->history.size() - 1;
    // Mono leaves every voice lane silent.
    for (int v = 0; v < globalLane; ++v)
        EXPECT_EQ(rig.probe->left(last, v), 0.0f);
}

TEST(ClipDistortion, DriveAndMix)
{
    struct Case
    {
        const char* what;
        float gain, mix;
        size_t input;
        float modulation;
        float x;
        float expected;
    };
    // Input 1 adds to the gain and input 2 to the mix. For example, mix 1 + 1 = 2 gives 2·wet + (1
    // − 2)·dry, and half mix at gain 2 gives 0.5·tanh(0.8) + 0.5·0.4.
    const Case cases[] = {
        {"gain 50 drives by 30", 50, 1, 1, 0, 0.01f, std::tanh(0.3f)},
        {"a drive below 1 drives by 1", 5, 1, 1, -10, 0.5f, std::tanh(0.5f)},
        {"mix 0 is the dry signal", 2, 0, 1, 0, 0.4f, 0.4f},
        {"a Mix input of +1 gives 2 wet - dry", 2, 1, 2, 1, 0.4f, 2.0f * std::tanh(0.8f) - 0.4f},
        {"half mix", 2, 0.5f, 1, 0, 0.4f, 0.5f * std::tanh(0.8f) + 0.2f},
    };
    for (const auto& c : cases)
    {
        ClipRig rig;
        rig.clip->gain.setValue(c.gain);
        rig.clip->mix.setValue(c.mix);
        rig.modulate(*rig.clip, c.input, c.modulation);
        EXPECT_NEAR(rig.settle(0, c.x), c.expected, 1e-4f) << c.what;
    }
}

TEST(ClipDistortion, OutputFilterModesAndRange)
{
    // DC passes the low-pass and is blocked by band-pass (1.7 acts as 1) and high-pass.
    for (auto [mode, passes] : {std::pair{0.0f, true}, {1.7f, false}, {2.0f, false}})
    {
        ClipRig rig;
        rig.clip->outputFilterMode.setValue(mode);
        rig.clip->outputFilterCutoff.setValue(200.0f);
        EXPECT_NEAR(rig.settle(0, 0.5f), passes ? std::tanh(1.0f) : 0.0f, 1e-3f) << mode;
    }

    // At a level low enough for the clipper to stay linear, in Poly, with drive 1:
    struct Case
    {
        const char* what;
        size_t input;
        float modulation, cutoff, q;
        double frequency, expected, tolerance;
    };
    // The cases are a low-pass at its cutoff, where the gain equals Q, and cutoff or Q inputs
    // pushed past their clamps. For example, 1000 Hz raised 10 octaves is above half the rate, so
    // it is held there and 15 kHz passes at about 1. Q 10 plus 15 would be 25, but it is held at
    // 20.
    const Case cases[] = {
        {"Cutoff -20 octaves holds at 20 Hz", 3, -20.0f, 1000, 0.7f, 20, 0.7, 0.01},
        {"Cutoff +10 octaves holds at half the rate", 3, 10.0f, 1000, 0.7f, 15000, 1.0, 0.05},
        {"Q 0.01 acts as 0.05", 4, 0.0f, 1000, 0.01f, 1000, 0.05, 0.003},
        {"Q input +15 with Q 10 acts as 20", 4, 15.0f, 1000, 10.0f, 1000, 20.0, 0.4},
    };
    for (const auto& c : cases)
    {
        ClipRig rig(0.001f);
        rig.clip->polyphonyMode.store(Poly);
        rig.clip->gain.setValue(1.0f);
        rig.clip->outputFilterCutoff.setValue(c.cutoff);
        rig.clip->outputFilterQ.setValue(c.q);
        rig.modulate(*rig.clip, c.input, c.modulation);
        EXPECT_NEAR(rig.gainAt(c.frequency, 2) / 0.001, c.expected, c.tolerance) << c.what;
    }
}

TEST(ClipDistortion, FilterPositionMattersOnlyInPoly)
{
    auto render = [](int mode, float position)
    {
        ClipRig rig;
        rig.clip->polyphonyMode.store(mode);
        // A 5 kHz high-pass with drive 10, fed a sine of 0.2 rad per sample on voice lane 1 only.
        rig.clip->outputFilterMode.setValue(2.0f);
        rig.clip->outputFilterCutoff.setValue(5000.0f);
        rig.clip->gain.setValue(10.0f);
        rig.clip->outputFilterPosition.setValue(position);
        rig.input->value = [](long t, int v, int)
        { return v == 1 ? 0.3f * std::sin(0.2f * static_cast<float>(t)) : 0.0f; };
        rig.harness.render(2000);
        // Poly keeps the voice on lane 1, while Mono sums it into the global lane.
        const int lane = mode == Poly ? 1 : globalLane;
        std::vector<float> out;
        for (size_t t = 0; t < 2000; ++t)
            out.push_back(rig.probe->left(t, lane));
        return out;
    };
    // Filtering first weakens the sine below the cutoff before it is clipped; clipping first makes
    // harmonics that the high-pass keeps.
    const auto pre = render(Poly, 0.0f), post = render(Poly, 1.0f);
    float difference = 0.0f;
    for (size_t t = 0; t < pre.size(); ++t)
        difference = std::max(difference, std::fabs(pre[t] - post[t]));
    // In Poly, the two filter positions must differ by more than 0.1 somewhere.
    EXPECT_GT(difference, 0.1f);
    // In Mono the position must make no difference, sample for sample.
    EXPECT_EQ(render(Mono, 0.0f), render(Mono, 1.0f));
}

TEST(ClipDistortion, BypassPassesMainAndKeepsState)
{
    ClipRig rig;
    rig.clip->polyphonyMode.store(Poly);
    // A 100 Hz cutoff makes the output rise slowly, so the level reached shows how far the filter
    // has got.
    rig.clip->outputFilterCutoff.setValue(100.0f);
    rig.input->constantInLane(3, 0.5f);
    rig.harness.render(20);
    const float before = rig.probe->left(19, 3);

    rig.clip->bypass.setValue(1.0f);
    rig.input->constantInLane(3, 0.25f);
    rig.harness.render(100);
    // While bypassed, Main passes unchanged even in a Poly voice lane.
    EXPECT_EQ(rig.probe->left(119, 3), 0.25f);

    rig.clip->bypass.setValue(0.0f);
    rig.input->constantInLane(3, 0.5f);
    rig.harness.render(1);
    // The filter carries on rising from where it stopped.
    EXPECT_GT(rig.probe->left(120, 3), before);
    EXPECT_LT(rig.probe->left(120, 3), std::tanh(1.0f));
}

TEST(ClipDistortion, SavedStateRoundTrip)
{
    ClipDistortion a;
    a.gain.setValue(12.5f);
    a.mix.setValue(0.25f);
    a.outputFilterCutoff.setValue(3210.0f);
    a.outputFilterQ.setValue(2.5f);
    a.outputFilterMode.setValue(2.0f);
    a.outputFilterPosition.setValue(0.0f);
    a.polyphonyMode.store(Poly);
    const auto tree = a.toValueTree();
    EXPECT_EQ(tree.getProperty("type").toString(), "ClipDistortion");
    for (auto key : {"gain", "mix", "outputFilterCutoff", "outputFilterQ", "outputFilterMode", "outputFilterPosition"})
        EXPECT_TRUE(tree.hasProperty(key)) << key;

    ClipDistortion b;
    // Mono is the default. Poly after loading shows that the polyphony mode is saved in the tree.
    EXPECT_EQ(b.getPolyphonyMode(), Mono);
    b.fromValueTree(tree);
    EXPECT_EQ(b.getPolyphonyMode(), Poly);
    EXPECT_TRUE(b.toValueTree().isEquivalentTo(tree));
}

// One non-finite sample on "Main" or "Gain" is lost, not kept in the clipper's sections: the
// next finite input sounds again (before the mend the lane stayed NaN or silent for good).
TEST(ClipDistortion, ANonFiniteSampleDoesNotBreakTheLane)
{
    struct Case
    {
        const char* what;
        PolyphonyMode mode;
        float position, mix;
        size_t input;
        float bad;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"Mono, Post, infinity on Main", Mono, 1.0f, 1.0f, 0, inf},
        {"Mono, Post, NaN on Main", Mono, 1.0f, 1.0f, 0, nan},
        {"Poly, Pre, NaN on Gain at mix 0", Poly, 0.0f, 0.0f, 1, nan},
        {"Poly, Post, infinity on Gain", Poly, 1.0f, 1.0f, 1, inf},
    };
    for (const auto& c : cases)
    {
        ClipRig rig;
        rig.clip->polyphonyMode.store(c.mode);
        rig.clip->outputFilterPosition.setValue(c.position);
        rig.clip->mix.setValue(c.mix);
        // Connects a source to input 1 (Gain) whose value the case can then replace.
        auto gainSource = rig.modulate(*rig.clip, 1, 0.0f);
        const float bad = c.bad;
        // The global lane carries `steady`, except at sample 10, which carries `bad` on the input under test.
        const auto globalLaneSignal = [bad](float steady, bool spiked) -> std::function<float(long, int, int)>
        { return [=](long n, int v, int) { return v != globalLane ? 0.0f : (spiked && n == 10 ? bad : steady); }; };
        rig.input->value = globalLaneSignal(0.3f, c.input == 0);
        gainSource->value = globalLaneSignal(0.0f, c.input == 1);
        rig.harness.render(400);
        const float last = rig.probe->left(rig.probe->history.size() - 1);
        EXPECT_TRUE(std::isfinite(last)) << c.what;
        // Default drive 2 makes 0.3 into tanh(0.6). With mix 0 this becomes the dry 0.3, and with
        // mix 1 about 0.537.
        EXPECT_NEAR(last, c.mix * std::tanh(0.6f) + (1.0f - c.mix) * 0.3f, 1e-3f) << c.what;

        // And a reset leaves nothing behind either.
        rig.clip->reset();
        rig.harness.render(400);
        // Reset followed by the same steady input must settle to the same output.
        EXPECT_NEAR(rig.probe->left(rig.probe->history.size() - 1), last, 1e-3f) << c.what;
    }
}

/*
 * Tests DigitalReverb and its parts: diffuser stages whose channel shuffles come from a shared
 * generator, an eight-point Hadamard mix, and an all-pass biquad. The full reverb runs in an
 * EffectRig set fully wet, and a probe records each lane of the output. Tests check first-arrival
 * timing, the decay rate and stability under extreme decay inputs, and how many diffusion stages
 * run. They also cover the delay-modulation switch with its saved-state default, and bypass.
 */
#include <gtest/gtest.h>

#include "modules/DigitalReverb.h"
#include "support/EffectRig.h"

#include <cmath>
#include <random>

// Two stages draw in turn from one fresh generator and get fixed, different shuffles, so any
// change in the generator or in the draw order shows up here.
TEST(DiffuserStage, ShufflesFollowTheSharedGeneratorFromItsSeed)
{
    ShuffleGenerator g;
    DiffuserStage first, second;
    first.drawShuffle(g);
    second.drawShuffle(g);

    const uint64_t p0[8] = {7, 0, 4, 1, 5, 2, 6, 3};
    const bool s0[8] = {true, true, true, true, true, false, false, false};
    const uint64_t p1[8] = {1, 2, 7, 6, 3, 4, 5, 0};
    const bool s1[8] = {true, false, false, false, true, false, true, false};
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ(first.permutation[k], p0[k]) << k;
        EXPECT_EQ(first.polarity[k], s0[k]) << k;
        EXPECT_EQ(second.permutation[k], p1[k]) << k;
        EXPECT_EQ(second.polarity[k], s1[k]) << k;
    }
}

TEST(DiffuserStage, EveryResetDrawsNewShuffles)
{
    ModuleHarness h;
    auto reverb = h.add(std::make_shared<DigitalReverb>());
    uint64_t before[8];
    std::copy(std::begin(reverb->stages[0].permutation), std::end(reverb->stages[0].permutation), before);
    bool polarityBefore[8];
    std::copy(std::begin(reverb->stages[0].polarity), std::end(reverb->stages[0].polarity), polarityBefore);
    // A reset draws again. The test fails only if both the permutation and the polarity of stage 0
    // come back unchanged.
    reverb->reset();
    EXPECT_FALSE(std::equal(before, before + 8, reverb->stages[0].permutation) &&
                 std::equal(polarityBefore, polarityBefore + 8, reverb->stages[0].polarity));
}

TEST(DiffuserStage, HadamardMixPreservesEnergyInSylvesterOrder)
{
    for (int k = 0; k < 8; ++k)
    {
        StereoSample x[8] = {};
        // An impulse in slot k with left 1 and right -2. Output j of the unscaled transform
        // carries the sign (-1)^popcount(j & k).
        x[k] = {1.0f, -2.0f};
        hadamard8(x);
        for (int j = 0; j < 8; ++j)
        {
            const float sign = (__builtin_popcount(static_cast<unsigned>(j & k)) & 1) ? -1.0f : 1.0f;
            EXPECT_EQ(x[j].left, sign) << j << "," << k;
            EXPECT_EQ(x[j].right, -2.0f * sign) << j << "," << k;
        }
    }

    std::mt19937 rng(11);
    std::normal_distribution<float> n;
    StereoSample x[8];
    double before = 0.0;
    for (auto& s : x)
    {
        s = {n(rng), n(rng)};
        before += static_cast<double>(s.left) * s.left + static_cast<double>(s.right) * s.right;
    }
    hadamard8(x);
    double after = 0.0;
    for (const auto& s : x)
        after += static_cast<double>(s.left) * s.left + static_cast<double>(s.right) * s.right;
    // The transform is unscaled, so it multiplies energy by exactly 8. Dividing by 8 must recover
    // the input energy to a relative 1e-6.
    EXPECT_NEAR(after / 8.0, before, before * 1e-6);
}

TEST(AllpassBiquad, StaysStableWithItsCornerAtTheNyquistFrequency)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        AllpassBiquad ap;
        ap.sampleRate = rate;
        // The corner sits exactly at half the rate with a low Q. After 200000 silent samples the
        // output must have died away, and its total energy must equal the impulse's 1.
        ap.cutoff = rate * 0.5f;
        ap.q = 0.1f;
        ap.update();
        StereoSample y = ap.process({1.0f, 1.0f});
        double energy = static_cast<double>(y.left) * y.left;
        for (int i = 0; i < 200000; ++i)
        {
            y = ap.process({});
            energy += static_cast<double>(y.left) * y.left;
        }
        EXPECT_LT(std::abs(y.left), 1e-6f) << rate;
        EXPECT_NEAR(energy, 1.0, 1e-3) << "an all-pass keeps the impulse's energy at " << rate;
    }
}

namespace
{
struct ReverbRig : EffectRig<DigitalReverb>
{
    // Dry 0 and wet 1, so the probe sees only the reverberation.
    ReverbRig()
    {
        fx->dryMix.setValue(0.0f);
        fx->wetMix.setValue(1.0f);
    }

    // Energy of both channels of the global lane over [from, to) seconds; fails on a non-finite sample.
    double energy(double from, double to) const
    {
        double e = 0.0;
        // Seconds convert to sample indices at 44100 samples a second.
        for (size_t i = static_cast<size_t>(from * 44100.0); i < static_cast<size_t>(to * 44100.0); ++i)
        {
            const float l = probe->left(i), r = probe->right(i);
            EXPECT_TRUE(std::isfinite(l) && std::isfinite(r)) << "sample " << i;
            // Returning infinity makes any later ratio check fail too, instead of letting NaN pass
            // through the sum.
            if (!std::isfinite(l) || !std::isfinite(r))
                return INFINITY;
            e += static_cast<double>(l) * l + static_cast<double>(r) * r;
        }
        return e;
    }
};

// Writes uniform noise in [-1, 1) to both channels of one lane for the first length samples, and
// nothing after. The seeded engine is shared by every copy of the lambda, so draws continue across
// calls and each run repeats exactly.
std::function<void(int64_t, StereoLanes&)> burst(int64_t length, int lane)
{
    auto rng = std::make_shared<std::mt19937>(3);
    return [=](int64_t n, StereoLanes& out)
    {
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        if (n < length)
        {
            out[lane][0] = u(*rng);
            out[lane][1] = u(*rng);
        }
    };
}
} // namespace

TEST(DigitalReverb, FirstArrivalIsLineZeroFedDirectly)
{
    ReverbRig rig;
    // A single diffusion stage keeps the first arrival predictable.
    rig.fx->diffusionStages.setValue(1.0f);
    rig.source->generator = impulseAt(0, 5, 0); // a voice lane: Mono sums it in
    rig.h.render(1400);

    // 0.031 s is 1367.1 sample periods: the impulse 1366.1 samples later, at one eighth.
    for (size_t i = 0; i < 1366; ++i)
        ASSERT_EQ(rig.probe->left(i), 0.0f) << i;
    // The 0.1-sample fraction splits the impulse 0.9 and 0.1 between samples 1366 and 1367.
    EXPECT_NEAR(rig.probe->left(1366), 0.9f * 0.125f, 1e-3f);
    EXPECT_NEAR(rig.probe->left(1367), 0.1f * 0.125f, 1e-3f);
    for (size_t i = 0; i < 1400; ++i)
        for (int v = 0; v < numVoices; ++v)
            ASSERT_EQ(rig.probe->left(i, v), 0.0f) << "Mono writes the global lane only";
}

TEST(DigitalReverb, TailDecaysBySixtyDecibelsPerDecayTime)
{
    ReverbRig rig;
    // The low-pass is opened to 20 kHz so damping barely affects the measured decay.
    rig.fx->lpCutoff.setValue(20000.0f);
    // A 0.1 s noise burst in the global lane.
    rig.source->generator = burst(4410, globalLane);
    rig.h.render(3 * 44100);

    const double early = rig.energy(0.5, 0.75);
    const double late = rig.energy(1.5, 1.75);
    ASSERT_GT(early, 0.0);
    // One decay time later the tail is 60 dB (a millionth in energy) down, give or take the
    // modulation and the damping.
    EXPECT_LT(late / early, 3e-6);
    EXPECT_GT(late / early, 1e-8);
    // The tail must keep falling after that.
    EXPECT_LT(rig.energy(2.5, 3.0), late);
}

TEST(DigitalReverb, DecayTimeInputsStayWithinAStableRange)
{
    struct Case
    {
        float timeInput;
        double minRatio;
        double maxRatio;
    };
    const Case cases[] = {
        {19.0f, 0.2, 1.0},    // 20 s: about 3 dB a second
        {-10.0f, 0.0, 1e-12}, // below 0: held at a short, still decaying time
        {1e6f, 0.3, 1.0},     // very long, yet every gain stays below 1
    };
    for (const auto& c : cases)
    {
        ReverbRig rig;
        // Each value is fed to input 3 of the reverb.
        rig.drive(3, c.timeInput);
        rig.source->generator = burst(4410, globalLane);
        rig.h.render(3 * 44100);
        const double early = rig.energy(0.5, 0.75);
        const double late = rig.energy(1.5, 1.75);
        // A max ratio under 1e-6 marks the case where the tail must be effectively gone by 1.5 s.
        if (c.maxRatio < 1e-6)
        {
            EXPECT_LT(late, 1e-12) << c.timeInput;
            continue;
        }
        EXPECT_GT(late / early, c.minRatio) << c.timeInput;
        EXPECT_LT(late / early, c.maxRatio) << c.timeInput;
        // Every feedback gain of the global lane must stay below 1.
        for (int k = 0; k < DigitalReverb::numChannels; ++k)
            EXPECT_LT(rig.fx->gains[globalLane][k], 1.0f) << c.timeInput;
    }
}

TEST(DigitalReverb, DiffusionStagesRunUpToTheirCount)
{
    struct Case
    {
        float stages;
        int run;
    };
    // Fractional counts round up, so 2.5 runs 3 stages.
    for (const Case c : {Case{1.0f, 1}, Case{2.5f, 3}, Case{6.0f, 6}})
    {
        ReverbRig rig;
        rig.fx->diffusionStages.setValue(c.stages);
        rig.h.render(100);
        int moved = 0;
        // A stage that ran has moved its first LFO's phase off 0, so counting moved phases counts
        // the stages that ran.
        for (const auto& stage : rig.fx->stages)
            moved += stage.lfos[0].phase != 0.0f ? 1 : 0;
        EXPECT_EQ(moved, c.run) << c.stages;
    }
}

TEST(DigitalReverb, ModulationSwitchFreezesTheDiffuserDelays)
{
    ReverbRig rig;
    // A reverb at rest sets no delays: give it something to reverberate.
    rig.source->generator = [](int64_t, StereoLanes& out) { out[globalLane][0] = 0.25f; };
    rig.h.render(500);
    EXPECT_NE(rig.fx->stages[2].lines[globalLane][5].delayTime, rig.fx->stages[2].baseDelays[5]);

    rig.fx->modulateDiffuserDelays.setValue(0.0f);
    // One sample is enough for every line to return to its base delay once modulation is off.
    rig.h.render(1);
    for (const auto& stage : rig.fx->stages)
        for (int i = 0; i < DiffuserStage::numChannels; ++i)
            EXPECT_EQ(stage.lines[globalLane][i].delayTime, stage.baseDelays[i]);

    // A tree written before the switch existed loads with the modulation off.
    auto tree = rig.fx->toValueTree();
    tree.removeProperty("modulateDiffuserDelays", nullptr);
    auto fresh = std::make_shared<DigitalReverb>();
    // A new reverb starts with modulation on, so reading 0 after loading shows that the missing
    // key chose off.
    ASSERT_TRUE(fresh->stages[0].modulate.load());
    fresh->fromValueTree(tree);
    EXPECT_EQ(fresh->modulateDiffuserDelays.getValue(), 0.0f);
    EXPECT_FALSE(fresh->stages[0].modulate.load());
}

TEST(DigitalReverb, BypassPassesTheInputAndHoldsTheTail)
{
    ReverbRig rig;
    // Poly mode makes voice lane 4 its own path.
    rig.fx->polyphonyMode.store(Poly);
    rig.source->generator = burst(2000, 4);
    rig.h.render(8000);
    // One line's write position marks the tail state. Bypass must leave it where it is.
    const auto state = rig.fx->fdnLines[4][3].writeIndex;
    rig.fx->bypass.setValue(1.0f);
    rig.source->generator = [](int64_t, StereoLanes& out) { out[4][1] = 0.5f; };
    rig.h.render(1000);
    EXPECT_EQ(rig.fx->fdnLines[4][3].writeIndex, state);
    for (size_t i = 8000; i < 9000; ++i)
    {
        // The 0.5 on the right of lane 4 passes unchanged, and the left, which had no input, stays
        // silent, so no tail leaks out.
        ASSERT_EQ(rig.probe->right(i, 4), 0.5f);
        ASSERT_EQ(rig.probe->left(i, 4), 0.0f);
    }
}

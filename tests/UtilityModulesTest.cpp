/*
 * Exercises DCGenerator, Amplifier and BinaryConverter on a ModuleHarness, per lane and per
 * polyphony mode. Rig adds the module, sets its mode and attaches a probe. feed adds a LaneSource
 * wired to a given input, and the render reads that source's per-lane values. The first argument
 * of a probe read is the sample index, so after a second render(1), index 1 is that render's
 * sample.
 */
#include "modules/Amplifier.h"
#include "modules/BinaryConverter.h"
#include "modules/DCGenerator.h"
#include "support/LaneSource.h"
#include "support/ModuleHarness.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
template <typename Module> struct Rig
{
    // With scale 0.5 the DC test reads 0.125 from level 0.25, so the scale multiplies what the
    // probe records.
    explicit Rig(PolyphonyMode mode = Poly, float scale = 1.0f)
    {
        module = harness.add(std::make_shared<Module>());
        module->polyphonyMode = mode;
        probe = harness.probe(*module, scale);
    }

    std::shared_ptr<LaneSource> feed(size_t input)
    {
        auto source = harness.add(std::make_shared<LaneSource>());
        harness.connect(*source, *module, input);
        return source;
    }

    ModuleHarness harness;
    std::shared_ptr<Module> module;
    std::shared_ptr<ModuleHarness::Probe> probe;
};
} // namespace

TEST(DCGeneratorTest, ConstantOnEveryLaneOrOnlyTheGlobalOne)
{
    Rig<DCGenerator> poly(Poly, 0.5f);
    poly.module->level.setValue(0.25f);
    poly.harness.render(1);
    for (int v = 0; v < numLanes; ++v)
    {
        EXPECT_FLOAT_EQ(poly.probe->left(0, v), 0.125f);
        EXPECT_FLOAT_EQ(poly.probe->right(0, v), 0.125f);
    }

    Rig<DCGenerator> mono(Mono, 0.5f);
    mono.module->level.setValue(0.25f);
    mono.harness.render(1);
    // In Mono only the global lane carries the constant, and the voice lanes below numVoices stay
    // silent.
    for (int v = 0; v < numVoices; ++v)
        EXPECT_EQ(mono.probe->left(0, v), 0.0f);
    EXPECT_FLOAT_EQ(mono.probe->left(0, globalLane), 0.125f);
}

TEST(DCGeneratorTest, LevelInputAddsPerLaneAndBypassSilences)
{
    Rig<DCGenerator> rig;
    rig.module->level.setValue(0.25f);
    auto source = rig.feed(0);
    source->setLane(globalLane, 0.5f, 0.5f);
    source->setLane(4, 0.125f, -0.125f);
    rig.harness.render(1);
    // Each voice lane adds the input's global lane and its own lane to the level. Lane 0 gives
    // 0.25 + 0.5 = 0.75. Lane 4 gives 0.25 + 0.5 + 0.125 = 0.875 on the left and 0.25 + 0.5 −
    // 0.125 = 0.625 on the right.
    EXPECT_FLOAT_EQ(rig.probe->left(0, 0), 0.75f);
    EXPECT_FLOAT_EQ(rig.probe->left(0, globalLane), 0.75f);
    EXPECT_FLOAT_EQ(rig.probe->left(0, 4), 0.875f);
    EXPECT_FLOAT_EQ(rig.probe->right(0, 4), 0.625f);

    Rig<DCGenerator> legato(Legato);
    legato.module->level.setValue(0.25f);
    auto sum = legato.feed(0);
    sum->setLane(1, 0.125f, 0.0f);
    sum->setLane(globalLane, 0.125f, 0.0f);
    legato.harness.render(1);
    // In Legato the global lane adds the sum of all input lanes: 0.25 + 0.125 + 0.125 = 0.5 on the
    // left. The right input is 0, so the right stays at the level of 0.25.
    EXPECT_FLOAT_EQ(legato.probe->left(0, globalLane), 0.5f);
    EXPECT_FLOAT_EQ(legato.probe->right(0, globalLane), 0.25f);

    // Bypass zeroes every lane of the DC generator, whereas the bypassed Amplifier below passes
    // its input through.
    rig.module->bypass.setValue(1.0f);
    rig.harness.render(1);
    for (int v = 0; v < numLanes; ++v)
        EXPECT_EQ(rig.probe->left(1, v), 0.0f);
}

TEST(AmplifierTest, GainFromLevelAndTheLeftChannelOfItsInput)
{
    Rig<Amplifier> rig;
    auto main = rig.feed(0);
    main->setAll(0.5f, -0.25f);
    auto gain = rig.feed(1);
    gain->setLane(3, 0.8f, 0.0f);
    gain->setLane(5, 0.0f, 0.9f); // the right channel of "Level" never scales anything
    rig.harness.render(1);
    // The output is main × (level + the left channel of the gain input). With the default level of
    // 0, lane 3 gives 0.5 × 0.8 = 0.4 and −0.25 × 0.8 = −0.2.
    EXPECT_FLOAT_EQ(rig.probe->left(0, 3), 0.4f);
    EXPECT_FLOAT_EQ(rig.probe->right(0, 3), -0.2f);
    EXPECT_EQ(rig.probe->left(0, 5), 0.0f);
    EXPECT_EQ(rig.probe->right(0, 5), 0.0f);
    EXPECT_EQ(rig.probe->left(0, 0), 0.0f);                // the default level is 0: silent
    EXPECT_FLOAT_EQ(rig.probe->left(0, globalLane), 0.4f); // lane 16 reads the sum of all lanes of "Level"

    // When bypassed, the main input passes through unchanged on every lane.
    rig.module->bypass.setValue(1.0f);
    rig.harness.render(1);
    for (int v = 0; v < numLanes; ++v)
    {
        EXPECT_FLOAT_EQ(rig.probe->left(1, v), 0.5f);
        EXPECT_FLOAT_EQ(rig.probe->right(1, v), -0.25f);
    }
}

TEST(AmplifierTest, LegatoMultipliesTheSums)
{
    Rig<Amplifier> rig(Legato);
    rig.module->level.setValue(0.5f);
    auto main = rig.feed(0);
    main->setLane(0, 0.25f, 0.5f);
    main->setLane(globalLane, 0.25f, 0.0f);
    auto gain = rig.feed(1);
    gain->setLane(7, 0.5f, 0.0f);
    gain->setLane(globalLane, 0.5f, 0.0f);
    rig.harness.render(1);
    // The main input sums to 0.25 + 0.25 = 0.5 on the left and 0.5 on the right. The gain input
    // sums to 0.5 + 0.5 = 1.0, plus the level of 0.5, giving 1.5. Both channels therefore get 0.5
    // × 1.5 = 0.75.
    EXPECT_FLOAT_EQ(rig.probe->left(0, globalLane), 0.75f);
    EXPECT_FLOAT_EQ(rig.probe->right(0, globalLane), 0.75f);
    EXPECT_EQ(rig.probe->left(0, 0), 0.0f);
}

TEST(BinaryConverterTest, StrictComparisonPerChannel)
{
    struct Case
    {
        float left, right, thresholdInputLeft;
        float outLeft, outRight;
    };
    const float justAbove = std::nextafter(0.5f, 1.0f);
    // The default threshold is 0.5 on both channels, and the output is 1 only when the input is
    // strictly above it. The left of the "Threshold" input is added to the left threshold alone.
    // NaN compares false and gives 0.
    const Case cases[] = {
        {0.5f, 0.5f, 0.0f, 0.0f, 0.0f}, // equal gives 0
        {justAbove, justAbove, 0.0f, 1.0f, 1.0f},
        {0.9f, 0.1f, 0.0f, 1.0f, 0.0f},
        {0.9f, 0.9f, 0.5f, 0.0f, 1.0f}, // "Threshold" raises the left threshold to 1
        {std::nanf(""), -1.0f, -2.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        Rig<BinaryConverter> rig;
        rig.feed(0)->setLane(6, c.left, c.right);
        rig.feed(1)->setLane(globalLane, c.thresholdInputLeft, 0.0f);
        rig.harness.render(1);
        EXPECT_EQ(rig.probe->left(0, 6), c.outLeft) << c.left;
        EXPECT_EQ(rig.probe->right(0, 6), c.outRight) << c.right;
    }
}

TEST(BinaryConverterTest, LegatoComparesSumsAndBypassSilences)
{
    Rig<BinaryConverter> rig(Mono);
    auto main = rig.feed(0);
    // Mono compares the summed lanes on the global lane: left 0.6 > 0.5 gives 1, right 0.4 gives
    // 0, and the voice lanes stay at 0.
    main->setLane(2, 0.3f, 0.3f);
    main->setLane(12, 0.3f, 0.1f);
    rig.harness.render(1);
    EXPECT_EQ(rig.probe->left(0, globalLane), 1.0f);
    EXPECT_EQ(rig.probe->right(0, globalLane), 0.0f);
    EXPECT_EQ(rig.probe->left(0, 2), 0.0f);

    rig.module->bypass.setValue(1.0f);
    rig.harness.render(1);
    EXPECT_EQ(rig.probe->left(1, globalLane), 0.0f);
}

/*
 * Checks the mixer's per-channel level, equal-power pan, bypass and lane handling. Each test wires
 * LaneSource feeds into a Mixer held in a ModuleHarness, renders one frame and reads the result
 * from a probe. MixerRig creates the mixer and its probe before any feed, and each test sets
 * parameters before render, because the probe only records what render produces. In these tests
 * inputs 0 to 3 carry audio for channels 1 to 4, and inputs 4 and 5 carry pan modulation for
 * channels 1 and 2.
 */
#include "modules/Mixer.h"
#include "support/LaneSource.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

namespace
{
struct MixerRig
{
    MixerRig()
    {
        mixer = harness.add(std::make_shared<Mixer>());
        probe = harness.probe(*mixer);
    }

    // Each call adds a fresh source module and wires it to the given mixer input; the caller then
    // sets lane values on the returned source.
    std::shared_ptr<LaneSource> feed(size_t input)
    {
        auto source = harness.add(std::make_shared<LaneSource>());
        harness.connect(*source, *mixer, input);
        return source;
    }

    ModuleHarness harness;
    std::shared_ptr<Mixer> mixer;
    std::shared_ptr<ModuleHarness::Probe> probe;
};
} // namespace

TEST(MixerPanTest, EqualPowerBalanceOfOneChannel)
{
    // Pan runs from -90 (left) to 90 (right), and a pan input of 1 adds 90. Worked case: pan 45
    // gives an angle of (45 + 90) / 180 x pi/2 = 3 pi/8, so left = 0.8 cos = 0.30615 and right =
    // -0.4 sin = -0.36955.
    struct Case
    {
        float level, pan, panInput;
        bool bypassed;
        float left, right;
    };
    // Audio 1 carries (0.8, -0.4) on lane 2.
    const Case cases[] = {
        {0.5f, 0.0f, 0.0f, false, 0.28284271f, -0.14142136f}, // defaults: both sides times 0.5 cos(pi/4)
        {1.0f, 90.0f, 0.0f, false, 0.0f, -0.4f},              // full right drops the left input
        {1.0f, -90.0f, 0.0f, false, 0.8f, 0.0f},
        {1.0f, 45.0f, 0.0f, false, 0.30614675f, -0.36955181f}, // cos and sin of 3 pi / 8
        {1.0f, 0.0f, 2.0f, false, 0.0f, -0.4f},                // modulation clamps to full right
        {1.0f, -90.0f, 1.0f, false, 0.56568542f, -0.28284271f},
        {0.25f, 90.0f, 0.0f, true, 0.0f, -0.4f}, // bypass: level 1, pan kept
    };
    for (const auto& c : cases)
    {
        MixerRig rig;
        rig.feed(0)->setLane(2, 0.8f, -0.4f);
        rig.feed(4)->setLane(globalLane, c.panInput, 0.0f);
        rig.mixer->level1.setValue(c.level);
        rig.mixer->pan1.setValue(c.pan);
        rig.mixer->bypass.setValue(c.bypassed ? 1.0f : 0.0f);
        rig.harness.render(1);
        EXPECT_NEAR(rig.probe->left(0, 2), c.left, 1e-6) << "pan " << c.pan << " input " << c.panInput;
        EXPECT_NEAR(rig.probe->right(0, 2), c.right, 1e-6) << "pan " << c.pan << " input " << c.panInput;
        // Lane 3 had no input, so nothing may leak into it from lane 2.
        EXPECT_EQ(rig.probe->left(0, 3), 0.0f);
    }
}

TEST(MixerPanTest, SumsFourChannelsWithTheirOwnLevels)
{
    MixerRig rig;
    const float levels[] = {1.0f, 0.5f, 0.25f, 0.0f};
    Parameter* params[] = {&rig.mixer->level1, &rig.mixer->level2, &rig.mixer->level3, &rig.mixer->level4};
    for (int k = 0; k < 4; ++k)
    {
        rig.feed(static_cast<size_t>(k))
            ->setLane(0, 0.1f * static_cast<float>(k + 1), -0.1f * static_cast<float>(k + 1));
        params[k]->setValue(levels[k]);
    }
    rig.mixer->pan4.setValue(-90.0f);
    rig.harness.render(1);
    // Left sum: 0.1 x 1 + 0.2 x 0.5 + 0.3 x 0.25 + 0.4 x 0 = 0.275, centred by cos(pi/4); channel
    // 4's full-left pan adds nothing at level 0.
    EXPECT_NEAR(rig.probe->left(0, 0), 0.70710678f * 0.275f, 1e-6);
    EXPECT_NEAR(rig.probe->right(0, 0), -0.70710678f * 0.275f, 1e-6);
}

TEST(MixerPanTest, LanesPerPolyphonyMode)
{
    // Poly: a signal only on the global lane comes out only on lane 16.
    {
        MixerRig rig;
        rig.feed(1)->setLane(globalLane, 1.0f, 1.0f);
        rig.harness.render(1);
        for (int v = 0; v < numVoices; ++v)
            EXPECT_EQ(rig.probe->left(0, v), 0.0f);
        // Default level 0.5 times the centre gain 0.70710678.
        EXPECT_NEAR(rig.probe->left(0, globalLane), 0.5f * 0.70710678f, 1e-6);
    }
    // Legato and Mono: lane 16 only, from each input's sum over all 17 lanes.
    for (PolyphonyMode mode : {Legato, Mono})
    {
        MixerRig rig;
        rig.mixer->polyphonyMode = mode;
        rig.mixer->level2.setValue(1.0f);
        auto audio = rig.feed(1);
        audio->setLane(0, 0.25f, 0.0f);
        audio->setLane(9, 0.25f, 0.0f);
        audio->setLane(globalLane, 0.5f, 0.0f);
        auto pan = rig.feed(5);
        pan->setLane(3, -0.5f, 0.0f);
        pan->setLane(globalLane, -0.5f, 0.0f); // the pan sum is -1: full left
        rig.harness.render(1);
        for (int v = 0; v < numVoices; ++v)
            EXPECT_EQ(rig.probe->left(0, v), 0.0f);
        // The audio sums to 0.25 + 0.25 + 0.5 = 1 at level 1 and is panned full left, so left is 1
        // and right is 0.
        EXPECT_NEAR(rig.probe->left(0, globalLane), 1.0f, 1e-6) << "mode " << mode;
        EXPECT_NEAR(rig.probe->right(0, globalLane), 0.0f, 1e-6) << "mode " << mode;
    }
}

TEST(MixerPanTest, RestoringATreeWithoutPansRecentresThem)
{
    MixerRig rig;
    rig.feed(0)->setLane(0, 1.0f, 1.0f);
    rig.mixer->pan1.setValue(90.0f);
    // The tree holds no pan properties, so both pan1 and panPositions[0] return to 0, and the
    // render then uses the default level 0.5 at centre.
    rig.mixer->fromValueTree(juce::ValueTree("juce::Component"));
    EXPECT_EQ(rig.mixer->pan1.getValue(), 0.0f);
    EXPECT_EQ(rig.mixer->panPositions[0].load(), 0.0f);
    rig.harness.render(1);
    EXPECT_NEAR(rig.probe->left(0, 0), 0.5f * 0.70710678f, 1e-6);
}

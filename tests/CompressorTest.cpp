#include "modules/Compressor.h"
#include "support/LaneSource.h"
#include "support/ModuleHarness.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
constexpr double pi = 3.141592653589793;

float fromDecibels(double db)
{
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

struct CompressorRig
{
    explicit CompressorRig(PolyphonyMode mode = Poly)
    {
        compressor = harness.add(std::make_shared<Compressor>());
        compressor->polyphonyMode = mode;
        probe = harness.probe(*compressor);
    }

    std::shared_ptr<LaneSource> feed(size_t input)
    {
        auto source = harness.add(std::make_shared<LaneSource>());
        harness.connect(*source, *compressor, input);
        return source;
    }

    ModuleHarness harness;
    std::shared_ptr<Compressor> compressor;
    std::shared_ptr<ModuleHarness::Probe> probe;
};
} // namespace

TEST(CompressorTest, GainComputerWithSoftAndHardKnee)
{
    struct Case
    {
        float knee, ratio;
        double levelDb;
        float reduction;
    };
    // Threshold -18 dB; the default knee (-6 dB) is 6 dB wide, centred on the threshold.
    const Case cases[] = {
        {0.50119f, 2.0f, 0.0, 9.0f},         {0.50119f, 2.0f, -14.0, 2.0f}, // above the knee: (1 - 1/2) * 4
        {0.50119f, 2.0f, -16.0, 1.0416667f},                                // in the knee: 5^2 / 12 * 0.5
        {0.50119f, 2.0f, -18.0, 0.375f},                                    // in the middle of the knee: 3^2 / 12 * 0.5
        {0.50119f, 2.0f, -21.0, 0.0f},       {0.50119f, 2.0f, -60.0, 0.0f},
        {0.50119f, 4.0f, 0.0, 13.5f},        {1.0f, 2.0f, -18.0, 0.0f}, // hard knee
        {1.0f, 2.0f, -12.0, 3.0f},           {1.0f, 20.0f, -8.0, 9.5f},
    };
    for (const auto& c : cases)
    {
        CompressorRig rig;
        rig.compressor->knee.setValue(c.knee);
        rig.compressor->ratio.setValue(c.ratio);
        EXPECT_NEAR(rig.compressor->computeGainReduction(fromDecibels(c.levelDb), 0), c.reduction, 1e-3)
            << "knee " << c.knee << " ratio " << c.ratio << " level " << c.levelDb;
    }
    CompressorRig rig;
    EXPECT_EQ(rig.compressor->computeGainReduction(0.0f, 0), 0.0f); // silence counts as -400 dB
}

TEST(CompressorTest, SteadyFullScaleSettlesNineDecibelsDown)
{
    CompressorRig rig;
    rig.feed(0)->setLane(0, 1.0f, -1.0f);
    rig.feed(0)->setLane(5, 0.08912509f, 0.0f); // -21 dB: below the knee
    rig.harness.render(44100);
    EXPECT_NEAR(rig.probe->left(44099, 0), fromDecibels(-9.0), 1e-4);
    EXPECT_NEAR(rig.probe->right(44099, 0), -fromDecibels(-9.0), 1e-4);
    EXPECT_NEAR(rig.probe->left(44099, 5), 0.08912509f, 1e-6);
    EXPECT_EQ(rig.probe->left(44099, 1), 0.0f);
}

TEST(CompressorTest, GainSmoothingTimeConstants)
{
    CompressorRig rig;
    Compressor& c = *rig.compressor;
    c.attack.setValue(0.01f);
    c.release.setValue(0.05f);

    // A 20 dB reduction pulls the gain from 1 towards 0.1 with the attack time: 1/e of the way
    // remains after 441 samples at 44.1 kHz.
    StereoValue y{};
    for (int n = 0; n < 441; ++n)
        y = c.smoothGain({1.0f, 2.0f}, 20.0f, 3);
    EXPECT_NEAR(y.left, 0.1f + 0.9f * std::exp(-1.0f), 2e-4);
    EXPECT_NEAR(y.right, 2.0f * y.left, 1e-6);

    // Back to no reduction: the gain rises with the release time.
    const float start = c.smoothedGains[3];
    for (int n = 0; n < 2205; ++n)
        y = c.smoothGain({1.0f, 1.0f}, 0.0f, 3);
    EXPECT_NEAR(y.left, 1.0f - (1.0f - start) * std::exp(-1.0f), 2e-4);

    // Attack 0 reaches the target within one sample; a reduction that is not a number, or below
    // 0, counts as none.
    c.attack.setValue(0.0f);
    EXPECT_NEAR(c.smoothGain({1.0f, 1.0f}, 20.0f, 4).left, 0.1f, 1e-6);
    c.smoothedGains[5] = 1.0f;
    EXPECT_EQ(c.smoothGain({1.0f, 1.0f}, std::nanf(""), 5).left, 1.0f);
    EXPECT_EQ(c.smoothGain({1.0f, 1.0f}, -6.0f, 5).left, 1.0f);
}

TEST(CompressorTest, LevelFollowerTimeConstants)
{
    CompressorRig rig;
    Compressor& c = *rig.compressor;
    c.gain_detection_attack.setValue(0.02f);
    c.gain_detection_release.setValue(0.1f);

    float level = 0.0f;
    for (int n = 0; n < 882; ++n)
        level = c.detectLevel({1.0f, -0.5f}, 2);
    EXPECT_NEAR(level, 1.0f - std::exp(-1.0f), 2e-4);

    const float start = level;
    for (int n = 0; n < 4410; ++n)
        level = c.detectLevel({0.0f, 0.0f}, 2);
    EXPECT_NEAR(level, start * std::exp(-1.0f), 2e-4);

    c.gain_detection_attack.setValue(0.0f);
    EXPECT_EQ(c.detectLevel({-0.75f, 0.25f}, 2), 0.75f); // a rising peak is taken at once
}

TEST(CompressorTest, StereoLevelModesOnAFullScaleSine)
{
    struct Case
    {
        Stereo::LevelDetectionMode mode;
        float level;
    };
    // Equal follower times smooth the instantaneous value; RMS then reads -3 dB.
    for (const auto& k :
         {Case{Stereo::RMS, 0.70710678f}, Case{Stereo::Mean, 0.63661977f}, Case{Stereo::Max, 0.63661977f}})
    {
        CompressorRig rig;
        Compressor& c = *rig.compressor;
        c.stereo_level_mode.setValue(static_cast<float>(k.mode));
        c.gain_detection_attack.setValue(0.1f);
        c.gain_detection_release.setValue(0.1f);
        float level = 0.0f;
        for (int n = 0; n < 44100; ++n)
        {
            const auto x = static_cast<float>(std::sin(2.0 * pi * 1000.0 * n / 44100.0));
            level = c.detectLevel({x, -x}, 0);
        }
        EXPECT_NEAR(level, k.level, 5e-3) << "mode " << k.mode;
    }
}

TEST(CompressorTest, SidechainDrivesDetection)
{
    // Main at -40 dB is far below the threshold; a full-scale sidechain compresses it by 9 dB,
    // a silent one lets the gain return to 1 (within the float follower's resolution).
    struct Case
    {
        bool sidechainOn;
        float sidechainSignal;
        float gain;
    };
    for (const auto& k : {Case{true, 1.0f, fromDecibels(-9.0)}, Case{true, 0.0f, 1.0f}, Case{false, 1.0f, 1.0f}})
    {
        CompressorRig rig;
        rig.feed(0)->setLane(0, 0.01f, 0.01f);
        rig.feed(1)->setLane(globalLane, k.sidechainSignal, k.sidechainSignal);
        rig.compressor->sidechain.setValue(k.sidechainOn ? 1.0f : 0.0f);
        rig.compressor->smoothedGains[0] = 0.5f; // as if it had been compressing
        rig.harness.render(44100);
        EXPECT_NEAR(rig.probe->left(44099, 0), 0.01f * k.gain, 3e-6) << k.sidechainOn << " " << k.sidechainSignal;
    }

    CompressorRig gains;
    gains.feed(0)->setLane(0, 0.01f, 0.01f);
    gains.compressor->sidechain.setValue(1.0f);
    gains.compressor->input_gain.setValue(6.0f);
    gains.compressor->makeup_gain.setValue(3.0f);
    gains.harness.render(10);
    EXPECT_NEAR(gains.probe->left(9, 0), 0.01f * fromDecibels(9.0), 1e-6);
}

TEST(CompressorTest, BypassPassesMainUnchangedAndKeepsState)
{
    CompressorRig rig;
    rig.feed(0)->setAll(0.7f, -0.7f);
    rig.compressor->input_gain.setValue(10.0f);
    rig.compressor->makeup_gain.setValue(20.0f);
    rig.compressor->bypass.setValue(1.0f);
    rig.harness.render(100);
    for (int v = 0; v < numLanes; ++v)
    {
        EXPECT_EQ(rig.probe->left(99, v), 0.7f);
        EXPECT_EQ(rig.probe->right(99, v), -0.7f);
        EXPECT_EQ(rig.compressor->detectorLevels[v], 0.0f);
        EXPECT_EQ(rig.compressor->smoothedGains[v], 1.0f);
    }
}

TEST(CompressorTest, LegatoCompressesTheSumOnTheGlobalLane)
{
    for (PolyphonyMode mode : {Legato, Mono})
    {
        CompressorRig rig(mode);
        auto main = rig.feed(0);
        for (int v : {0, 1, 2, globalLane})
            main->setLane(v, 0.25f, 0.25f);
        rig.harness.render(44100);
        EXPECT_NEAR(rig.probe->left(44099, globalLane), fromDecibels(-9.0), 1e-4) << "mode " << mode;
        for (int v = 0; v < numVoices; ++v)
            EXPECT_EQ(rig.probe->left(44099, v), 0.0f);
    }
}

TEST(CompressorTest, ExtremeModulationAndInputStayFinite)
{
    // A threshold driven to 0 is an infinite reduction: the gain falls to 0, nothing turns NaN.
    {
        CompressorRig rig;
        rig.compressor->threshold.setValue(0.001f);
        rig.compressor->attack.setValue(0.0f);
        rig.feed(0)->setLane(0, 0.5f, 0.5f);
        rig.feed(4)->setLane(globalLane, -0.001f, 0.0f);
        rig.harness.render(2);
        EXPECT_EQ(rig.probe->left(1, 0), 0.0f);
    }
    // Makeup modulation stops at the Parameter's +20 dB instead of overflowing.
    {
        CompressorRig rig;
        rig.feed(0)->setLane(0, 0.01f, 0.01f);
        rig.feed(3)->setLane(globalLane, 1.0e5f, 1.0e5f);
        rig.harness.render(1);
        EXPECT_NEAR(rig.probe->left(0, 0), 0.1f, 1e-6);
    }
    // One non-finite sample does not leave the detector stuck: compression resumes.
    for (float bad : {std::nanf(""), INFINITY})
    {
        CompressorRig rig;
        auto main = rig.feed(0);
        main->generator = [bad](int64_t n, StereoLanes& out) { out[0][0] = out[0][1] = n == 0 ? bad : 1.0f; };
        rig.harness.render(44100);
        EXPECT_NEAR(rig.probe->left(44099, 0), fromDecibels(-9.0), 1e-4) << bad;
    }
}

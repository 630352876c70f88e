#include "modules/Compressor.h"
#include "modules/DynamicsMath.h"
#include "support/BurstsAroundSilence.h"
#include "support/LaneSource.h"
#include "support/ModuleHarness.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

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
        float kneeWidth, ratio;
        double levelDb;
        float reduction;
    };
    // Threshold -18 dB; a 6 dB knee is centred on the threshold.
    const Case cases[] = {
        {6.0f, 2.0f, 0.0, 9.0f},         {6.0f, 2.0f, -14.0, 2.0f}, // above the knee: (1 - 1/2) * 4
        {6.0f, 2.0f, -16.0, 1.0416667f},                            // in the knee: 5^2 / 12 * 0.5
        {6.0f, 2.0f, -18.0, 0.375f},                                // in the middle of the knee: 3^2 / 12 * 0.5
        {6.0f, 2.0f, -21.0, 0.0f},       {6.0f, 2.0f, -60.0, 0.0f},
        {6.0f, 4.0f, 0.0, 13.5f},        {0.0f, 2.0f, -18.0, 0.0f}, // hard knee
        {0.0f, 2.0f, -12.0, 3.0f},       {0.0f, 20.0f, -8.0, 9.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(gainReduction(fromDecibels(c.levelDb), -18.0f, c.ratio, c.kneeWidth), c.reduction, 1e-3)
            << "knee " << c.kneeWidth << " ratio " << c.ratio << " level " << c.levelDb;
    EXPECT_EQ(gainReduction(0.0f, -18.0f, 2.0f, 6.0f), 0.0f); // silence counts as -400 dB

    // A reduction that is not a number, or below 0, asks for no change of gain.
    EXPECT_EQ(gainTarget(std::nanf("")), 1.0f);
    EXPECT_EQ(gainTarget(-6.0f), 1.0f);
    EXPECT_NEAR(gainTarget(20.0f), 0.1f, 1e-7);
}

TEST(CompressorTest, LevelsUnderTheUnreducedBoundAreNeverReduced)
{
    // The bound lets the logarithm be skipped: every level up to it must give exactly no reduction,
    // and it must sit close under the knee to be worth having.
    for (float thresholdDb : {-60.0f, -18.0f, -6.0f, 0.0f, -0.001f, -37.3f})
        for (float width : {0.0f, 0.5f, 6.0f, 12.0f})
        {
            const float bound = unreducedLevelBound(thresholdDb, width);
            ASSERT_GT(bound, 0.0f);
            const double kneeStart = std::pow(10.0, (thresholdDb - width / 2.0) / 20.0);
            EXPECT_GT(bound, kneeStart * 0.997) << thresholdDb << " " << width;
            float level = bound;
            for (int k = 0; k < 2000; ++k, level = std::nextafter(level, 0.0f))
                ASSERT_EQ(gainReduction(level, thresholdDb, 1.01f, width), 0.0f) << level;
            for (float quiet : {0.0f, 1.0e-30f, 1.0e-20f, 1.0e-10f})
                ASSERT_EQ(gainReduction(quiet, thresholdDb, 20.0f, width), 0.0f);
        }
    // No bound where silence itself would be reduced, or the settings are not finite.
    EXPECT_LT(unreducedLevelBound(-500.0f, 6.0f), 0.0f);
    EXPECT_LT(unreducedLevelBound(-18.0f, INFINITY), 0.0f);
    EXPECT_LT(unreducedLevelBound(std::nanf(""), 6.0f), 0.0f);
}

TEST(CompressorTest, GainSmoothingTimeConstants)
{
    // Full scale (the louder channel) against a -60 dB threshold, hard knee, ratio 1.5: 20 dB of reduction, found at
    // once (detection attack 0). The gain falls from 1 towards 0.1 with the attack time: 1/e of
    // the way remains after 441 samples at 44.1 kHz.
    CompressorRig rig;
    Compressor& c = *rig.compressor;
    c.threshold.setValue(0.001f);
    c.knee.setValue(1.0f);
    c.ratio.setValue(1.5f);
    c.gain_detection_attack.setValue(0.0f);
    c.attack.setValue(0.01f);
    c.release.setValue(0.05f);
    rig.feed(0)->setLane(3, 0.5f, 1.0f);
    rig.harness.render(441);
    EXPECT_NEAR(rig.probe->right(440, 3), 0.1f + 0.9f * std::exp(-1.0f), 2e-4);
    EXPECT_NEAR(rig.probe->left(440, 3), 0.5f * rig.probe->right(440, 3), 1e-6);

    // The threshold at full scale leaves nothing to reduce: the gain rises with the release time.
    const float start = c.smoothedGains[3];
    c.threshold.setValue(1.0f);
    rig.harness.render(2205);
    EXPECT_NEAR(rig.probe->right(441 + 2204, 3), 1.0f - (1.0f - start) * std::exp(-1.0f), 2e-4);

    // Attack 0 reaches the target within one sample.
    c.attack.setValue(0.0f);
    c.threshold.setValue(0.001f);
    rig.harness.render(1);
    EXPECT_NEAR(rig.probe->right(441 + 2205, 3), 0.1f, 1e-6);
}

TEST(CompressorTest, LevelFollowerTimeConstants)
{
    CompressorRig rig;
    Compressor& c = *rig.compressor;
    c.gain_detection_attack.setValue(0.02f);
    c.gain_detection_release.setValue(0.1f);
    auto main = rig.feed(0);

    main->setLane(2, 1.0f, -0.5f);
    rig.harness.render(882);
    EXPECT_NEAR(c.detectorLevels[2], 1.0f - std::exp(-1.0f), 2e-4);

    const float start = c.detectorLevels[2];
    main->setLane(2, 0.0f, 0.0f);
    rig.harness.render(4410);
    EXPECT_NEAR(c.detectorLevels[2], start * std::exp(-1.0f), 2e-4);

    c.gain_detection_attack.setValue(0.0f);
    main->setLane(2, -0.75f, 0.25f);
    rig.harness.render(1);
    EXPECT_EQ(c.detectorLevels[2], 0.75f); // a rising peak is taken at once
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
        rig.feed(0)->generator = [](int64_t n, StereoLanes& out)
        {
            const auto x = static_cast<float>(std::sin(2.0 * pi * 1000.0 * static_cast<double>(n) / 44100.0));
            out[0][0] = x;
            out[0][1] = -x;
        };
        rig.harness.render(44100);
        const float state = c.detectorLevels[0];
        EXPECT_NEAR(k.mode == Stereo::RMS ? std::sqrt(state) : state, k.level, 5e-3) << "mode " << k.mode;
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

TEST(CompressorTest, ALaneThatSettledWakesAsIfComputedAllAlong)
{
    // The follower falls to 0 (by sample 41000) well before the slower gain stops on its way back
    // to 1: the lane must go on until both have settled. The silence is long enough for that.
    // Rendered once free to rest and once kept awake: the two agree bit for bit.
    for (PolyphonyMode mode : {Poly, Mono})
    {
        struct Render
        {
            std::vector<ModuleHarness::Probe::Frame> history;
            bool restedInSilence = false;
            float gainInSilence = 0.0f;
        };
        auto render = [mode](bool keptAwake)
        {
            CompressorRig rig(mode);
            rig.compressor->release.setValue(0.3f);
            rig.compressor->gain_detection_release.setValue(0.01f);
            rig.feed(0)->generator = burstsAroundSilence(keptAwake, 120000);
            Render r;
            rig.harness.render(117000);
            r.restedInSilence = rig.compressor->isAtRest();
            r.gainInSilence = rig.compressor->smoothedGains[mode == Poly ? 2 : globalLane];
            rig.harness.render(4000);
            r.history = rig.probe->history;
            return r;
        };
        const Render free = render(false);
        const Render awake = render(true);
        EXPECT_TRUE(free.restedInSilence) << "mode " << mode;
        EXPECT_FALSE(awake.restedInSilence);
        EXPECT_NE(free.gainInSilence, 1.0f); // settled short of 1: the state kept is not the reset one
        ASSERT_EQ(free.history.size(), awake.history.size());
        for (size_t n = 0; n < free.history.size(); ++n)
            ASSERT_EQ(std::memcmp(&free.history[n], &awake.history[n], sizeof(free.history[n])), 0)
                << "mode " << mode << ", sample " << n;
        EXPECT_NE(free.history[120500].lanes[mode == Poly ? 2 : globalLane][0], 0.0f);
    }
}

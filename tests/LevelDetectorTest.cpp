/*
 * Tests of the LevelDetector module run through a ModuleHarness. Each test builds a fresh
 * DetectorRig, sets the attack, release or gain parameters, and feeds constant or generated lanes
 * from LaneSource modules into numbered detector inputs. It then renders a number of samples and
 * reads each lane's stereo output back from the probe. Together the tests cover exponential
 * following with separate attack and release times, lane routing per polyphony mode, bypass, the
 * gain and attack modulation inputs, and that resting after a tail reaches zero gives output
 * identical to staying awake.
 */
#include "modules/LevelDetector.h"
#include "support/BurstsAroundSilence.h"
#include "support/LaneSource.h"
#include "support/ModuleHarness.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
constexpr double pi = 3.141592653589793;

// Holds one harness, one detector and the probe that records its output. Every case builds its own
// rig, so follower state and probe history never carry over from one case to the next.
struct DetectorRig
{
    // The mode is set right after the detector is added, so the first render already uses it. Poly
    // is the default.
    explicit DetectorRig(PolyphonyMode mode = Poly)
    {
        detector = harness.add(std::make_shared<LevelDetector>());
        detector->polyphonyMode = mode;
        probe = harness.probe(*detector);
    }

    // Adds a new LaneSource wired into the given detector input and returns it, so the caller can
    // set lanes or a generator. Below, input 0 is the main signal, 1 modulates gain and 2
    // modulates attack.
    std::shared_ptr<LaneSource> feed(size_t input)
    {
        auto source = harness.add(std::make_shared<LaneSource>());
        harness.connect(*source, *detector, input);
        return source;
    }

    ModuleHarness harness;
    std::shared_ptr<LevelDetector> detector;
    std::shared_ptr<ModuleHarness::Probe> probe;
};
} // namespace

TEST(LevelDetectorTest, FollowsConstantsWithAttackFromBelowAndReleaseFromAbove)
{
    // After one time constant an exponential follower has covered 1 - e^-1 of the gap. At 44100
    // Hz, 441 samples is one 0.01 s attack and 4410 samples is one 0.1 s release. A fall toward a
    // negative input also uses the release time.
    const float e1 = std::exp(-1.0f);
    struct Case
    {
        float attack, release, start, input;
        int samples;
        float expected;
    };
    const Case cases[] = {
        {0.01f, 0.1f, 0.0f, 0.5f, 441, 0.5f * (1.0f - e1)},    // rises with the attack time
        {0.01f, 0.1f, 0.5f, 0.2f, 4410, 0.2f + 0.3f * e1},     // falls with the release time
        {0.01f, 0.1f, 0.0f, -0.5f, 4410, -0.5f * (1.0f - e1)}, // signed: a negative input goes below 0
        {0.0f, 0.1f, -0.3f, 0.4f, 1, 0.4f},                    // attack 0 jumps
        {0.01f, 0.1f, 0.25f, 0.25f, 1000, 0.25f},              // settled stays
    };
    for (const auto& c : cases)
    {
        DetectorRig rig;
        rig.detector->attack.setValue(c.attack);
        rig.detector->release.setValue(c.release);
        // Seeds lane 4 on both channels so that each case starts from its own value instead of 0.
        rig.detector->followerStates[4][0] = rig.detector->followerStates[4][1] = c.start;
        rig.feed(0)->setLane(4, c.input, c.input);
        rig.harness.render(c.samples);
        // Probe indices count from 0, so after c.samples samples the last value is at index
        // samples - 1.
        const size_t last = static_cast<size_t>(c.samples) - 1;
        EXPECT_NEAR(rig.probe->left(last, 4), c.expected, 2e-4) << c.start << " -> " << c.input;
        // Both channels got the same start and input, so they must stay bit-identical.
        EXPECT_EQ(rig.probe->right(last, 4), rig.probe->left(last, 4));
    }
}

// A 100 Hz sine averages zero. With a 1 ms attack and a 0.5 s release, the follower climbs fast on
// each rise and barely falls, so its mean lies between 0.5 and 1. With equal 50 ms times it tracks
// symmetrically and the mean stays within 0.02 of zero.
TEST(LevelDetectorTest, SymmetricSignalRidesAboveZeroOnlyWithAShorterAttack)
{
    struct Case
    {
        float attack, release;
        float minMean, maxMean;
    };
    for (const auto& c : {Case{0.001f, 0.5f, 0.5f, 1.0f}, Case{0.05f, 0.05f, -0.02f, 0.02f}})
    {
        DetectorRig rig;
        rig.detector->attack.setValue(c.attack);
        rig.detector->release.setValue(c.release);
        rig.feed(0)->generator = [](int64_t n, StereoLanes& out)
        { out[0][0] = out[0][1] = static_cast<float>(std::sin(2.0 * pi * 100.0 * static_cast<double>(n) / 44100.0)); };
        rig.harness.render(44100);
        double sum = 0.0;
        // Only the second half second, 22050 samples, is averaged, which leaves out the start-up
        // transient.
        for (size_t n = 22050; n < 44100; ++n)
            sum += rig.probe->left(n, 0);
        const double mean = sum / 22050.0;
        EXPECT_GT(mean, c.minMean) << c.attack;
        EXPECT_LT(mean, c.maxMean) << c.attack;
    }
}

// Attack 0 makes a rising value jump in one sample, while a falling value still moves at the
// release rate. Lane 3 carries 0.25 left and -0.25 right, and the global lane carries 0.5 left.
TEST(LevelDetectorTest, LanesPerModeAndBypass)
{
    for (PolyphonyMode mode : {Poly, Legato, Mono})
    {
        DetectorRig rig(mode);
        rig.detector->attack.setValue(0.0f);
        auto main = rig.feed(0);
        main->setLane(3, 0.25f, -0.25f);
        main->setLane(globalLane, 0.5f, 0.0f);
        rig.harness.render(1);
        // In Poly each lane keeps its own follower, and lane 0, which got no input, stays 0.
        if (mode == Poly)
        {
            EXPECT_EQ(rig.probe->left(0, 3), 0.25f);
            // One sample from 0 toward -0.25 covers 1 - exp(-1/4410) of the way, which matches a
            // 0.1 s release at 44100 Hz.
            EXPECT_NEAR(rig.probe->right(0, 3), -0.25f * (1.0f - std::exp(-1.0f / 4410.0f)), 1e-8); // falling: release
            EXPECT_EQ(rig.probe->left(0, globalLane), 0.5f);
            EXPECT_EQ(rig.probe->left(0, 0), 0.0f);
        }
        else
        {
            // In Legato and Mono the lanes are summed into the global lane (0.25 + 0.5 = 0.75),
            // and lane 3 outputs 0.
            EXPECT_EQ(rig.probe->left(0, globalLane), 0.75f);
            EXPECT_EQ(rig.probe->left(0, 3), 0.0f);
        }

        // Bypass must zero every lane without touching the follower, so the global state is read
        // before and compared after. Probe history continues from the first render, so index 5 is
        // the last of the five bypassed samples.
        const float held = rig.detector->followerStates[globalLane][0];
        rig.detector->bypass.setValue(1.0f);
        rig.harness.render(5);
        for (int v = 0; v < numLanes; ++v)
            EXPECT_EQ(rig.probe->left(5, v), 0.0f) << "mode " << mode;
        EXPECT_EQ(rig.detector->followerStates[globalLane][0], held);
    }
}

TEST(LevelDetectorTest, InputGainAndModulatedTimes)
{
    struct Case
    {
        float gainDb, gainInput, attackInput;
        float expected;
    };
    // Main is 0.25; the attack parameter is 0.05 s, so one sample only moves when modulation
    // brings the attack to 0.
    const Case cases[] = {
        {6.0206f, 0.0f, -1.0f, 0.5f},
        {0.0f, 1.0e5f, -1.0f, 0.25f * 3.1622777f}, // the gain stops at +10 dB
        {0.0f, -1.0e5f, -1.0f, 0.0f},
        {0.0f, 0.0f, -0.05f, 0.25f},
        {0.0f, 0.0f, 0.0f, 0.25f * (1.0f - std::exp(-1.0f / (0.05f * 44100.0f)))},
    };
    // Each case renders one sample of the 0.25 main input. A gain of 6.0206 dB doubles it to 0.5.
    // Attack inputs of -1 and -0.05 both cancel the 0.05 s attack, so the value jumps. An attack
    // input of 0 leaves 0.05 s, so one sample covers 1 - exp(-1/2205).
    for (const auto& c : cases)
    {
        DetectorRig rig;
        rig.detector->output_level.setValue(c.gainDb);
        rig.feed(0)->setLane(0, 0.25f, 0.25f);
        rig.feed(1)->setLane(globalLane, c.gainInput, c.gainInput);
        rig.feed(2)->setLane(globalLane, c.attackInput, c.attackInput);
        rig.harness.render(1);
        EXPECT_NEAR(rig.probe->left(0, 0), c.expected, 1e-5) << c.gainDb << " " << c.gainInput << " " << c.attackInput;
    }
}

TEST(LevelDetectorTest, ATailThatReachedZeroRestsAndWakesAsIfComputedAllAlong)
{
    // The first burst's tail falls to 0 in the silence. Rendered once free to rest and once kept
    // awake: the two agree bit for bit.
    for (PolyphonyMode mode : {Poly, Mono})
    {
        // Renders 47000 samples in two parts and returns the whole probe history. It reports
        // whether the detector was at rest at the 44000-sample mark.
        auto render = [mode](bool keptAwake, bool& restedInSilence)
        {
            DetectorRig rig(mode);
            // The follower is signed: a tail below 0 falls back with the attack time.
            rig.detector->attack.setValue(0.01f);
            rig.detector->release.setValue(0.01f);
            rig.feed(0)->generator = burstsAroundSilence(keptAwake);
            rig.harness.render(44000);
            restedInSilence = rig.detector->isAtRest();
            rig.harness.render(3000);
            return rig.probe->history;
        };
        bool freeRested = false;
        bool awakeRested = false;
        const auto free = render(false, freeRested);
        const auto awake = render(true, awakeRested);
        EXPECT_TRUE(freeRested) << "mode " << mode;
        ASSERT_EQ(free.size(), awake.size());
        for (size_t n = 0; n < free.size(); ++n)
            ASSERT_EQ(std::memcmp(&free[n], &awake[n], sizeof(free[n])), 0) << "mode " << mode << ", sample " << n;
        // A non-zero value at sample 45500 shows the histories agree after the follower woke, not
        // merely because both stayed silent. The lane read is lane 2 in Poly and the global lane
        // in Mono.
        EXPECT_NE(free[45500].lanes[mode == Poly ? 2 : globalLane][0], 0.0f);
    }
}

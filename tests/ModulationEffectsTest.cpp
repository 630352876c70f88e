/*
 * Exercises the flanger, chorus and phaser through EffectRig, whose source feeds the effect and
 * whose probe records every rendered sample. Each test sets parameters on rig.fx and installs a
 * generator on the source, or on an extra LaneSource wired to another effect input. It then
 * renders and reads either the probe history or the effect's own LFO and filter-stage state. The
 * helpers sum sample ranges, split an impulse response into separate echo or tap clusters, and
 * build seeded noise that a test can replay exactly.
 */
#include <gtest/gtest.h>

#include "modules/Chorus.h"
#include "modules/Flanger.h"
#include "modules/Phaser.h"
#include "support/EffectRig.h"

#include <cmath>
#include <random>

namespace
{
// The index is also bounded by the vector size, so a range past the end just stops early.
float sumOver(const std::vector<float>& x, size_t from, size_t to)
{
    float s = 0.0f;
    for (size_t i = from; i < to && i < x.size(); ++i)
        s += x[i];
    return s;
}

// Sums of the clusters of non-zero samples (gaps of at least 3 zero samples split them).
std::vector<float> clusterSums(const std::vector<float>& x, size_t from)
{
    std::vector<float> sums;
    // Starting above the threshold makes the first non-zero sample open a cluster, which also
    // keeps sums.back() valid. Example: 0.5, 0, 0, 0, 0.25 gives two sums, but with only two zeros
    // between them it gives one sum of 0.75.
    int gap = 100;
    for (size_t i = from; i < x.size(); ++i)
    {
        if (std::abs(x[i]) > 1e-4f)
        {
            if (gap >= 3)
                sums.push_back(0.0f);
            sums.back() += x[i];
            gap = 0;
        }
        else
        {
            ++gap;
        }
    }
    return sums;
}

auto noise(uint32_t seed)
{
    // The engine is held by shared_ptr, so copies of the returned lambda share one stream, which
    // continues across calls rather than restarting.
    auto rng = std::make_shared<std::mt19937>(seed);
    return [rng](int64_t, StereoLanes& out)
    {
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        // Draws go lane by lane, left then right within a lane; the replay in
        // DryOnlySettingsPassTheInputExactly depends on this order and expects one call per
        // sample.
        for (auto& lane : out)
            for (float& s : lane)
                s = u(*rng);
    };
}
} // namespace

TEST(ModulationEffects, StartInTheirPolyphonyModes)
{
    EXPECT_EQ(Flanger().getPolyphonyMode(), Mono);
    EXPECT_EQ(Phaser().getPolyphonyMode(), Mono);
    EXPECT_EQ(Chorus().getPolyphonyMode(), Poly);
}

TEST(ModulationEffects, DryOnlySettingsPassTheInputExactly)
{
    // Flanger: mix 0 and feedback 0; chorus and phaser: mix 0; all three bypassed as well.
    auto check = [](auto& rig, const char* what)
    {
        rig.source->generator = noise(7);
        rig.h.render(600);
        // Same seed and same draw order as noise(7), so lanes holds exactly what the source wrote
        // for sample i.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        const bool poly = rig.fx->isPoly();
        for (size_t i = 0; i < 600; ++i)
        {
            float sum[2] = {};
            float lanes[numLanes][2];
            for (auto& lane : lanes)
                for (float& s : lane)
                    s = u(rng);
            for (auto& lane : lanes)
            {
                sum[0] += lane[0];
                sum[1] += lane[1];
            }
            // Exact equality in Mono holds only if the effect adds the 17 lanes in this same
            // order, since float addition depends on order.
            if (poly)
            {
                for (int v = 0; v < numLanes; ++v)
                    ASSERT_EQ(rig.probe->right(i, v), lanes[v][1]) << what << " sample " << i << " lane " << v;
            }
            else
            {
                ASSERT_EQ(rig.probe->left(i), sum[0]) << what << " sample " << i;
                ASSERT_EQ(rig.probe->right(i), sum[1]) << what << " sample " << i;
                ASSERT_EQ(rig.probe->left(i, 3), 0.0f) << what << ": Mono writes the global lane only";
            }
        }
    };
    {
        EffectRig<Flanger> rig;
        rig.fx->mix.setValue(0.0f);
        rig.fx->feedback.setValue(0.0f);
        check(rig, "flanger");
    }
    {
        EffectRig<Chorus> rig;
        rig.fx->mix.setValue(0.0f);
        check(rig, "chorus");
    }
    {
        EffectRig<Phaser> rig;
        rig.fx->mix.setValue(0.0f);
        check(rig, "phaser");
    }
    {
        EffectRig<Flanger> rig;
        rig.fx->bypass.setValue(1.0f);
        check(rig, "bypassed flanger");
    }
    {
        EffectRig<Chorus> rig;
        rig.fx->bypass.setValue(1.0f);
        check(rig, "bypassed chorus");
    }
    {
        EffectRig<Phaser> rig;
        rig.fx->bypass.setValue(1.0f);
        check(rig, "bypassed phaser");
    }
}

TEST(Flanger, DepthZeroDelaysByTheCentreTime)
{
    EffectRig<Flanger> rig;
    rig.fx->depth.setValue(0.0f);
    rig.fx->feedback.setValue(0.0f);
    rig.fx->mix.setValue(1.0f);
    rig.source->generator = impulseAt(2000, 4, 0);
    rig.h.render(2300);

    // 0.0020026 s is 88.3 sample periods: the impulse 87.3 samples later, split over two samples.
    const auto out = rig.leftOf(globalLane);
    // The flanger is Mono, so the impulse on lane 4 arrives on the global lane; at mix 1 the dry
    // sample is still heard in full.
    EXPECT_FLOAT_EQ(out[2000], 1.0f);
    EXPECT_NEAR(out[2087], 0.685f, 0.01f);
    EXPECT_NEAR(out[2088], 0.315f, 0.01f);
    // The two interpolated samples carry the whole delayed impulse, and everything else after it
    // is zero.
    EXPECT_NEAR(sumOver(out, 2001, 2300), 1.0f, 1e-4f);
    EXPECT_NEAR(sumOver(out, 2001, 2087) + sumOver(out, 2089, 2300), 0.0f, 1e-6f);
}

TEST(Flanger, FeedbackEchoesDecayByTheFeedbackAmount)
{
    EffectRig<Flanger> rig;
    rig.fx->depth.setValue(0.0f);
    rig.fx->feedback.setValue(0.5f);
    rig.fx->mix.setValue(1.0f);
    rig.source->generator = impulseAt(2000, globalLane, 0);
    rig.h.render(2600);

    // Starting at 2001 skips the dry impulse; each echo spreads over neighbouring samples, so
    // clusters are summed: 1, 0.5, 0.25, 0.125.
    const auto echoes = clusterSums(rig.leftOf(globalLane), 2001);
    ASSERT_GE(echoes.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(echoes[k], std::pow(0.5f, static_cast<float>(k)), 1e-3f) << "echo " << k;
}

TEST(Flanger, FeedbackBeyondUnityStaysFinite)
{
    EffectRig<Flanger> rig;
    rig.fx->feedback.setValue(1.0f);
    auto fbSource = rig.h.add(std::make_shared<LaneSource>());
    // A constant 5 on input 3 drives the feedback past unity; only the output's boundedness over
    // one second is checked.
    rig.h.connect(*fbSource, *rig.fx, 3);
    fbSource->generator = [](int64_t, StereoLanes& out) { out[globalLane][0] = 5.0f; };
    rig.source->generator = noise(3);
    rig.h.render(44100);
    for (size_t i = 0; i < rig.probe->history.size(); ++i)
        ASSERT_LT(std::abs(rig.probe->left(i)), 1e6f) << i;
}

TEST(ModulationEffects, SyncedRatesFollowTheEngineTempo)
{
    // One second at 120 BPM on "1/4" is two whole cycles; at 90 BPM one and a half.
    for (double bpm : {120.0, 90.0})
    {
        EffectRig<Flanger> flanger;
        EffectRig<Phaser> phaser;
        EffectRig<Chorus> chorus;
        for (auto* h : {&flanger.h, &phaser.h, &chorus.h})
            h->synth.bpm.store(bpm);
        flanger.fx->tempo.tempoSynced.store(true);
        phaser.fx->tempo.tempoSynced.store(true);
        chorus.fx->tempo.tempoSynced.store(true);
        // The chorus starts in Poly; it is switched to Mono like the other two before its
        // global-lane LFO is read.
        chorus.fx->polyphonyMode.store(Mono);

        flanger.h.render(44100);
        phaser.h.render(44101); // the phaser takes the synced rate from its second sample on
        chorus.h.render(44100);

        const float expected = bpm == 120.0 ? 0.0f : 0.5f;
        // A phase that ends a hair below 1 after whole cycles maps to a small negative value, so
        // it still compares to 0.
        auto cyclePos = [](float phase) { return phase > 0.99f ? phase - 1.0f : phase; };
        EXPECT_NEAR(cyclePos(flanger.fx->lfos[globalLane].phase), expected, 2e-3f) << bpm;
        EXPECT_NEAR(cyclePos(phaser.fx->lfos[globalLane].phase), expected, 2e-3f) << bpm;
        EXPECT_NEAR(cyclePos(chorus.fx->lfos[globalLane][0].phase), expected, 2e-3f) << bpm;
        // The quarter-note rate in Hz is bpm / 60: 2 Hz at 120 BPM, 1.5 Hz at 90 BPM.
        EXPECT_FLOAT_EQ(flanger.fx->lfos[globalLane].rate, static_cast<float>(bpm / 60.0));
    }
}

TEST(Chorus, VoicesSetHowManyTapsAreHeard)
{
    struct Case
    {
        float voices;
        size_t taps;
    };
    // Voices 2.9 gives 2 taps, so the fraction is dropped; each heard tap carries an equal 1/taps
    // share of the impulse.
    for (const Case c : {Case{1.0f, 1}, Case{2.9f, 2}, Case{4.0f, 4}})
    {
        EffectRig<Chorus> rig;
        rig.fx->polyphonyMode.store(Mono);
        rig.fx->rate.setValue(0.01f); // the taps stay near their start phases: four distinct delays
        rig.fx->depth.setValue(1.0f);
        rig.fx->mix.setValue(1.0f);
        rig.fx->voices.setValue(c.voices);
        rig.source->generator = impulseAt(2000, globalLane, 0);
        rig.h.render(4000);

        const auto taps = clusterSums(rig.leftOf(globalLane), 2000);
        ASSERT_EQ(taps.size(), c.taps) << "voices " << c.voices;
        for (float t : taps)
            EXPECT_NEAR(t, 1.0f / static_cast<float>(c.taps), 1e-3f) << "voices " << c.voices;
    }
}

TEST(Chorus, DepthZeroDelaysEveryTapByTheCentreTime)
{
    EffectRig<Chorus> rig;
    rig.fx->depth.setValue(0.0f);
    rig.fx->mix.setValue(1.0f);
    rig.fx->voices.setValue(4.0f);
    rig.source->generator = impulseAt(100, 5, 1);
    rig.h.render(1500);

    // 0.0275 s is 1212.75 sample periods: the impulse 1211.75 samples later, in its own lane only.
    EXPECT_NEAR(rig.probe->right(1311, 5), 0.25f, 1e-3f);
    EXPECT_NEAR(rig.probe->right(1312, 5), 0.75f, 1e-3f);
    // At mix 1 the chorus drops the dry signal, so even sample 100 of lane 5 must read zero. The
    // four taps share one delay and carry 1/4 each, so together they rebuild the 0.25/0.75 split.
    for (size_t i = 0; i < 1500; ++i)
    {
        for (int v = 0; v < numLanes; ++v)
        {
            if (v != 5 || (i != 1311 && i != 1312))
            {
                ASSERT_NEAR(rig.probe->right(i, v), 0.0f, 1e-6f) << i << " lane " << v;
            }
        }
    }
}

TEST(Chorus, NoteOnRestartsOnlyItsVoiceLaneInPoly)
{
    EffectRig<Chorus> rig;
    rig.fx->retrigger.setValue(1.0f);
    rig.h.render(1000);
    // With retrigger on, note 60 restarts only voice lane 0; lane 1 keeps running from the start
    // of the test.
    rig.h.noteOn(60);
    rig.h.render(64);

    // One sample's phase step at 1 Hz and 44100 Hz, the rate and sample rate these expectations
    // assume.
    const float inc = 1.0f / 44100.0f;
    for (int t = 0; t < Chorus::numTaps; ++t)
    {
        EXPECT_NEAR(rig.fx->lfos[0][t].phase, Chorus::tapStartPhases[t] + 64.0f * inc, 1e-4f) << "tap " << t;
        EXPECT_NEAR(rig.fx->lfos[1][t].phase, Chorus::tapStartPhases[t] + 1064.0f * inc, 1e-4f) << "tap " << t;
    }
    EXPECT_EQ(rig.fx->held.heldCount, 1);
}

namespace
{
// Rebuilds the first-order all-pass coefficient (1 - t) / (1 + t) with t = tan(pi fc / fs),
// casting through float at each step. Example: 1000 Hz at 44100 Hz gives t ≈ 0.07136 and a
// coefficient ≈ 0.8668; a higher corner gives a smaller coefficient.
float coefficientFor(float fc, float sampleRate)
{
    const float nyquist = 0.5f * sampleRate;
    const float angle = static_cast<float>(3.141592653589793 * static_cast<double>(fc / nyquist));
    const double t = static_cast<double>(static_cast<float>(std::tan(static_cast<double>(angle) * 0.5)));
    return static_cast<float>((1.0 - t) / (t + 1.0));
}
} // namespace

TEST(Phaser, SweepSpansTheDepthAroundTheCentreWithinItsLimits)
{
    struct Case
    {
        float frequency, depth, depthInput, frequencyInput, low, high;
    };
    // Depth plus the depth input sets the sweep in octaves each way. At 1000 Hz, depth 0.5 spans
    // 707.1 to 1414.2. At 5000 Hz, 1 + 2 spans 5000 / 8 = 625 up to 40000, held at 0.49 x 44100 =
    // 21609.
    const Case cases[] = {
        {1000.0f, 0.5f, 0.0f, 0.0f, 707.1f, 1414.2f},
        {5000.0f, 1.0f, 2.0f, 0.0f, 625.0f, 21609.0f}, // span 8: the top is held at 0.49 x the rate
        {100.0f, 1.0f, 0.0f, 0.0f, 50.0f, 200.0f},
        {100.0f, 1.0f, 0.0f, -70.0f, 20.0f, 60.0f}, // a 30 Hz centre: the bottom is held at 20 Hz
    };
    for (const auto& c : cases)
    {
        EffectRig<Phaser> rig;
        rig.fx->frequency.setValue(c.frequency);
        rig.fx->depth.setValue(c.depth);
        rig.fx->phaseSpread.setValue(0.0f);
        // A phaser at rest sets no corners: give it something to filter.
        rig.source->generator = [](int64_t, StereoLanes& out) { out[globalLane][0] = 0.25f; };
        auto mod = rig.h.add(std::make_shared<LaneSource>());
        rig.h.connect(*mod, *rig.fx, 2);
        auto freqMod = rig.h.add(std::make_shared<LaneSource>());
        rig.h.connect(*freqMod, *rig.fx, 3);
        mod->generator = [&](int64_t, StereoLanes& out) { out[globalLane][0] = c.depthInput; };
        // Input 2 takes depth modulation and input 3 frequency modulation, both on the global
        // lane.
        freqMod->generator = [&](int64_t, StereoLanes& out) { out[globalLane][0] = c.frequencyInput; };

        float lo = 1.0f, hi = -1.0f;
        // One second is rendered in 64-sample blocks, and only the extreme coefficients seen at
        // block ends are compared.
        for (int i = 0; i < 44100; i += 64)
        {
            rig.h.render(64);
            for (const auto& s : rig.fx->stages[globalLane])
            {
                lo = std::min(lo, s.coefficient);
                hi = std::max(hi, s.coefficient);
                ASSERT_EQ(s.coefficient, rig.fx->stages[globalLane][0].coefficient) << "spread 0 shares one corner";
            }
        }
        // The highest corner gives the lowest coefficient.
        EXPECT_NEAR(lo, coefficientFor(c.high, 44100.0f), 2e-3f) << c.frequency;
        EXPECT_NEAR(hi, coefficientFor(c.low, 44100.0f), 2e-4f) << c.frequency;
    }
}

TEST(Phaser, FullMixWithoutFeedbackIsAnAllPass)
{
    EffectRig<Phaser> rig;
    rig.fx->mix.setValue(1.0f);
    rig.fx->feedback.setValue(0.0f);
    rig.fx->depth.setValue(0.0f);
    rig.source->generator = impulseAt(0, globalLane, 0);
    rig.h.render(8000);

    // A unit impulse through an all-pass keeps its total energy of 1, while a first sample below
    // 0.9 shows that energy was spread in time.
    double energy = 0.0;
    for (float s : rig.leftOf(globalLane))
        energy += static_cast<double>(s) * s;
    EXPECT_NEAR(energy, 1.0, 1e-3);
    EXPECT_LT(std::abs(rig.probe->left(0)), 0.9f) << "the impulse is spread in time, not passed through";
}

TEST(ModulationEffects, MonoRatesHearModulationWrittenOnAVoiceLaneOnly)
{
    // In Mono the global lane reads the sum of all lanes: 0.5 Hz written on voice lane 3 alone adds
    // to the rate as much as on the global lane.
    auto voiceLaneRate = [](auto& rig)
    {
        // Input 1 takes rate modulation: rate 1 plus 0.5 on lane 3 alone should give 1.5 Hz on the
        // global lane.
        rig.fx->polyphonyMode.store(Mono);
        rig.fx->rate.setValue(1.0f);
        auto mod = rig.h.add(std::make_shared<LaneSource>());
        rig.h.connect(*mod, *rig.fx, 1);
        mod->generator = [](int64_t, StereoLanes& out) { out[3][0] = 0.5f; };
        rig.h.render(256);
    };
    EffectRig<Flanger> flanger;
    EffectRig<Phaser> phaser;
    EffectRig<Chorus> chorus;
    voiceLaneRate(flanger);
    voiceLaneRate(phaser);
    voiceLaneRate(chorus);
    EXPECT_FLOAT_EQ(flanger.fx->lfos[globalLane].rate, 1.5f);
    EXPECT_FLOAT_EQ(phaser.fx->lfos[globalLane].rate, 1.5f);
    EXPECT_FLOAT_EQ(chorus.fx->lfos[globalLane][0].rate, 1.5f);
}

/*
 * Tests EQ5, a five-band equaliser (high-pass, low shelf, peak, high shelf, low-pass) with an
 * output gain, placed in a FilterRig between an input source and a probe. The rig measures gain at
 * a frequency in a lane and drives modulation inputs. Tests cover defaults and band responses,
 * which input reaches which band, clamping, and silence at very low gain. They also cover Mono and
 * Legato lane folding, lanes resting after their tail, and saved-state round trips.
 */
#include "modules/EQ5.h"
#include "SignalSource.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
struct EqRig : FilterRig
{
    // Each rig holds a fresh EQ5, so every case starts from the defaults.
    EqRig() { eq = place(std::make_shared<EQ5>()); }
    std::shared_ptr<EQ5> eq;
};
} // namespace

TEST(EQ5, DefaultsAndBandResponses)
{
    struct Case
    {
        const char* what;
        std::function<void(EQ5&)> set;
        double frequency, expected, tolerance;
    };
    // A second-order pass band has gain equal to Q at its cutoff, here 0.8. +12 dB is 10^(12/20) ≈
    // 3.98, -12 dB ≈ 0.251, and -6 dB ≈ 0.501.
    const Case cases[] = {
        {"default at 1 kHz", [](EQ5&) {}, 1000, 1.0, 0.01},
        {"low-pass band Q 0.8 at its 20 kHz cutoff", [](EQ5&) {}, 20000, 0.8, 0.02},
        {"high-pass band Q 0.8 at its 20 Hz cutoff", [](EQ5&) {}, 20, 0.8, 0.02},
        {"middle band at 0 dB is flat whatever its Q", [](EQ5& e) { e.qPeak.setValue(4.0f); }, 600, 1.0, 0.01},
        {"Peak Gain +12 dB boosts the centre",
         [](EQ5& e)
         {
             e.gainPeak.setValue(12.0f);
             e.qPeak.setValue(1.0f);
         },
         600, 3.98, 0.08},
        {"Peak Gain -12 dB cuts the centre",
         [](EQ5& e)
         {
             e.gainPeak.setValue(-12.0f);
             e.qPeak.setValue(2.0f);
         },
         600, 0.251, 0.01},
        {"Peak Gain +12 dB, far from the centre",
         [](EQ5& e)
         {
             e.gainPeak.setValue(12.0f);
             e.qPeak.setValue(2.0f);
         },
         8000, 1.0, 0.06},
        {"low shelf +12 dB",
         [](EQ5& e)
         {
             e.gainLS.setValue(12.0f);
             e.cutoffLS.setValue(1000.0f);
             e.qLS.setValue(0.707f);
         },
         100, 3.98, 0.06},
        {"high shelf +12 dB",
         [](EQ5& e)
         {
             e.gainHS.setValue(12.0f);
             e.cutoffHS.setValue(1000.0f);
             e.qHS.setValue(0.707f);
         },
         12000, 3.98, 0.06},
        {"output gain -6 dB", [](EQ5& e) { e.outputGain.setValue(-6.0f); }, 1000, 0.501, 0.01},
    };
    for (const auto& c : cases)
    {
        EqRig rig;
        c.set(*rig.eq);
        // Measured in lane 6, with a new rig for each case so that no setting carries over.
        EXPECT_NEAR(rig.gainAt(c.frequency, 6), c.expected, c.tolerance) << c.what;
    }
}

// Each band's cutoff input is 2 + b, its Q input 7 + b, its gain input 11 + b. (A lane is retuned
// while it is computed, so Main feeds every lane.)
TEST(EQ5, InputsReachTheirBands)
{
    // The band defaults in order. -1 on a cutoff input halves it, and +1 on a Q input doubles it.
    const float cutoffs[] = {20, 120, 600, 7000, 20000};
    const float qs[] = {0.8f, 1, 0.5f, 1, 0.8f};
    for (int b = 0; b < EQ5::numBands; ++b)
    {
        EqRig rig;
        rig.input->constant(0.1f);
        rig.modulate(*rig.eq, static_cast<size_t>(EQ5::cutoffInput + b), -1.0f);
        rig.modulate(*rig.eq, static_cast<size_t>(EQ5::qInput + b), 1.0f);
        // Gain is driven only on bands 1 to 3, the shelves and the peak; every band expects 0 dB
        // otherwise.
        if (b >= 1 && b <= 3)
            rig.modulate(*rig.eq, static_cast<size_t>(EQ5::gainInput + b), 5.0f);
        rig.harness.render(2);
        // Lane 0 and the global lane must both carry the change, and every other band must keep
        // its default.
        for (int v : {0, globalLane})
            for (int other = 0; other < EQ5::numBands; ++other)
            {
                const auto& band = rig.eq->bands[v][other];
                const bool hit = other == b;
                EXPECT_FLOAT_EQ(band.cutoff, hit ? cutoffs[other] * 0.5f : cutoffs[other]) << b << " " << other;
                EXPECT_FLOAT_EQ(band.Q, hit ? qs[other] * 2.0f : qs[other]) << b << " " << other;
                EXPECT_EQ(band.gainDb, hit && b >= 1 && b <= 3 ? 5.0f : 0.0f) << b << " " << other;
            }
    }
}

// The "Peak Gain" input adds to the middle band's gain in dB and is heard at its centre.
TEST(EQ5, PeakGainInputBoostsTheMiddleBand)
{
    EqRig rig;
    rig.eq->qPeak.setValue(1.0f);
    // Input gainInput + 2 reaches the peak band, so -12 here gives the same 0.251 as -12 dB set
    // through the parameter.
    rig.modulate(*rig.eq, static_cast<size_t>(EQ5::gainInput + 2), -12.0f);
    EXPECT_NEAR(rig.gainAt(600, 6), 0.251, 0.01);
}

TEST(EQ5, ClampsAndSilence)
{
    EqRig rig;
    rig.input->constant(0.1f);
    rig.eq->gainLS.setValue(20.0f);
    // Input 12 is the low shelf gain. 20 from the parameter plus 60 reads back as 60.
    rig.modulate(*rig.eq, 12, 60.0f);
    rig.modulate(*rig.eq, 6, 10.0f);  // low-pass cutoff far above half the rate
    rig.modulate(*rig.eq, 2, -20.0f); // high-pass cutoff far below 1 Hz
    rig.harness.render(2);
    EXPECT_EQ(rig.eq->bands[0][1].gainDb, 60.0f);
    // Cutoffs clamp to half of 44100 above and to 1 Hz below.
    EXPECT_EQ(rig.eq->bands[0][4].cutoff, 22050.0f);
    EXPECT_EQ(rig.eq->bands[0][0].cutoff, 1.0f);

    EqRig quiet;
    quiet.eq->outputGain.setValue(-20.0f);
    // With -20 dB of output gain and -80 on the gain input, every sample of a 0.7 input in lane 5
    // must come out as exactly 0.
    quiet.modulate(*quiet.eq, EQ5::gainInputIndex, -80.0f);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(quiet.step(0.7f, 5), 0.0f);
}

TEST(EQ5, MonoWritesOnlyTheGlobalLane)
{
    for (int mode : {Legato, Mono})
    {
        EqRig rig;
        rig.eq->polyphonyMode.store(mode);
        // Input only in lane 2. Once folded, the voice lanes must hold nothing.
        rig.input->constantInLane(2, 0.5f);
        rig.harness.render(4000);
        const size_t last = rig.probe->history.size() - 1;
        for (int v = 0; v < globalLane; ++v)
            EXPECT_EQ(rig.probe->left(last, v), 0.0f);
        // DC is removed by the 20 Hz high-pass band; a sine in all 17 lanes passes as their sum.
        EXPECT_NEAR(rig.probe->left(last, globalLane), 0.0f, 0.01f);
        EXPECT_NEAR(rig.gainAt(1000, globalLane), 17.0, 0.17);
    }
}

// A lane whose tail has settled to zero (here within a second) rests until Main reaches it again; what it gives then is
// what it would have given had it been computed all along (a -0 on every lane keeps the twin's
// lanes computed without changing a sum).
TEST(EQ5, ALaneRestsAfterItsTailAndWakesAsIfComputed)
{
    const auto render = [](bool keptAwake, bool& rested)
    {
        EqRig rig;
        rig.eq->cutoffHP.setValue(100.0f);
        rig.eq->gainPeak.setValue(6.0f);
        if (keptAwake)
        {
            auto keeper = rig.harness.add(std::make_shared<SignalSource>());
            keeper->constant(-0.0f);
            rig.harness.connect(*keeper, *rig.eq, 0);
        }
        rig.input->value = [](long n, int v, int c)
        {
            // Lane 3 gets 300 samples of sine at the start. From sample 50000, lanes 3 and 5 get a
            // second burst, so lane 3 wakes after resting and lane 5 wakes for the first time.
            const bool first = n < 300 && v == 3;
            const bool second = n >= 50000 && n < 50300 && (v == 3 || v == 5);
            return first || second ? std::sin(0.05f * static_cast<float>(n) + static_cast<float>(c)) : 0.0f;
        };
        // By 49990 the first tail has settled, so the unkept rig must report rest just before the
        // second burst.
        rig.harness.render(49990);
        rested = rig.eq->isAtRest();
        rig.harness.render(1000);
        return rig.probe->history;
    };
    bool restedFree = false, restedAwake = false;
    const auto free = render(false, restedFree);
    const auto awake = render(true, restedAwake);
    EXPECT_TRUE(restedFree);
    ASSERT_EQ(free.size(), awake.size());
    for (size_t n = 0; n < free.size(); ++n)
        ASSERT_EQ(std::memcmp(free[n].lanes, awake[n].lanes, sizeof(free[n].lanes)), 0) << "sample " << n;
    // Lane 5 must actually sound after waking; otherwise two identical silent outputs would pass.
    EXPECT_NE(free[50100].lanes[5][0], 0.0f);
}

TEST(EQ5, SavedStateRoundTrip)
{
    EQ5 a;
    const char* keys[] = {"outputGain", "cutoffHP", "cutoffLS", "cutoffPeak", "cutoffHS", "cutoffLP", "qHP",
                          "qLS",        "qPeak",    "qHS",      "qLP",        "gainLS",   "gainPeak", "gainHS"};
    Parameter* parameters[] = {&a.outputGain, &a.cutoffHP, &a.cutoffLS, &a.cutoffPeak, &a.cutoffHS,
                               &a.cutoffLP,   &a.qHP,      &a.qLS,      &a.qPeak,      &a.qHS,
                               &a.qLP,        &a.gainLS,   &a.gainPeak, &a.gainHS};
    // Each parameter is set to a distinct fraction of its range, so a swapped key would show.
    for (int i = 0; i < 14; ++i)
        parameters[i]->setValue(parameters[i]->min +
                                0.37f * static_cast<float>(i + 1) * (parameters[i]->max - parameters[i]->min) / 15.0f);
    const auto tree = a.toValueTree();
    EXPECT_EQ(tree.getProperty("type").toString(), "EQ5");
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(static_cast<float>(static_cast<double>(tree.getProperty(keys[i]))), parameters[i]->getValue())
            << keys[i];

    EQ5 b;
    b.fromValueTree(tree);
    EXPECT_TRUE(b.toValueTree().isEquivalentTo(tree));

    // A missing key falls back to 0 dB instead of keeping the value loaded before.
    auto edited = tree.createCopy();
    edited.removeProperty("gainHS", nullptr);
    b.fromValueTree(edited);
    EXPECT_EQ(b.gainHS.getValue(), 0.0f);
}

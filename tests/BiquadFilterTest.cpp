/*
 * Checks BiquadFilter against JUCE's cookbook filters for all eight modes. It also tests gains
 * that hold for any setting, the cascading of sections by order, the clamps on Q and gain, how
 * non-finite input and modulation are handled, stability under audio-rate modulation, and the
 * ValueTree round trip. Each case builds a BiquadRig from mode, cutoff, q, gain and order
 * arguments, then compares the gains or probed lane samples it reads back.
 */
#include "modules/BiquadFilter.h"
#include "SignalSource.h"
#include "modules/ModuleRandom.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>
#include <limits>

namespace
{
using BiquadRig = CoefficientFilterRig<BiquadFilter>;

// JUCE's cookbook filters as the reference magnitude.
double referenceMagnitude(int mode, float fc, float q, float gainDb, double frequency, double rate)
{
    using C = juce::dsp::IIR::Coefficients<float>;
    // JUCE's peak and shelf makers take a linear gain factor, not decibels. For example, -7 dB
    // gives about 0.447.
    const float factor = juce::Decibels::decibelsToGain(gainDb);
    C::Ptr c;
    switch (mode)
    {
    case biquadLowPass:
        c = C::makeLowPass(rate, fc, q);
        break;
    case biquadHighPass:
        c = C::makeHighPass(rate, fc, q);
        break;
    case biquadBandPass:
        c = C::makeBandPass(rate, fc, q);
        break;
    case biquadNotch:
        c = C::makeNotch(rate, fc, q);
        break;
    case biquadPeak:
        c = C::makePeakFilter(rate, fc, q, factor);
        break;
    case biquadLowShelf:
        c = C::makeLowShelf(rate, fc, q, factor);
        break;
    case biquadHighShelf:
        c = C::makeHighShelf(rate, fc, q, factor);
        break;
    default:
        // Any mode value not matched above falls to the all-pass reference.
        c = C::makeAllPass(rate, fc, q);
        break;
    }
    // Linear magnitude at the same sample rate, comparable with the rig's measured gain.
    return c->getMagnitudeForFrequency(frequency, rate);
}
} // namespace

TEST(BiquadFilter, EveryModeMatchesTheCookbook)
{
    // Modes 0 to 7 are each checked at frequencies below, around and above the 1 kHz cutoff.
    for (int mode = 0; mode < 8; ++mode)
        for (double frequency : {60.0, 700.0, 1000.0, 1500.0, 9000.0})
        {
            // The notch gets its own Q, and the low shelf boosts while the other gain modes cut,
            // so both signs of gain are covered.
            const float q = mode == biquadNotch ? 2.0f : 0.9f;
            const float gainDb = mode == biquadLowShelf ? 9.0f : -7.0f;
            BiquadRig rig(static_cast<float>(mode), 1000.0f, q, gainDb);
            const double expected = referenceMagnitude(mode, 1000.0f, q, gainDb, frequency, 44100.0);
            // The tolerance is 0.01 absolute plus 1% relative. For an expected 0.5 that allows
            // ±0.015.
            EXPECT_NEAR(rig.gainAt(frequency, 2), expected, 0.01 + 0.01 * expected)
                << "mode " << mode << " at " << frequency;
        }
}

TEST(BiquadFilter, GainsThatHoldForAnySetting)
{
    for (float q : {0.3f, 1.0f, 8.0f})
    {
        BiquadRig bandPass(biquadBandPass, 2500, q);
        EXPECT_NEAR(bandPass.gainAt(2500, 0), 1.0, 0.01) << q; // constant 0 dB peak
        for (double f : {40.0, 2500.0, 15000.0})
        {
            // An all-pass keeps unit magnitude at every frequency and every Q.
            BiquadRig allPass(biquadAllPass, 2500, q);
            EXPECT_NEAR(allPass.gainAt(f, 0), 1.0, 0.005) << q << " at " << f;
        }
    }
    for (float mode : {biquadPeak, biquadLowShelf, biquadHighShelf})
    {
        // At 0 dB the peak and both shelves must be flat at their own cutoff.
        BiquadRig flat(mode, 1000, 2, 0);
        EXPECT_NEAR(flat.gainAt(1000, 0), 1.0, 0.002) << mode;
    }
}

TEST(BiquadFilter, SectionsAndClamps)
{
    // Three identical sections: the single section's gain cubed.
    BiquadRig one(biquadLowPass, 1000, 4);
    // Order 3.5 is expected to give three sections. If one section has gain 4 at 1 kHz, three must
    // give 64 ± 0.64.
    BiquadRig three(biquadLowPass, 1000, 4, 0, 3.5f);
    const double g = one.gainAt(1000, 1);
    EXPECT_NEAR(three.gainAt(1000, 1), g * g * g, 0.01 * g * g * g);

    // q 20 is processed as 10.
    BiquadRig q20(biquadBandPass, 1000, 20), q10(biquadBandPass, 1000, 10);
    // The two must agree to 1e-6, which only holds if Q is clamped at 10.
    EXPECT_NEAR(q20.gainAt(1100, 1), q10.gainAt(1100, 1), 1e-6);

    // A "Gain" input of +40 with gain 19 is clamped to 48 dB.
    BiquadRig peak(biquadPeak, 1000, 1, 19);
    // Input 3 adds 40 to the gain of 19, making 59 dB. The clamp must bring this to 48 dB.
    peak.modulate(*peak.filter, 3, 40.0f);
    EXPECT_NEAR(toDb(peak.gainAt(1000, 1)), 48.0, 0.1);
}

TEST(BiquadFilter, NonFiniteValuesNeverReachTheState)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // A bad sample inserted into lane 3 left gives 0 for that sample; afterwards lane 3 carries
    // on exactly as lane 4, which got the same signal without the insertion, one sample behind.
    for (float value : {nan, inf, -inf})
    {
        // Order 2 here.
        BiquadRig rig(biquadLowPass, 3000, 2, 0, 2);
        const long bad = 100;
        auto signal = [](long t) { return std::sin(0.05f * static_cast<float>(t)); };
        rig.input->value = [&](long t, int v, int c)
        {
            // Only lane 3's left channel departs from the shared sine. From sample `bad` onward it
            // is fed the sine delayed by one sample.
            if (v != 3 || c != 0 || t < bad)
                return signal(t);
            return t == bad ? value : signal(t - 1);
        };
        rig.harness.render(200);
        // The non-finite sample itself must come out as exactly 0.
        EXPECT_EQ(rig.probe->left(bad, 3), 0.0f) << value;
        // Lane 3 at t and lane 4 at t - 1 see the same input. Exact equality therefore means the
        // bad sample left lane 3's state as it was before it arrived.
        for (size_t t = bad + 1; t < 200; ++t)
            ASSERT_EQ(rig.probe->left(t, 3), rig.probe->left(t - 1, 4)) << value << " at " << t;
        // The right channels got identical input in both lanes, so they must still match at the
        // end.
        EXPECT_EQ(rig.probe->right(199, 3), rig.probe->right(199, 4));
    }

    // A NaN on "Cutoff" leaves the cutoff at the Parameter.
    BiquadRig modulated(biquadLowPass, 1000, 3), plain(biquadLowPass, 1000, 3);
    modulated.modulate(*modulated.filter, 1, nan);
    // Input 1 is the cutoff. Its NaN must give the same response as the unmodulated rig.
    EXPECT_NEAR(modulated.gainAt(1000, 0), plain.gainAt(1000, 0), 1e-9);
}

// Cutoff and Q modulated by full-scale noise, every sample: the sections must stay stable (a
// direct-form section grows without bound here).
TEST(BiquadFilter, AudioRateModulationStaysBounded)
{
    for (float mode : {biquadLowPass, biquadHighPass, biquadPeak, biquadHighShelf})
    {
        // A high cutoff, Q 10 and +19 dB gain put the sections near their most sensitive settings.
        BiquadRig rig(mode, 8000, 10, 19);
        auto random = std::make_shared<ModuleRandom>(99u);
        // The shared, seeded generator makes the run repeatable. The input is kept small at ±0.1.
        rig.input->value = [random](long, int, int) { return 0.1f * random->nextBipolar(); };
        for (size_t index : {size_t{1}, size_t{2}})
        {
            auto noise = rig.harness.add(std::make_shared<SignalSource>());
            noise->value = [random, index](long, int, int)
            { return (index == 1 ? 2.0f : 5.0f) * random->nextBipolar(); };
            rig.harness.connect(*noise, *rig.filter, index);
        }
        rig.harness.render(44100);
        float peak = 0.0f;
        for (const auto& frame : rig.probe->history)
            peak = std::max(peak, std::fabs(frame.lanes[0][0]));
        // With ±0.1 input, a peak under 50 shows the output stayed bounded over one second of
        // samples.
        EXPECT_LT(peak, 50.0f) << "mode " << mode;
    }
}

TEST(BiquadFilter, SavedStateRoundTrip)
{
    BiquadFilter a;
    a.mode.setValue(6.0f);
    a.cutoff.setValue(432.0f);
    a.q.setValue(15.0f);
    a.gain.setValue(-3.5f);
    a.order.setValue(2.0f);
    a.polyphonyMode.store(Legato);
    const auto tree = a.toValueTree();
    EXPECT_EQ(tree.getProperty("type").toString(), "BiquadFilter");
    for (auto key : {"mode", "cutoff", "Q", "gain", "order"})
        EXPECT_TRUE(tree.hasProperty(key)) << key;
    // The Q parameter is stored under the key "Q", not "q".
    EXPECT_EQ(static_cast<double>(tree.getProperty("Q")), 15.0);

    BiquadFilter b;
    b.fromValueTree(tree);
    // Loading the tree must restore every property, so saving again gives an equivalent tree.
    EXPECT_TRUE(b.toValueTree().isEquivalentTo(tree));
    EXPECT_EQ(b.q.getValue(), 15.0f);
}

/*
 * Checks StateVariableFilter through a CoefficientFilterRig that builds it from mode, cutoff, Q,
 * gain in decibels and order, then measures its gain at a chosen frequency. The cases cover each
 * mode's response, the cutoff, quality and gain inputs, controller 74, how lanes are filtered in
 * each polyphony mode, bypass, clearing on a mode change, and the saved state with its clamps and
 * defaults.
 */
#include "modules/StateVariableFilter.h"
#include "SignalSource.h"

#include <gtest/gtest.h>

using SvfRig = CoefficientFilterRig<StateVariableFilter>;

TEST(StateVariableFilter, ResponsesAtAndAroundCutoff)
{
    struct Case
    {
        float mode, cutoff, q, gain, order;
        double frequency, expected, tolerance;
    };
    // Low- and high-pass reach Q at the cutoff and the peak mode 2Q; 12 dB is 10^(12/20) ≈ 3.98
    // and -12 dB 0.251, which shelves reach on their own side while staying at 1 on the other;
    // order n chains n stages, so 2^4 = 16 at the cutoff and 0.0101² for two high-pass stages a
    // decade down.
    const Case cases[] = {
        {svfmLowPass, 1000, 2, 0, 1, 1000, 2.0, 0.03}, // gain Q at the cutoff
        {svfmLowPass, 1000, 2, 0, 1, 50, 1.0, 0.01},
        {svfmHighPass, 1000, 2, 0, 1, 1000, 2.0, 0.03},
        {svfmHighPass, 1000, 0.707f, 0, 1, 100, 0.0101, 0.002},
        {svfmBandPass, 1000, 3, 0, 1, 1000, 3.0, 0.05}, // unnormalised band-pass
        {svfmNotch, 1000, 1, 0, 1, 1000, 0.0, 0.01},
        {svfmNotch, 1000, 1, 0, 1, 100, 1.0, 0.02},
        {svfmPeak, 1000, 2, 0, 1, 1000, 4.0, 0.06}, // 2Q at the centre
        {svfmBell, 1000, 1, 12, 1, 1000, 3.98, 0.05},
        {svfmBell, 1000, 1, -12, 1, 1000, 0.251, 0.005},
        {svfmLowShelf, 1000, 0.707f, 12, 1, 30, 3.98, 0.04},
        {svfmLowShelf, 1000, 0.707f, 12, 1, 15000, 1.0, 0.02},
        {svfmHighShelf, 1000, 0.707f, 12, 1, 15000, 3.98, 0.05},
        {svfmHighShelf, 1000, 0.707f, 12, 1, 30, 1.0, 0.01},
        {svfmBell, 1000, 1, 0, 1, 3000, 1.0, 0.002}, // A = 1 passes unchanged
        {svfmLowShelf, 1000, 1, 0, 1, 3000, 1.0, 0.002},
        {svfmHighShelf, 1000, 1, 0, 1, 3000, 1.0, 0.002},
        {svfmLowPass, 1000, 2, 0, 4, 1000, 16.0, 0.3}, // four identical stages
        {svfmHighPass, 1000, 0.707f, 0, 2, 100, 0.0101 * 0.0101, 0.00003},
        {svfmLowPass, 1000, 2, 0, 1.99f, 1000, 2.0, 0.03}, // the integer part counts
    };
    for (const auto& c : cases)
    {
        SvfRig rig(c.mode, c.cutoff, c.q, c.gain, c.order);
        EXPECT_NEAR(rig.gainAt(c.frequency, 3), c.expected, c.tolerance)
            << "mode " << c.mode << " order " << c.order << " at " << c.frequency << " Hz";
    }
}

TEST(StateVariableFilter, ModulationInputs)
{
    struct Case
    {
        size_t input;
        float value;
        float q;
        double frequency, expected;
    };
    // Input 1 moves the cutoff in octaves, so +1 puts the peak of height Q at 2 kHz; input 2 adds
    // to Q, 2 + 1 = 3, and 1 - 2 = -1 is held at 0.05, which then is the gain at the cutoff.
    const Case cases[] = {
        {1, 1.0f, 2.0f, 2000, 2.0}, // +1 octave: the resonance peak moves to 2 kHz
        {1, -1.0f, 2.0f, 500, 2.0},
        {2, 1.0f, 2.0f, 1000, 3.0},   // "Quality" adds to q
        {2, -2.0f, 1.0f, 1000, 0.05}, // ... clamped at 0.05
    };
    for (const auto& c : cases)
    {
        SvfRig rig(svfmLowPass, 1000, c.q);
        rig.modulate(*rig.filter, c.input, c.value);
        EXPECT_NEAR(rig.gainAt(c.frequency, 5), c.expected, c.expected * 0.02)
            << "input " << c.input << " = " << c.value;
    }

    SvfRig bell(svfmBell, 1000, 1, 0);
    // Input 3 adds decibels to the gain: 0 + 12 gives the 3.98 of a 12 dB bell.
    bell.modulate(*bell.filter, 3, 12.0f);
    EXPECT_NEAR(bell.gainAt(1000, 2), 3.98, 0.05);

    // Far out of range, the cutoff holds at half the rate (and at 1 Hz below).
    SvfRig high(svfmLowPass, 10000, 1);
    // With the cutoff held at half the rate the low-pass lets 15 kHz through at about 1; likewise
    // the high-pass held at 1 Hz passes 50 Hz.
    high.modulate(*high.filter, 1, 50.0f);
    EXPECT_NEAR(high.gainAt(15000, 0), 1.0, 0.05);
    SvfRig low(svfmHighPass, 100, 1);
    low.modulate(*low.filter, 1, -50.0f);
    EXPECT_NEAR(low.gainAt(50, 0), 1.0, 0.01);
}

TEST(StateVariableFilter, ControllerSeventyFourRaisesCutoffTwoOctaves)
{
    SvfRig rig(svfmLowPass, 1000, 2);
    // Controller 74 at its top value 127 lifts the 1000 Hz cutoff two octaves, so the Q = 2 peak
    // is found at 4000 Hz.
    rig.harness.controller(74, 127);
    rig.harness.render(4410);
    EXPECT_NEAR(rig.gainAt(4000, 0), 2.0, 0.05);
}

TEST(StateVariableFilter, LanesByPolyphonyMode)
{
    for (int mode : {Poly, Legato, Mono})
    {
        SvfRig rig(svfmLowPass, 10000, 1);
        rig.filter->polyphonyMode.store(mode);
        // Lane v carries 0.1 × (v + 1), negated on the right; the 10 kHz low-pass passes this DC
        // unchanged, and 153 is 1 + 2 + … + 17, the sum over lanes 0 to 16.
        rig.input->value = [](long, int v, int c)
        { return 0.1f * static_cast<float>(v + 1) * (c == 0 ? 1.0f : -1.0f); };
        rig.harness.render(2000);
        const size_t last = rig.probe->history.size() - 1;
        for (int v = 0; v < numLanes; ++v)
        {
            // Poly filters each lane by itself (DC passes); Legato and Mono sum into lane 16 only.
            const float expected =
                mode == Poly ? 0.1f * static_cast<float>(v + 1) : (v == globalLane ? 0.1f * 153.0f : 0.0f);
            EXPECT_NEAR(rig.probe->left(last, v), expected, 1e-3f) << "mode " << mode << " lane " << v;
            EXPECT_NEAR(rig.probe->right(last, v), -expected, 1e-3f) << "mode " << mode << " lane " << v;
        }
    }
}

TEST(StateVariableFilter, BypassPassesThroughAndKeepsState)
{
    SvfRig rig(svfmLowPass, 200, 1);
    for (int i = 0; i < 20; ++i)
        rig.step(1.0f, 4);
    const float before = rig.step(1.0f, 4);

    // While bypassed the output is the input exactly and the state is neither updated nor cleared,
    // so after bypass the output goes on rising toward 1 from where it stood.
    rig.filter->bypass.setValue(1.0f);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(rig.step(0.3f, 4), 0.3f);

    rig.filter->bypass.setValue(0.0f);
    // It carries on from where it stopped, not from silence.
    EXPECT_GT(rig.step(1.0f, 4), before);
}

TEST(StateVariableFilter, ModeChangeClearsStates)
{
    SvfRig rig(svfmLowPass, 100, 1);
    for (int i = 0; i < 44100; ++i)
        rig.step(1.0f, 7);
    ASSERT_NEAR(rig.step(1.0f, 7), 1.0f, 1e-3f);

    // 0.5 selects the same mode as before yet counts as a change, so the states clear and the
    // output restarts near 0.
    rig.filter->mode.setValue(0.5f); // still Low Pass, but a change
    EXPECT_LT(rig.step(1.0f, 7), 0.01f);
}

TEST(StateVariableFilter, SavedStateRoundTrip)
{
    StateVariableFilter a;
    a.mode.setValue(5.0f);
    a.cutoff.setValue(1234.5f);
    a.q.setValue(3.25f);
    a.gain.setValue(-7.5f);
    a.order.setValue(3.0f);
    a.polyphonyMode.store(Mono);
    const auto tree = a.toValueTree();
    EXPECT_EQ(tree.getProperty("type").toString(), "StateVariableFilter");
    for (auto key : {"mode", "cutoff", "Q", "gain", "order"})
        EXPECT_TRUE(tree.hasProperty(key)) << key;

    StateVariableFilter b;
    b.fromValueTree(tree);
    EXPECT_TRUE(b.toValueTree().isEquivalentTo(tree));

    auto edited = tree.createCopy();
    // Q 30 reads back as its limit 20 and gain 20 as its limit 19; a missing "order" resets to 1
    // instead of keeping c's earlier 4.
    edited.setProperty("Q", 30.0, nullptr);
    edited.setProperty("gain", 20.0, nullptr);
    edited.removeProperty("order", nullptr);
    StateVariableFilter c;
    c.order.setValue(4.0f);
    c.fromValueTree(edited);
    EXPECT_EQ(c.q.getValue(), 20.0f);
    EXPECT_EQ(c.gain.getValue(), 19.0f);
    EXPECT_EQ(c.order.getValue(), 1.0f);
}

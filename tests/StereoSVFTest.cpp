/*
 * Checks the stereo state-variable filter by measuring how much a sine is scaled at chosen
 * frequencies in each mode, and by probing its clamps, channel separation, denormal flushing,
 * recovery from non-finite input and stability under a full cutoff sweep. Filters are built by
 * makeFilter, which sets the rate, mode and gain before update() and the setters. gainOf runs a
 * copy of a filter, so the caller's filter keeps its state. Expected gains follow from the
 * parameters: 12 dB is 10^(12/20) ≈ 3.98 and -12 dB is ≈ 0.251.
 */
#include "modules/StereoSVF.h"
#include "FilterResponse.h"
#include "modules/ModuleRandom.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{
// The sample rate has to be set before setCutoff, because the cutoff is clamped to half the sample
// rate (see the sweep test, where the cutoff ends at rate * 0.5).
StereoSVF makeFilter(int32_t mode, float cutoff, float q, float gainDb = 0.0f, float rate = 44100.0f)
{
    StereoSVF f;
    f.sampleRate = rate;
    f.mode = mode;
    f.gainDb = gainDb;
    f.update();
    f.setCutoff(cutoff);
    f.setQ(q);
    return f;
}

// The filter is passed by value, so each measurement starts from the state the filter had when it
// was passed in. Both channels get the same sample and only the left output is measured.
double gainOf(StereoSVF f, double frequency)
{
    return measureGain([&f](float x) { return f.process({x, x}).left; }, frequency, f.sampleRate);
}
} // namespace

// Checks the default settings: band pass at 1 kHz with a Q of 0.707. At the cutoff the band-pass
// gain equals Q, and at 100 Hz it has fallen below 0.1.
TEST(StereoSVF, NewFilterIsBandPassAt1kWithGainQ)
{
    StereoSVF f;
    EXPECT_EQ(f.mode, svfBandPass);
    EXPECT_NEAR(gainOf(f, 1000.0), 0.707, 0.005);
    EXPECT_LT(gainOf(f, 100.0), 0.1);
}

TEST(StereoSVF, ResponsesMatchTheirModes)
{
    struct Case
    {
        int32_t mode;
        float cutoff, q, gainDb;
        double frequency, expected, tolerance;
    };
    // Each row gives a mode, cutoff, Q and gain in dB, then the probe frequency, the expected gain
    // and the tolerance. Band pass at Q 5 peaks at 5.0. Peak at Q 2 reaches 4.0, which is twice Q.
    // The low shelf at its cutoff gives about 2.0, roughly half of the 12 dB in linear terms. Bell
    // at 0 dB stays flat.
    const Case cases[] = {
        {svfLowPass, 1000, 0.707f, 0, 1000, 0.707, 0.005},
        {svfLowPass, 1000, 0.707f, 0, 50, 1.0, 0.005},
        {svfLowPass, 1000, 0.707f, 0, 10000, 0.0068, 0.0005}, // bilinear-warped second order
        {svfHighPass, 1000, 0.707f, 0, 1000, 0.707, 0.005},
        {svfHighPass, 1000, 0.707f, 0, 15000, 1.0, 0.01},
        {svfHighPass, 1000, 0.707f, 0, 100, 0.01, 0.002},
        {svfBandPass, 2000, 5.0f, 0, 2000, 5.0, 0.05},
        {svfHighShelf, 1000, 0.707f, 12, 20, 1.0, 0.01},
        {svfHighShelf, 1000, 0.707f, 12, 20000, 3.98, 0.03},
        {svfHighShelf, 1000, 0.707f, 12, 1000, 3.59, 0.04},
        {svfHighShelf, 1000, 0.707f, 12, 500, 2.0, 0.15},
        {svfLowShelf, 1000, 0.707f, 12, 20, 3.98, 0.03},
        {svfLowShelf, 1000, 0.707f, 12, 1000, 2.0, 0.05},
        {svfLowShelf, 1000, 0.707f, 12, 20000, 1.0, 0.01},
        {svfLowShelf, 1000, 0.707f, -12, 20, 0.251, 0.005},
        {svfPeak, 1000, 0.5f, 0, 200, 1.0, 0.005},
        {svfPeak, 1000, 0.5f, 0, 7000, 1.0, 0.005},
        {svfPeak, 1000, 2.0f, 0, 1000, 4.0, 0.05},
        {svfPeak, 1000, 2.0f, 0, 50, 1.0, 0.02},
        {svfBell, 1000, 2.0f, 0, 1000, 1.0, 0.005},
        {svfBell, 1000, 2.0f, 12, 1000, 3.98, 0.05},
        {svfBell, 1000, 2.0f, -12, 1000, 0.251, 0.005},
        {svfBell, 1000, 2.0f, 12, 50, 1.0, 0.02},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(gainOf(makeFilter(c.mode, c.cutoff, c.q, c.gainDb), c.frequency), c.expected, c.tolerance)
            << "mode " << c.mode << " at " << c.frequency << " Hz";
}

// Peak output is compared sample for sample with ASSERT_EQ, so gainDb must have no effect on it at
// all.
TEST(StereoSVF, PeakIgnoresGain)
{
    auto a = makeFilter(svfPeak, 800, 3.0f, 0.0f);
    auto b = makeFilter(svfPeak, 800, 3.0f, 15.0f);
    ModuleRandom random;
    for (int i = 0; i < 2000; ++i)
    {
        const float x = random.nextBipolar();
        ASSERT_EQ(a.process({x, -x}).left, b.process({x, -x}).left);
    }
}

// The default filter runs at 44100 Hz, so the top cutoff is 22050. The cutoff is clamped to the
// range [1, rate/2] and Q to [0.05, 100].
TEST(StereoSVF, SettersClampAndChannelsStaySeparate)
{
    StereoSVF f;
    f.setCutoff(30000.0f);
    EXPECT_EQ(f.cutoff, 22050.0f);
    f.setCutoff(0.5f);
    EXPECT_EQ(f.cutoff, 1.0f);
    f.setQ(0.01f);
    EXPECT_EQ(f.Q, 0.05f);
    f.setQ(500.0f);
    EXPECT_EQ(f.Q, 100.0f);

    // A constant 1 is fed to the left channel only, and the right output must stay exactly zero,
    // not merely small.
    auto g = makeFilter(svfLowPass, 1000, 0.707f);
    for (int i = 0; i < 100; ++i)
    {
        const auto y = g.process({1.0f, 0.0f});
        ASSERT_EQ(y.right, 0.0f);
    }
}

TEST(StereoSVF, UnknownModeKeepsCoefficients)
{
    // Mode 9 is outside the six modes used in the sweep test. For that mode update() must leave
    // every coefficient untouched, even after the cutoff changes.
    auto f = makeFilter(svfHighShelf, 3000, 2.0f, 6.0f);
    const float before[] = {f.a1, f.a2, f.a3, f.m0, f.m1, f.m2};
    f.mode = 9;
    f.cutoff = 100.0f;
    f.update();
    const float after[] = {f.a1, f.a2, f.a3, f.m0, f.m1, f.m2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(before[i], after[i]);
}

TEST(StereoSVF, TinyStatesAreClearedOnlyAsAPair)
{
    auto f = makeFilter(svfLowPass, 1000, 0.707f);
    // Both ic1 states are set to tiny values and are cleared together. The ic2 pair mixes a tiny
    // left value with a zero right value, and that pair is expected to keep its left value.
    f.ic1L = f.ic1R = 5e-21f;
    f.ic2L = 2e-20f;
    f.ic2R = 0.0f;
    f.process({0.0f, 0.0f});
    // The second pair was kept, so its left state still drives the output...
    EXPECT_NE(f.ic2L, 0.0f);
    // ...while the right channel, whose states were all cleared or zero, is silent.
    EXPECT_EQ(f.ic1R, 0.0f);
    EXPECT_EQ(f.ic2R, 0.0f);
}

// The NaN case and the infinity case each go into the left channel only. The output must be finite
// on that sample and on the ten normal samples after it.
TEST(StereoSVF, NonFiniteInputDoesNotStay)
{
    auto f = makeFilter(svfLowShelf, 500, 1.0f, 6.0f);
    for (int i = 0; i < 10; ++i)
        f.process({0.5f, 0.5f});
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        const auto y = f.process({bad, 0.2f});
        EXPECT_TRUE(std::isfinite(y.left) && std::isfinite(y.right));
        for (int i = 0; i < 10; ++i)
        {
            const auto z = f.process({0.5f, 0.5f});
            ASSERT_TRUE(std::isfinite(z.left) && std::isfinite(z.right));
        }
    }
}

// Sweeping the cutoff over the whole range, up to and including half the sample rate, with noise
// in, must neither blow up nor burst, in every mode and at the Q extremes.
TEST(StereoSVF, CutoffSweepStaysStable)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
        for (int32_t mode = 0; mode < 6; ++mode)
            for (float q : {0.05f, 0.707f, 100.0f})
            {
                // Starting at 1 Hz, the cutoff sweeps up to 2^16 = 65536 Hz, which is above half
                // of every tested rate. The clamp therefore engages during the first second, and
                // it holds during the second second, when the request equals the full rate.
                auto f = makeFilter(mode, 1.0f, q, 12.0f, rate);
                // Each mode gets its own seed (7, 38, 69, ...), so every mode sees different noise
                // while the test stays repeatable.
                ModuleRandom random(static_cast<uint32_t>(mode * 31 + 7));
                const int n = static_cast<int>(rate);
                float peak = 0.0f;
                for (int i = 0; i < 2 * n; ++i)
                {
                    // One second rising exponentially to past Nyquist, then held at the top.
                    const float hz =
                        i < n ? std::pow(2.0f, 16.0f * static_cast<float>(i) / static_cast<float>(n)) : rate;
                    f.setCutoff(hz);
                    const auto y = f.process({random.nextBipolar(), random.nextBipolar()});
                    ASSERT_TRUE(std::isfinite(y.left) && std::isfinite(y.right)) << rate << " " << mode << " " << q;
                    peak = std::max({peak, std::fabs(y.left), std::fabs(y.right)});
                }
                EXPECT_EQ(f.cutoff, rate * 0.5f);
                EXPECT_LT(peak, 2000.0f) << rate << " mode " << mode << " q " << q;
            }
}

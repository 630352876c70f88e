#pragma once

#include "engine/Input.h"

#include <cmath>
#include <cstdint>

// Responses of the shared stereo state-variable filter.
enum SVFMode : int32_t
{
    svfLowPass = 0,
    svfBandPass = 1,
    svfHighPass = 2,
    svfLowShelf = 3,
    svfHighShelf = 4,
    svfPeak = 5,
    // A boost or cut of gainDb around the cutoff (0 dB passes unchanged).
    svfBell = 6
};

// One trapezoidal (topology-preserving) state-variable filter for a stereo pair: one set of
// coefficients, separate integrator states per channel. A plain value type: owners keep them in
// fixed arrays, write mode, gainDb or sampleRate directly and then call update().
struct StereoSVF
{
    float sampleRate = 44100.0f;
    float cutoff = 1000.0f;
    float Q = 0.707f;
    float gainDb = 0.0f;
    int32_t mode = svfBandPass;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float m0 = 0.0f, m1 = 0.0f, m2 = 0.0f;
    float ic1L = 0.0f, ic1R = 0.0f;
    float ic2L = 0.0f, ic2R = 0.0f;

    StereoSVF() noexcept { update(); }

    // Recomputes when hz differs from the stored (clamped) cutoff, so an out-of-range request
    // recomputes every time: owners pass values already within range.
    void setCutoff(float hz) noexcept
    {
        if (hz == cutoff)
            return;
        const float hi = sampleRate * 0.5f;
        cutoff = hz > hi ? hi : (hz < 1.0f ? 1.0f : hz);
        update();
    }

    void setQ(float q) noexcept
    {
        if (q == Q)
            return;
        Q = q > 100.0f ? 100.0f : (q < 0.05f ? 0.05f : q);
        update();
    }

    // Recomputes a1..a3 and m0..m2 from sampleRate, cutoff, Q, gainDb and mode; states stay.
    void update() noexcept;

    void clearState() noexcept { ic1L = ic1R = ic2L = ic2R = 0.0f; }

    StereoValue process(StereoValue in) noexcept
    {
        // Tiny decaying states are cleared pairwise, before they turn denormal.
        if (bothTiny(ic1L, ic1R))
            ic1L = ic1R = 0.0f;
        if (bothTiny(ic2L, ic2R))
            ic2L = ic2R = 0.0f;

        const float yL = tick(in.left, ic1L, ic2L);
        const float yR = tick(in.right, ic1R, ic2R);

        // A non-finite input or state must not stay in the filter (one test covers all six).
        if (!std::isfinite(yL + yR + ic1L + ic1R + ic2L + ic2R))
        {
            clearState();
            return {};
        }
        return {yL, yR};
    }

  private:
    // fmax(|a|, |b|) < 1e-20 (a NaN is ignored unless both are), written out so it inlines
    // instead of calling the library's fmax.
    static bool bothTiny(float a, float b) noexcept
    {
        const double x = std::fabs(static_cast<double>(a));
        const double y = std::fabs(static_cast<double>(b));
        const double m = x != x ? y : (y != y ? x : (x > y ? x : y));
        return m < 1e-20;
    }

    float tick(float x, float& ic1, float& ic2) const noexcept
    {
        const float d = x - ic2;
        const float bp = a1 * ic1 + a2 * d;
        const float lp = ic2 + a2 * ic1 + a3 * d;
        ic1 = 2.0f * bp - ic1;
        ic2 = 2.0f * lp - ic2;
        return m0 * x + m1 * bp + m2 * lp;
    }
};

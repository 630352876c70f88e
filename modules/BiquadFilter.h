#pragma once

#include "modules/CoefficientFilter.h"

#include <cstdint>

enum BiquadFilterMode : int32_t
{
    biquadLowPass = 0,
    biquadHighPass = 1,
    biquadBandPass = 2,
    biquadNotch = 3,
    biquadPeak = 4,
    biquadLowShelf = 5,
    biquadHighShelf = 6,
    biquadAllPass = 7
};

// A cookbook section in trapezoidal state-variable form: it has exactly the cookbook biquad's
// response, and unlike a direct form it stays stable when the cutoff or Q is modulated at audio
// rate.
using BiquadSection = SectionCoefficients;

// Audio EQ Cookbook responses (band-pass with 0 dB peak gain; shelves and peak with A =
// 10^(gainDb/40)). Q is clamped to [0.1, 10], gain to ±48 dB, the cutoff to [1, rate/2];
// non-finite arguments fall back to 1000 Hz, Q 1 and 0 dB, and a set that would not be finite
// becomes a pass-through.
BiquadSection cookbookSection(int32_t mode, float fc, float Q, float gainDb, float sampleRate) noexcept;

// "Biquad Filter": one to four identical cookbook sections in series per lane and channel.
class BiquadFilter final : public CoefficientFilter<BiquadFilter>
{
  public:
    BiquadFilter();
    ~BiquadFilter() override;

    BiquadSection sectionFor(float fc, float Q, float gainDb) const noexcept;

  private:
    friend class CoefficientFilter<BiquadFilter>;

    float halfRate() const noexcept { return static_cast<float>(getSampleRate()) * 0.5f; }
    // The settings every lane refreshes to with nothing modulating them.
    SectionSettings settledSettings() const noexcept;
    void stateCleared() noexcept { settledPass.valid = false; }
    // Refreshes the coefficients for a run (see refreshFrames). A lane and channel whose input is
    // not finite keeps its settings for that frame, so a run holding one goes frame by frame.
    bool refreshRun(const SampleRun& run, bool poly, uint32_t groups) noexcept;
    // Refreshes one channel of the global lane from the modulation frames (outside Poly).
    void refreshCoefficients(int c, const float* const* modulation, const SectionSettings& base, float half,
                             uint32_t& open) noexcept;
    // The same for every lane and channel not flagged in `skip` (Poly).
    void refreshAllCoefficients(const float* const* modulation, const float* skip, const SectionSettings& base,
                                float half, uint32_t& open) noexcept;
    // One frame of four lane-channel values through `Sections` sections. A value that is not
    // finite gives 0 and leaves its states as they are.
    template <int Sections> static Lanes4 runSections(Lanes4 x, Lanes4* s1, Lanes4* s2, const Lanes4* k) noexcept;

    // The settings of the last all-lane refresh, `valid` when it ran unmodulated over every lane
    // with no refresh requested (any other refresh of the last values clears it).
    struct SettledPass
    {
        float cutoff = 0.0f;
        float q = 0.0f;
        float gain = 0.0f;
        float half = 0.0f;
        bool valid = false;
    };
    SettledPass settledPass;
};

template <int Sections>
inline Lanes4 BiquadFilter::runSections(Lanes4 x, Lanes4* s1, Lanes4* s2, const Lanes4* k) noexcept
{
    const Lanes4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Lanes4 two = {2.0f, 2.0f, 2.0f, 2.0f};
    // x - x is 0 exactly for finite x.
    const LaneMask4 keep = (x - x) != zero;
    x = keep ? zero : x;
    for (int s = 0; s < Sections; ++s)
    {
        const Lanes4 z1 = s1[s];
        const Lanes4 z2 = s2[s];
        const Lanes4 d = x - z2;
        const Lanes4 bp = k[A1] * z1 + k[A2] * d;
        const Lanes4 lp = z2 + k[A2] * z1 + k[A3] * d;
        const Lanes4 n1 = two * bp - z1;
        const Lanes4 n2 = two * lp - z2;
        const Lanes4 y = k[M0] * x + k[M1] * bp + k[M2] * lp;
        // A non-finite output clears the section, which restarts from silence.
        const Lanes4 t = n1 + n2 + y;
        const LaneMask4 finite = (t - t) == zero;
        s1[s] = keep ? z1 : (finite ? n1 : zero);
        s2[s] = keep ? z2 : (finite ? n2 : zero);
        x = keep ? zero : (finite ? y : zero);
    }
    return x;
}

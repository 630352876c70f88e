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

    void processSample(double time) override;

    BiquadSection sectionFor(float fc, float Q, float gainDb) const noexcept;

  private:
    friend class CoefficientFilter<BiquadFilter>;

    void stateCleared() noexcept { settledPass.valid = false; }
    void refreshCoefficients(int v, int c, float half) noexcept;
    // The same for every lane and channel not flagged in `skip` (Poly).
    void refreshAllCoefficients(const float* skip, float half) noexcept;
    template <int Begin, int End>
    void runSections(float* __restrict x, const float* __restrict skip, int sections) noexcept;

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

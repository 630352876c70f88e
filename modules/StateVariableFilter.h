#pragma once

#include "modules/CoefficientFilter.h"

#include <cstdint>

enum StateVariableFilterMode : int32_t
{
    svfmLowPass = 0,
    svfmHighPass = 1,
    svfmBandPass = 2,
    svfmNotch = 3,
    svfmPeak = 4,
    svfmBell = 5,
    svfmLowShelf = 6,
    svfmHighShelf = 7
};

// "SV Filter": up to four identical trapezoidal state-variable stages in series per lane and
// channel, with eight responses; cutoff modulated in octaves, Q and gain additively.
class StateVariableFilter final : public CoefficientFilter<StateVariableFilter>
{
  public:
    StateVariableFilter();
    ~StateVariableFilter() override;

    SectionCoefficients sectionFor(float fc, float Q, float gainDb) const noexcept;

  private:
    friend class CoefficientFilter<StateVariableFilter>;

    float halfRate() const noexcept { return static_cast<float>(getSampleRate() * 0.5); }
    // The settings every lane refreshes to with nothing modulating them.
    SectionSettings settledSettings() const noexcept;
    // Refreshes the coefficients for a run (see refreshFrames).
    bool refreshRun(const SampleRun& run, bool poly, uint32_t groups) noexcept;
    // Refreshes one channel of the global lane from the modulation frames (outside Poly).
    void refreshCoefficients(int c, const float* const* modulation, const SectionSettings& base, float half,
                             uint32_t& open) noexcept;
    // The same for every lane and channel at once (Poly).
    void refreshAllCoefficients(const float* const* modulation, const SectionSettings& base, float half,
                                uint32_t& open) noexcept;
    // Copies a lane-channel index's coefficients to another.
    void copyCoefficients(int from, int to) noexcept;
    // One frame of four lane-channel values through `Stages` stages.
    template <int Stages> static Lanes4 runSections(Lanes4 x, Lanes4* s1, Lanes4* s2, const Lanes4* k) noexcept;
};

template <int Stages>
inline Lanes4 StateVariableFilter::runSections(Lanes4 x, Lanes4* s1, Lanes4* s2, const Lanes4* k) noexcept
{
    const Lanes4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Lanes4 two = {2.0f, 2.0f, 2.0f, 2.0f};
    const Lanes4 tiny = {1e-20f, 1e-20f, 1e-20f, 1e-20f};
    for (int s = 0; s < Stages; ++s)
    {
        // States below 1e-20 are taken as silence.
        const Lanes4 z1 = magnitudeOf(s1[s]) < tiny ? zero : s1[s];
        const Lanes4 z2 = magnitudeOf(s2[s]) < tiny ? zero : s2[s];
        const Lanes4 d = x - z2;
        const Lanes4 bp = k[A1] * z1 + k[A2] * d;
        const Lanes4 lp = z2 + k[A2] * z1 + k[A3] * d;
        const Lanes4 n1 = two * bp - z1;
        const Lanes4 n2 = two * lp - z2;
        const Lanes4 y = k[M1] * bp + k[M0] * x + k[M2] * lp;
        // A non-finite value never stays: that stage restarts from silence.
        const Lanes4 t = n1 + n2 + y;
        const LaneMask4 finite = (t - t) == zero;
        s1[s] = finite ? n1 : zero;
        s2[s] = finite ? n2 : zero;
        x = finite ? y : zero;
    }
    return x;
}

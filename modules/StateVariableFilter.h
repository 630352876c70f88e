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

    void processSample(double time) override;

    SectionCoefficients sectionFor(float fc, float Q, float gainDb) const noexcept;

  private:
    // Reads the modulated cutoff, Q and gain of one lane and channel and refreshes its
    // coefficients when they changed or the lane is flagged.
    void refreshCoefficients(int v, int c, float half) noexcept;
    // The same for every lane and channel at once (Poly).
    void refreshAllCoefficients(float half) noexcept;
    // Copies every stage's coefficients from one lane-channel index to another.
    void copyCoefficients(int from, int to) noexcept;
    template <int Begin, int End> void runStages(float* __restrict x, int stages) noexcept;
};

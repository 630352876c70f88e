#pragma once

#include "engine/SynthComponent.h"

#include <atomic>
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
class StateVariableFilter : public SynthComponent
{
  public:
    static constexpr int maxStages = 4;

    StateVariableFilter();
    ~StateVariableFilter() override;

    Parameter mode{"svf" + std::to_string(id) + "mode", 0.0f, 7.0f, 0.0f};
    Parameter cutoff{"svf" + std::to_string(id) + "cutoff", 1.0f, 20000.0f, 10000.0f};
    Parameter q{"svf" + std::to_string(id) + "q", 0.1f, 20.0f, 1.0f};
    Parameter gain{"svf" + std::to_string(id) + "gain", -20.0f, 19.0f, 0.0f};
    Parameter order{"svf" + std::to_string(id) + "order", 1.0f, 4.0f, 1.0f};

    void reset() override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
    void handleEvents(double) override {}
    void processSample(double time) override;

    // Writes the coefficients for (fc, Q, gainDb) into every stage of one lane and channel.
    void updateCoefficients(float fc, float Q, float gainDb, int v, int c) noexcept;
    // Zeroes every stage state and takes the raw Parameter values as the last seen ones.
    void clearState() noexcept;

  private:
    static constexpr int numValues = numLanes * 2;

    void initialiseInputs();
    void raiseDirty() noexcept;
    // Reads the modulated cutoff, Q and gain of one lane and channel and refreshes its
    // coefficients when they changed or the lane is flagged.
    void refreshCoefficients(int v, int c, float half) noexcept;
    template <int Begin, int End> void runStages(float* __restrict x, int stages) noexcept;

    // Per stage, lane-major (lane v, channel c at index 2v + c), so stages run across all lanes.
    alignas(64) float a1[maxStages][numValues]{};
    alignas(64) float a2[maxStages][numValues]{};
    alignas(64) float a3[maxStages][numValues]{};
    alignas(64) float m0[maxStages][numValues]{};
    alignas(64) float m1[maxStages][numValues]{};
    alignas(64) float m2[maxStages][numValues]{};
    alignas(64) float ic1[maxStages][numValues]{};
    alignas(64) float ic2[maxStages][numValues]{};
    float lastCutoff[numLanes][2]{};
    float lastQ[numLanes][2]{};
    float lastGain[numLanes][2]{};
    std::atomic<uint8_t> dirty[numLanes]{};
    // Mode and order changes clear the states; the listener asks, the audio thread clears.
    std::atomic<bool> clearRequested{false};
};

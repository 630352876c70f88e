#pragma once

#include "engine/SynthComponent.h"

#include <atomic>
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

// One second-order section in trapezoidal state-variable form: integration coefficients a1..a3
// and the output mix m0..m2 of input, band-pass and low-pass. It has exactly the cookbook
// biquad's response, and unlike a direct form it stays stable when the cutoff or Q is
// modulated at audio rate.
struct BiquadSection
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float m0 = 1.0f, m1 = 0.0f, m2 = 0.0f;
};

// Audio EQ Cookbook responses (band-pass with 0 dB peak gain; shelves and peak with A =
// 10^(gainDb/40)). Q is clamped to [0.1, 10], gain to ±48 dB, the cutoff to [1, rate/2];
// non-finite arguments fall back to 1000 Hz, Q 1 and 0 dB, and a set that would not be finite
// becomes a pass-through.
BiquadSection cookbookSection(int32_t mode, float fc, float Q, float gainDb, float sampleRate) noexcept;

// "Biquad Filter": one to four identical cookbook sections in series per lane and channel.
class BiquadFilter : public SynthComponent
{
  public:
    static constexpr int maxSections = 4;

    BiquadFilter();
    ~BiquadFilter() override;

    Parameter mode{"biquad" + std::to_string(id) + "mode", 0.0f, 7.0f, 0.0f};
    Parameter cutoff{"biquad" + std::to_string(id) + "cutoff", 1.0f, 20000.0f, 10000.0f};
    Parameter q{"biquad" + std::to_string(id) + "q", 0.1f, 20.0f, 1.0f};
    Parameter gain{"biquad" + std::to_string(id) + "gain", -20.0f, 19.0f, 0.0f};
    Parameter order{"biquad" + std::to_string(id) + "order", 1.0f, 4.0f, 1.0f};

    void reset() override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
    void handleEvents(double) override {}
    void processSample(double time) override;

    void updateCoefficients(float fc, float Q, float gainDb, int v, int c) noexcept;
    void clearState() noexcept;

  private:
    static constexpr int numValues = numLanes * 2;

    void initialiseInputs();
    void raiseDirty() noexcept;
    void refreshCoefficients(int v, int c, float half) noexcept;
    // The same for every lane and channel not flagged in `skip` (Poly).
    void refreshAllCoefficients(const float* skip, float half) noexcept;
    template <int Begin, int End>
    void runSections(float* __restrict x, const float* __restrict skip, int sections) noexcept;

    // Per section, lane-major (lane v, channel c at index 2v + c).
    alignas(64) float a1[maxSections][numValues]{};
    alignas(64) float a2[maxSections][numValues]{};
    alignas(64) float a3[maxSections][numValues]{};
    alignas(64) float m0[maxSections][numValues]{};
    alignas(64) float m1[maxSections][numValues]{};
    alignas(64) float m2[maxSections][numValues]{};
    alignas(64) float ic1[maxSections][numValues]{};
    alignas(64) float ic2[maxSections][numValues]{};
    float lastCutoff[numLanes][2]{};
    float lastQ[numLanes][2]{};
    float lastGain[numLanes][2]{};
    std::atomic<uint8_t> dirty[numLanes]{};
    std::atomic<bool> clearRequested{false};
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

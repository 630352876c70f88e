#pragma once

#include "engine/SynthComponent.h"
#include "modules/StereoSVF.h"

// "5-band EQ": high-pass, low shelf, bell, high shelf and low-pass bands in series per lane,
// each with its own modulated cutoff and Q (the middle three with a gain), then an output gain.
class EQ5 : public SynthComponent
{
  public:
    static constexpr int numBands = 5;

    EQ5();
    ~EQ5() override;

    Parameter outputGain{"eq5" + std::to_string(id) + "output_gain", -20.0f, 20.0f, 0.0f};
    Parameter cutoffHP{"eq5" + std::to_string(id) + "cutoff_hp", 20.0f, 20000.0f, 20.0f};
    Parameter cutoffLS{"eq5" + std::to_string(id) + "cutoff_ls", 20.0f, 20000.0f, 120.0f};
    Parameter cutoffPeak{"eq5" + std::to_string(id) + "cutoff_peak", 20.0f, 20000.0f, 600.0f};
    Parameter cutoffHS{"eq5" + std::to_string(id) + "cutoff_hs", 20.0f, 20000.0f, 7000.0f};
    Parameter cutoffLP{"eq5" + std::to_string(id) + "cutoff_lp", 20.0f, 20000.0f, 20000.0f};
    Parameter qHP{"eq5" + std::to_string(id) + "q_hp", 0.1f, 20.0f, 0.8f};
    Parameter qLS{"eq5" + std::to_string(id) + "q_ls", 0.1f, 20.0f, 1.0f};
    Parameter qPeak{"eq5" + std::to_string(id) + "q_peak", 0.1f, 20.0f, 0.5f};
    Parameter qHS{"eq5" + std::to_string(id) + "q_hs", 0.1f, 20.0f, 1.0f};
    Parameter qLP{"eq5" + std::to_string(id) + "q_lp", 0.1f, 20.0f, 0.8f};
    Parameter gainLS{"eq5" + std::to_string(id) + "gain_ls", -20.0f, 20.0f, 0.0f};
    Parameter gainPeak{"eq5" + std::to_string(id) + "gain_peak", -20.0f, 20.0f, 0.0f};
    Parameter gainHS{"eq5" + std::to_string(id) + "gain_hs", -20.0f, 20.0f, 0.0f};

    // Input indices: the cutoff input of band b is cutoffInput + b, its Q input qInput + b and,
    // for the bands with a gain (1 to 3), its gain input gainInput + b.
    static constexpr int gainInputIndex = 1;
    static constexpr int cutoffInput = 2;
    static constexpr int qInput = 7;
    static constexpr int gainInput = 11;

    // Per lane and band: the settings and coefficients (the filter states run in `states`).
    StereoSVF bands[numLanes][numBands];

    void reset() override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
    void handleEvents(double) override {}
    void processSample(double time) override;

  private:
    // The bands' coefficients and states laid out lane by lane, so one pass over the lanes runs a
    // band for all of them.
    struct Coefficients
    {
        alignas(64) float a1[numLanes];
        alignas(64) float a2[numLanes];
        alignas(64) float a3[numLanes];
        alignas(64) float m0[numLanes];
        alignas(64) float m1[numLanes];
        alignas(64) float m2[numLanes];
    };
    struct BandState
    {
        alignas(64) float ic1L[numLanes] = {};
        alignas(64) float ic1R[numLanes] = {};
        alignas(64) float ic2L[numLanes] = {};
        alignas(64) float ic2R[numLanes] = {};
    };

    void initialiseInputs();
    // Reads the modulated cutoff, Q and gain of every band of lanes begin..end-1 and recomputes a
    // band's coefficients when they changed.
    void refreshLanes(int begin, int end, float half) noexcept;
    void takeCoefficients(int v, int b) noexcept;
    template <int Begin, int End> void runBands(float* __restrict left, float* __restrict right) noexcept;

    // The modulated values each band was last checked with, over lanes begin..end-1, and the
    // settings they came from; `quiet` when no modulation input carried a signal then.
    struct BandKeys
    {
        float cutoff[numLanes];
        float q[numLanes];
        float gain[numLanes];
        float cutoffSetting;
        float qSetting;
        float gainSetting;
        float half;
        int begin;
        int end;
        bool valid;
        bool quiet;
    };

    Coefficients coefficients[numBands];
    BandKeys lastKeys[numBands]{};
    BandState states[numBands];
    float outputFactor(int v, float level) noexcept;

    // The last output level and its factor per lane, so the power runs only on a change.
    float lastLevel[numLanes]{};
    float lastFactor[numLanes]{};
};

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
    void processRun(const SampleRun& run) noexcept override;
    // Every filter state is zero: silence in gives silence out.
    bool isAtRest() const noexcept override { return soundingLanes == 0; }

  private:
    // Lanes are computed in fours; the last four hold the global lane and three spare lanes that
    // stay silent.
    static constexpr int lanesPerGroup = 4;
    static constexpr int numGroups = 5;
    static constexpr int paddedLanes = lanesPerGroup * numGroups;

    // The bands' coefficients and states laid out lane by lane, so one vector runs a band for
    // four lanes.
    struct Coefficients
    {
        alignas(16) float a1[paddedLanes] = {};
        alignas(16) float a2[paddedLanes] = {};
        alignas(16) float a3[paddedLanes] = {};
        alignas(16) float m0[paddedLanes] = {};
        alignas(16) float m1[paddedLanes] = {};
        alignas(16) float m2[paddedLanes] = {};
    };
    struct BandState
    {
        alignas(16) float ic1L[paddedLanes] = {};
        alignas(16) float ic1R[paddedLanes] = {};
        alignas(16) float ic2L[paddedLanes] = {};
        alignas(16) float ic2R[paddedLanes] = {};
    };

    void initialiseInputs();
    // Sets a band's cutoff, Q and gain for lane v and recomputes its coefficients when they changed.
    void retune(int v, int b, float cutoff, float q, float gainDb) noexcept;
    void takeCoefficients(int v, int b) noexcept;
    float outputFactor(int v, float level) noexcept;
    // One group's signal over a run, both channels, four lanes a vector.
    struct GroupSignal;
    // Runs one group of lanes through the five bands and the output gain, in place.
    void runGroup(int group, const SampleRun& run, GroupSignal& signal) noexcept;

    Coefficients coefficients[numBands];
    BandState states[numBands];
    // Lanes whose filter state is not all +0: they sound on without input.
    uint32_t soundingLanes = 0;

    // The last output level and its factor per lane, so the power runs only on a change.
    float lastLevel[numLanes]{};
    float lastFactor[numLanes]{};
};

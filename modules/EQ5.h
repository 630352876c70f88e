#pragma once

#include "engine/SynthComponent.h"
#include "modules/StereoSVF.h"

// "5-band EQ": high-pass, low shelf, peak, high shelf and low-pass bands in series per lane,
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

    StereoSVF bands[numLanes][numBands];

    void reset() override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
    void handleEvents(double) override {}
    void processSample(double time) override;

    // One lane's pair through the five bands.
    StereoValue processVoice(StereoValue pair, int v) noexcept;

  private:
    void initialiseInputs();
    float outputFactor(int v, float level) noexcept;

    // The last output level and its factor per lane, so the power runs only on a change.
    float lastLevel[numLanes]{};
    float lastFactor[numLanes]{};
};

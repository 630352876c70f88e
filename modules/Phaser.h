#pragma once

#include "engine/SynthComponent.h"
#include "modules/HeldNotes.h"
#include "modules/ModulatedDelayLine.h"
#include "modules/SineLFO.h"
#include "modules/TempoSync.h"

// Phaser: eight first-order all-pass stages per channel whose corners a sine LFO sweeps around a
// centre frequency, spread in sweep phase, with the last stage fed back into the first.
class Phaser : public SynthComponent
{
  public:
    static constexpr int numStages = 8;

    struct AllpassStage
    {
        float coefficient = 0.0f;
        float x1[2] = {};
        float y1[2] = {};
    };

    Phaser();
    ~Phaser() override = default;

    Parameter rate{"phaser" + std::to_string(id) + "rate", 0.01f, 10.0f, 1.0f};
    Parameter depth{"phaser" + std::to_string(id) + "depth", 0.0f, 1.0f, 0.5f};
    Parameter frequency{"phaser" + std::to_string(id) + "frequency", 100.0f, 5000.0f, 1000.0f};
    Parameter feedback{"phaser" + std::to_string(id) + "feedback", 0.0f, 1.0f, 0.7f};
    Parameter mix{"phaser" + std::to_string(id) + "mix", 0.0f, 1.0f, 0.5f};
    Parameter phaseSpread{"phaser" + std::to_string(id) + "phaseSpread", 0.0f, 1.0f, 0.25f};
    Parameter retrigger{"phaser" + std::to_string(id) + "retrigger", 0.0f, 1.0f, 0.0f};

    TempoSyncFields tempo;
    HeldNotes held;

    AllpassStage stages[numLanes][numStages];
    SineLFO lfos[numLanes];
    float lfoPhases[numLanes] = {};
    StereoSample feedbackState[numLanes] = {};

    void reset() override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
    void handleEvents(double time) override;
    void processSample(double time) override;
    bool isAtRest() const noexcept override;
    void restRun(const SampleRun& run) noexcept override;

  private:
    enum InputIndex
    {
        mainInput,
        rateInput,
        depthInput,
        frequencyInput,
        feedbackInput,
        mixInput
    };

    // What the all-pass corners of a lane are computed from.
    struct CornerKey
    {
        float lfoPhase;
        float spread;
        float range;
        float low;
        float nyquist;
    };

    StereoSample processVoice(StereoSample in, int lane) noexcept;
    // Follows the rate setting with a lane's LFO (it runs on in silence).
    void updateLfoRate(int lane) noexcept;
    void computeCorners(const CornerKey& key) noexcept;
    // Sets a lane's all-pass corners for this sample from its depth and centre frequency.
    void setCorners(int lane, float depth, float frequency) noexcept;

    CornerKey cornerKey{};
    float cornerCoefficients[numStages] = {};
    bool cornersValid = false;
    float spanDepth = 0.0f;
    float span = 1.0f; // 2^spanDepth
};

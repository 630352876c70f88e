#pragma once

#include "engine/SynthComponent.h"
#include "modules/HeldNotes.h"
#include "modules/InputRows.h"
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
    StereoSample feedbackState[numLanes] = {};

    void reset() override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
    void handleEvents(double time) override;
    void processRun(const SampleRun& run) noexcept override;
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
    using Corners = float[maxRunLength][numStages];

    // The LFOs run on in silence: each steps, then follows the rate setting (unless bypassed).
    void beginLfoRun(const SampleRun& run) noexcept;
    // A lane's LFO through the run; returns its phase at each frame.
    const float* advanceLfo(int lane, bool bypassed) noexcept;
    void computeCorners(const CornerKey& key) noexcept;
    // A lane's all-pass coefficients at each frame of a run, from its sweep phases, depths and
    // centre frequencies; lanes sweeping in step (the usual case) share them, so the sines and
    // tangents run once a sample, not once a lane.
    const Corners& laneCorners(int lane, const float* phases, const float* depths, const float* frequencies,
                               int count) noexcept;
    // Whether a lane's all-pass and feedback states hold only +0, which silence keeps so.
    bool statesSilent(int lane) const noexcept;
    // Runs a lane's all-pass chain with its feedback over a run and mixes it with the input.
    void runStages(int lane, const Corners& corners, const float* inL, const float* inR, const float* feedbacks,
                   const float* mixes, int count, RunOutput& out) noexcept;

    CornerKey cornerKey{};
    float cornerCoefficients[numStages] = {};
    bool cornersValid = false;
    float spanDepth = 0.0f;
    float span = 1.0f; // 2^spanDepth

    // Per run: the rates the LFOs follow, their phases, and the corners each lane computed.
    InputRows rates;
    SharedSineLFORun lfoRuns;
    int runLength = 0;
    float spread = 0.0f;
    float highLimit = 0.0f;
    float nyquist = 0.0f;
    float rateRows[numLanes][maxRunLength];
    float phaseRows[numLanes][maxRunLength];
    float lowRows[numLanes][maxRunLength];
    float rangeRows[numLanes][maxRunLength];
    Corners cornerRows[numLanes];
    struct CornerRun
    {
        const float* phases;
        const float* lows;
        const float* ranges;
        const Corners* corners;
    };
    CornerRun cornerRuns[numLanes];
    int cornerRunsUsed = 0;
};

#pragma once

#include "engine/SynthComponent.h"
#include "modules/DiffuserStage.h"
#include "modules/ModulatedDelayLine.h"

// Algorithmic stereo reverb: up to six diffuser stages feeding an eight-line feedback delay
// network whose gains follow a decay time, a low-pass in every feedback path.
class DigitalReverb : public SynthComponent
{
  public:
    static constexpr int numChannels = DiffuserStage::numChannels;
    static constexpr int numStages = 6;
    static constexpr float fdnMaxDelay = 0.12f;

    struct StereoOnePole
    {
        float yLeft = 0.0f;
        float yRight = 0.0f;
        float a = 1.0f;
        float b = 0.0f;
        float cutoff = -1.0f;

        void setCutoff(float fc, float sampleRate) noexcept;
        StereoSample process(StereoSample x) noexcept
        {
            yLeft = b * yLeft + a * x.left;
            yRight = b * yRight + a * x.right;
            return {yLeft, yRight};
        }
    };

    DigitalReverb();
    ~DigitalReverb() override = default;

    Parameter time{"reverb" + std::to_string(id) + "time", 0.05f, 20.0f, 1.0f};
    Parameter dryMix{"reverb" + std::to_string(id) + "dry_mix", 0.0f, 1.0f, 1.0f};
    Parameter wetMix{"reverb" + std::to_string(id) + "wet_mix", 0.0f, 1.0f, 0.5f};
    Parameter diffusionStages{"reverb" + std::to_string(id) + "diffusion_stages", 1.0f, 6.0f, 3.0f};
    Parameter diffuserTimes[numChannels];
    Parameter fdnTimes[numChannels];
    Parameter apCutoff{"reverb" + std::to_string(id) + "ap_cutoff", 20.0f, 20000.0f, 1000.0f};
    Parameter apQ{"reverb" + std::to_string(id) + "ap_q", 0.1f, 10.0f, 0.707f};
    Parameter lpCutoff{"reverb" + std::to_string(id) + "lp_cutoff", 20.0f, 20000.0f, 5000.0f};
    Parameter modulateDiffuserDelays{"reverb" + std::to_string(id) + "modulate_diffuser_delays", 0.0f, 1.0f, 1.0f};

    float nyquist = 22050.0f;
    DiffuserStage stages[numStages];
    ModulatedDelayLine fdnLines[numLanes][numChannels];
    StereoSample feedback[numLanes][numChannels] = {};
    StereoOnePole dampingFilters[numLanes][numChannels];
    float lastDecayTime[numLanes] = {};
    float lastDelaySamples[numLanes][numChannels] = {};
    float gains[numLanes][numChannels] = {};

    void reset() override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
    void handleEvents(double) override {}
    void processRun(const SampleRun& run) noexcept override;
    bool isAtRest() const noexcept override;
    void restRun(const SampleRun& run) noexcept override;

  private:
    enum InputIndex
    {
        mainInput,
        dryInput,
        wetInput,
        timeInput,
        apCutoffInput,
        apQInput,
        lpCutoffInput,
        firstDiffuserTimeInput,
        firstFdnTimeInput = firstDiffuserTimeInput + numChannels
    };

    // Delay times in seconds, per frame of a run and channel.
    using RunDelays = float[maxRunLength][numChannels];
    // The diffuser and network delays of each frame of a run (the same for every lane).
    struct DelayTimes
    {
        RunDelays diffuser;
        RunDelays network;
        // Whether a time input moves the network delays during the run.
        bool networkVaries;
    };

    // Every line of the lane holds only +0 and every filter and feedback path stands at zero.
    bool laneIsSilent(int lane) const noexcept;
    // Each frame's delays from the settings and the time inputs; the stages keep the last frame's
    // diffuser delays.
    void takeDelayTimes(const SampleRun& run, DelayTimes& times) noexcept;
    // Steps the modulation oscillators of the heard stages through `lanes` lane passes of each of
    // `count` frames, as processing steps them (each lane pass steps every oscillator once). The
    // values of the passes in `wanted` (a bit per pass) go to lfoValues where the stage modulates
    // its delays (depths); a stage whose oscillators stand where an earlier one's stood takes
    // that one's values, listed in lfoSource.
    void stepOscillators(int stageCount, int count, int lanes, uint32_t wanted) noexcept;
    // Reverberates one lane over a run: `dry` holds its input per frame, the output goes to `out`.
    void processLane(int lane, int pass, int passes, int stageCount, const SampleRun& run, const DelayTimes& times,
                     const StereoSample* dry, RunOutput& out) noexcept;

    // Oscillator values of the current run per stage, lane pass (frame * passes + pass) and channel.
    float lfoValues[numStages][maxRunLength * numLanes][numChannels] = {};
    int lfoSource[numStages] = {};
    // Lanes found silent and left at rest since: they stay silent until processed or reset.
    uint32_t silentLanes = 0;
    // Each stage's modulation depth, read once per run.
    float depths[numStages] = {};
};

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
    StereoSample diffuserSignal[numLanes][numChannels] = {};
    StereoSample lineOutputs[numLanes][numChannels] = {};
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
    void processSample(double time) override;
    bool isAtRest() const noexcept override;
    void restRun(const SampleRun& run) noexcept override;

    // Reverberates one lane's input; the wet result is left in lineOutputs[lane].
    void processVoice(StereoSample in, int lane) noexcept;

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

    // Takes this sample's diffuser and network delays from the settings and inputs.
    void takeDelayTimes() noexcept;

    // The network delays of this sample (seconds), the same for every lane.
    float fdnDelays[numChannels] = {};
};

#pragma once

#include "engine/SynthComponent.h"
#include "modules/StereoSVF.h"

#include <atomic>

// Where the output filter sits relative to the clipper.
enum FilterPosition : int32_t
{
    filterPre = 0,
    filterPost = 1
};

// "Clip Distortion": drive, a tanh clipper run at twice the rate around one-pole sections, a
// state-variable output filter before or after it, and a dry/wet mix.
class ClipDistortion : public SynthComponent
{
  public:
    static constexpr int numSections = 4;

    // One one-pole section of the doubled-rate path around the clipper.
    struct OnePoleSection
    {
        float stateL = 0.0f, stateR = 0.0f;
        float a = 1.0f, b = 0.0f;
        float cutoff = -1.0f;

        // Filters the earlier (midpoint) sample, then the current one, of one channel.
        void run(float& mid, float& current, float& state) const noexcept
        {
            mid = b * state + a * mid;
            current = b * mid + a * current;
            state = current;
        }
    };

    ClipDistortion();
    ~ClipDistortion() override;

    Parameter gain{"clip_distortion" + std::to_string(id) + "gain", 1.0f, 50.0f, 2.0f};
    Parameter mix{"clip_distortion" + std::to_string(id) + "mix", 0.0f, 1.0f, 1.0f};
    Parameter outputFilterCutoff{"clip_distortion" + std::to_string(id) + "output_filter_cutoff", 20.0f, 20000.0f,
                                 20000.0f};
    Parameter outputFilterQ{"clip_distortion" + std::to_string(id) + "output_filter_q", 0.01f, 10.0f, 0.7f};
    Parameter outputFilterMode{"clip_distortion" + std::to_string(id) + "output_filter_mode", 0.0f, 2.0f, 0.0f};
    Parameter outputFilterPosition{"clip_distortion" + std::to_string(id) + "output_filter_position", 0.0f, 1.0f, 1.0f};

    void reset() override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
    void handleEvents(double) override {}
    void processRun(const SampleRun& run) noexcept override;
    // Every filter and clipper state is +0: silence in gives silence out and keeps them so.
    bool isAtRest() const noexcept override { return soundingLanes == 0; }

  private:
    // One lane's clipper state, held in locals while a run is computed.
    struct LaneState
    {
        float previousL = 0.0f, previousR = 0.0f;
        OnePoleSection pre[numSections];
        OnePoleSection post[numSections];

        // Drives one sample, clips it at twice the rate between the sections.
        StereoValue clip(StereoValue pair, float drive) noexcept;
    };

    void initialiseInputs();
    void applyFilterMode() noexcept;
    // Computes lane v over a run from its dry samples into `out`.
    void runLane(int v, bool filterFirst, const SampleRun& run, const float* dryL, const float* dryR,
                 RunOutput& out) noexcept;

    OnePoleSection preSections[numLanes][numSections];
    OnePoleSection postSections[numLanes][numSections];
    StereoSVF filters[numLanes];
    float previousDriven[numLanes][2]{};
    // Lanes holding any state but +0.
    uint32_t soundingLanes = 0;

    // The mode listener only publishes the mode; the audio thread (or reset) writes it into the
    // filters, so they never see a half-written coefficient set.
    std::atomic<int32_t> requestedMode{svfLowPass};
    int32_t appliedMode = svfBandPass;
};

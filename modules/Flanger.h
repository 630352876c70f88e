#pragma once

#include "engine/SynthComponent.h"
#include "modules/DelaySweep.h"
#include "modules/HeldNotes.h"
#include "modules/ModulatedDelayLine.h"
#include "modules/SineLFO.h"
#include "modules/TempoSync.h"

// Flanger: a delay line of at most 4 ms swept by a sine LFO around 2 ms, with feedback, the
// delayed signal added to the dry one.
class Flanger : public SynthComponent
{
  public:
    static constexpr float maxDelay = 0.004f;

    Flanger();
    ~Flanger() override = default;

    Parameter rate{"flanger" + std::to_string(id) + "rate", 0.01f, 10.0f, 1.0f};
    Parameter depth{"flanger" + std::to_string(id) + "depth", 0.0f, 1.0f, 0.2f};
    Parameter feedback{"flanger" + std::to_string(id) + "feedback", 0.0f, 1.0f, 0.2f};
    Parameter mix{"flanger" + std::to_string(id) + "mix", 0.0f, 1.0f, 0.5f};
    Parameter retrigger{"flanger" + std::to_string(id) + "retrigger", 0.0f, 1.0f, 0.0f};

    TempoSyncFields tempo;
    HeldNotes held;

    ModulatedDelayLine delayLines[numLanes];
    SineLFO lfos[numLanes];
    float smoothedDelay[numLanes];
    StereoSample feedbackState[numLanes] = {};

    void reset() override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
    void handleEvents(double time) override;
    void processRun(const SampleRun& run) noexcept override;
    bool isAtRest() const noexcept override;
    void restRun(const SampleRun& run) noexcept override;

    float getTempoSyncedRate() const noexcept;

  private:
    enum InputIndex
    {
        mainInput,
        rateInput,
        depthInput,
        feedbackInput,
        mixInput
    };

    using Sweep = DelaySweep<1>;

    // The LFOs and delay times run on whether or not a lane is heard.
    void beginSweep(const SampleRun& run) noexcept;
    const Sweep::Times& advanceSweep(int lane, int count) noexcept;

    // Runs a lane's delay with its feedback over a run, adding the wet signal by the mix.
    void processDelay(int lane, const float* times, const float* inL, const float* inR, const float* feedbacks,
                      const float* mixes, int count, RunOutput& out) noexcept;

    Sweep sweep{{0.001997396f, 0.0020026043f, 5.2083333e-6f, maxDelay}};
};

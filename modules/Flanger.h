#pragma once

#include "engine/SynthComponent.h"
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
    float lfoValues[numLanes] = {};
    StereoSample feedbackState[numLanes] = {};

    void reset() override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
    void handleEvents(double time) override;
    void processSample(double time) override;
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

    // Steps the LFOs and the delay times of one sample: they run on in silence.
    void stepModulation(bool poly) noexcept;
    void updateDelayTime(int lane, int lfoLane) noexcept;
    StereoSample processDelay(StereoSample in, int lane) noexcept;
};

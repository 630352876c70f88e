#pragma once

#include "engine/SynthComponent.h"
#include "modules/HeldNotes.h"
#include "modules/ModulatedDelayLine.h"
#include "modules/SineLFO.h"
#include "modules/TempoSync.h"

// Chorus: up to four taps per lane, each a delay line of at most 40 ms swept around 27.5 ms by
// its own sine LFO, the LFOs sharing one rate at fixed phase offsets; the heard taps are averaged
// and crossfaded with the dry signal.
class Chorus : public SynthComponent
{
  public:
    static constexpr int numTaps = 4;
    static constexpr float maxDelay = 0.04f;
    static constexpr float tapStartPhases[numTaps] = {0.0f, 0.37f, 0.63f, 0.83f};

    Chorus();
    ~Chorus() override = default;

    Parameter rate{"chorus" + std::to_string(id) + "rate", 0.01f, 10.0f, 1.0f};
    Parameter depth{"chorus" + std::to_string(id) + "depth", 0.0f, 1.0f, 0.2f};
    Parameter mix{"chorus" + std::to_string(id) + "mix", 0.0f, 1.0f, 0.5f};
    Parameter voices{"chorus" + std::to_string(id) + "voices", 1.0f, 4.0f, 2.0f};
    Parameter retrigger{"chorus" + std::to_string(id) + "retrigger", 0.0f, 1.0f, 0.0f};

    TempoSyncFields tempo;
    HeldNotes held;

    ModulatedDelayLine delayLines[numLanes][numTaps];
    SineLFO lfos[numLanes][numTaps];
    float smoothedDelay[numLanes][numTaps];
    float lfoValues[numLanes][numTaps] = {};

    void reset() override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
    void handleEvents(double time) override;
    void processSample(double time) override;
    bool isAtRest() const noexcept override;
    void restRun(const SampleRun& run) noexcept override;

    float getTempoSyncedRate() const noexcept;
    void resetPhases() noexcept;

  private:
    enum InputIndex
    {
        mainInput,
        rateInput,
        depthInput,
        mixInput
    };

    void restartLane(int lane) noexcept;
    // Steps the LFOs and the delay times of one sample (they run on in silence); returns the
    // number of taps heard.
    int stepModulation(bool poly) noexcept;
    void stepLfos(int lane, float rate, SharedSineLFOStep* shared) noexcept;
    void updateDelayTime(int lane, int lfoLane, float depth) noexcept;
    void updateAllDelayTimes(const float* depths) noexcept;
    // Averages the first n taps of a lane and crossfades them with the input by m.
    StereoSample mixTaps(StereoSample in, int lane, int n, float m) noexcept;
};

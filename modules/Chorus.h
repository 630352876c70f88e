#pragma once

#include "engine/SynthComponent.h"
#include "modules/DelaySweep.h"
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

    void reset() override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
    void handleEvents(double time) override;
    void processRun(const SampleRun& run) noexcept override;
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

    using Sweep = DelaySweep<numTaps>;

    // The LFOs and delay times run on whether or not a lane is heard.
    void beginSweep(const SampleRun& run) noexcept;
    const Sweep::Times& advanceSweep(int lane, int count) noexcept;

    void restartLane(int lane) noexcept;
    int tapsHeard() const noexcept;
    // Whether the first n lines of a lane hold only +0.
    bool linesSilent(int lane, int n) const noexcept;
    // Averages the first n taps of a lane over a run and crossfades them with the input by the mix.
    void mixTaps(int lane, int n, const Sweep::Times& times, const float* inL, const float* inR, const float* mixes,
                 int count, RunOutput& out) noexcept;

    Sweep sweep{{0.012499999f, 0.0275f, 0.015f, maxDelay}};
};

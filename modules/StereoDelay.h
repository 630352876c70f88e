#pragma once

#include "engine/SynthComponent.h"
#include "modules/TempoSync.h"

#include <atomic>
#include <memory>

// Stereo echo with separate left and right times and feedback, up to 5 s, a one-pole low-pass
// in the feedback loop and tempo sync per channel; one delay line pair in every lane.
class StereoDelay : public SynthComponent
{
  public:
    // The coefficients of the one-pole low-pass in the feedback loop.
    struct OnePole
    {
        float a = 1.0f;
        float b = 0.0f;
        float cutoff = -1.0f;

        void setCutoff(float fc, float sampleRate) noexcept;
    };

    // The 5 Hz smoother of a delay time. Its state is kept in double: a float one-pole this slow
    // stalls up to 1e-5 s short of its target (half a sample at 44.1 kHz), which would leave the
    // delay off by a fraction that depends on the path the time took.
    struct TimeSmoother
    {
        double y = 0.0;
        double a = 1.0;
        double b = 0.0;

        void setCutoff(float fc, float sampleRate) noexcept;
        float process(float x) noexcept
        {
            y = a * static_cast<double>(x) + b * y;
            return static_cast<float>(y);
        }
    };

    StereoDelay();
    ~StereoDelay() override = default;

    Parameter feedbackL{"delay" + std::to_string(id) + "feedback_l", 0.0f, 1.0f, 0.8f};
    Parameter feedbackR{"delay" + std::to_string(id) + "feedback_r", 0.0f, 1.0f, 0.8f};
    Parameter timeL{"delay" + std::to_string(id) + "time_l", 0.001f, 5.0f, 0.2f};
    Parameter timeR{"delay" + std::to_string(id) + "time_r", 0.001f, 5.0f, 0.2f};
    Parameter dryMix{"delay" + std::to_string(id) + "dry_mix", 0.0f, 1.0f, 1.0f};
    Parameter wetMix{"delay" + std::to_string(id) + "wet_mix", 0.0f, 1.0f, 0.5f};
    Parameter filterCutoff{"delay" + std::to_string(id) + "filter_cutoff", 20.0f, 20000.0f, 5000.0f};

    std::atomic<bool> tempoSyncedL{false};
    std::atomic<bool> tempoSyncedR{false};

    float sampleRate = 44100.0f;
    float lastBpm = 0.0f;

    TimeSmoother timeSmootherL;
    TimeSmoother timeSmootherR;

    // Ring length in buffer positions (left at even, right at odd positions): 20 s of samples,
    // so 10 s of stereo frames; 0 until the first reset.
    int32_t ringLength() const noexcept { return length; }

    void reset() override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
    void handleEvents(double) override {}
    void processSample(double time) override;

  private:
    enum InputIndex
    {
        mainInput,
        feedbackInput,
        feedbackLInput,
        feedbackRInput,
        timeInput,
        timeLInput,
        timeRInput,
        mixInput
    };

    // The lines live in one block: frame by frame, the left and right sample of every lane side by
    // side, so lanes that run in step (all voices at one delay time) read and write one stream.
    // Memory is taken only when a reset finds the block too small for the current rate: the first
    // reset (message thread, before the module is published) and a reset after the rate rose, which
    // happens only when processing is prepared.
    std::unique_ptr<float[]> storage;
    size_t capacity = 0;
    int32_t length = 0;
    int32_t frames = 0;

    // Per lane, structure of arrays so every step runs as one pass over the lanes.
    int32_t writeFrame[numLanes] = {};
    float readPosition[2][numLanes] = {};
    float filterState[2][numLanes] = {};
    // Frames written into each lane since the last reset (saturating at a whole ring). Frames not
    // written since then read as silence, so a reset clears the lines without touching them; a
    // read is kept when its frame lies in [firstValid, lastValid].
    int32_t framesWritten[numLanes] = {};
    int32_t firstValid[numLanes] = {};
    int32_t lastValid[numLanes] = {};

    // The loop filter's coefficients, shared by all lanes: they depend on the cutoff and rate only.
    OnePole loopFilter;

    // This sample's modulation of every lane and the Parameters, taken before the lanes run.
    struct LaneInputs
    {
        float ownTime[2][numLanes];
        float time[numLanes];
        float ownFeedback[2][numLanes];
        float feedback[numLanes];
        float feedbackAmount[2];
        float cutoff;
        // The wet and dry shares after the "Mix" input moved the balance.
        float wet[numLanes];
        float dry[numLanes];
    };
    LaneInputs laneInputs{};

    void takeLaneInputs() noexcept;
    void resetLanes() noexcept;
    // Where a lane's frame starts in the block (its left sample; the right one follows).
    size_t slot(int32_t frame, int lane) const noexcept
    {
        return (static_cast<size_t>(frame) * numLanes + static_cast<size_t>(lane)) * 2;
    }
    template <int firstLane>
    void processLanes(const float (&in)[2][numLanes], float sL, float sR, float (&out)[2][numLanes]) noexcept;
};

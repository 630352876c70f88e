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
    void processRun(const SampleRun& run) noexcept override;
    // Silent when bypassed, or when every line it runs holds only zeros and its loop filter has
    // settled to zero: then nothing comes out until an input brings signal.
    bool isAtRest() const noexcept override;
    // The lines' positions and the time smoothers move on in silence.
    void restRun(const SampleRun& run) noexcept override { computeRun(run); }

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

    // Per lane.
    int32_t writeFrame[numLanes] = {};
    float readPosition[2][numLanes] = {};
    // The loop filters' states, laid out like a frame of the block (left and right of each lane).
    float filterState[2 * numLanes] = {};
    // Frames written into each lane since the last reset (saturating at a whole ring). Frames not
    // written since then read as silence, so a reset clears the lines without touching them.
    int32_t framesWritten[numLanes] = {};
    // Frames written since the last one that held anything but +0 (saturating at a whole ring):
    // when it covers every frame written since the reset, the line reads as silence.
    int32_t quietFrames[numLanes] = {};

    // The loop filter's coefficients, shared by all lanes: they depend on the cutoff and rate only.
    OnePole loopFilter;

    // Where one lane's line stands between two samples.
    struct Cursor
    {
        int32_t write;
        int32_t written;
        float position[2];
    };
    // One sample of a lane's line: where its four taps per channel read (a row of the block, or a
    // row of zeros for a frame not written since the reset), the fraction between the middle two,
    // and the row it writes.
    struct Step
    {
        const float* taps[2][4];
        float frac[2];
        float* write;
    };
    // The modulation of one lane over a run.
    struct LaneSignals
    {
        float in[2][maxRunLength];
        float feedback[2][maxRunLength];
        float wet[maxRunLength];
        float dry[maxRunLength];
    };

    // Where a lane's frame starts in the block (its left sample; the right one follows).
    size_t slot(int32_t frame, int lane) const noexcept
    {
        return (static_cast<size_t>(frame) * numLanes + static_cast<size_t>(lane)) * 2;
    }
    void resetLanes() noexcept;
    bool laneIsSilent(int lane) const noexcept;
    Cursor cursorOf(int lane) const noexcept;
    void moveTo(int lane, const Cursor& cursor) noexcept;
    // Follows a tempo change for the synced times.
    void followTempo() noexcept;
    // The whole run: the lanes that sound, the others only moved on, and the output sent.
    void computeRun(const SampleRun& run) noexcept;
    // Moves a line over a run: positions glide towards their targets, taps and write rows follow.
    void schedule(Cursor& cursor, const float (&smoothed)[2][maxRunLength], const float* const (&ownTime)[2],
                  const float* time, int count, Step* steps) const noexcept;
    void takeSignals(int lane, const SampleRun& run, LaneSignals& signals) const noexcept;
    // One lane over a run: reads, interpolation, loop filter, feedback and writes.
    void runLane(int lane, const Step* steps, const LaneSignals& signals, int count, RunOutput& out) noexcept;
    // Every lane over a run, when they all stand alike, both channels read alike and only "Main"
    // is fed: each sample one pass over whole rows of the block.
    void runInStep(const Step* steps, const SampleRun& run, RunOutput& out) noexcept;
    // Whether the right channel's taps read the frames the left one reads, at the same fraction, on
    // every sample of a run (the usual case when both times agree).
    static bool channelsAgree(const Step* steps, int count) noexcept;
};

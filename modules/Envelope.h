#pragma once

#include "engine/SynthComponent.h"
#include "modules/CurveShape.h"
#include "modules/HeldVoices.h"

#include <cstdint>

// The state of one running envelope.
struct EnvelopeVoice
{
    int32_t voice = 0;        // lane the inputs are read from
    double startTime = 0.0;   // note-on time, seconds
    double releaseTime = 0.0; // start of the release, seconds (valid while `released`)
    float levelAtRelease = 0.0f;
    float releaseLevel = 0.0f;
    bool sostenutoHeld = false;
    bool releasing = false;
    // Explicit flags rather than zero times: a note can start or end at engine time 0.
    bool active = false;
    bool released = false;

    static EnvelopeVoice fresh(int32_t voice, double time) noexcept
    {
        EnvelopeVoice r;
        r.voice = voice;
        r.startTime = time;
        r.active = true;
        return r;
    }
};

// Attack, peak hold, decay, sustain and release per voice, with curved segments, sustain and
// sostenuto pedals, and a true-mono mode that runs one envelope on the global lane.
class Envelope : public SynthComponent
{
  public:
    enum InputIndex
    {
        attackInput = 0,
        peakInput,
        peakHoldInput,
        decayInput,
        sustainInput,
        releaseInput
    };

    // Length of the fade that precedes a true-mono restart.
    static constexpr float restartFadeTime = 0.006f;

    Envelope();
    ~Envelope() override;

    Parameter attack;
    Parameter peak;
    Parameter peakHold;
    Parameter decay;
    Parameter sustain;
    Parameter release;
    Parameter attackCurveAmount;
    Parameter decayCurveAmount;
    Parameter releaseCurveAmount;
    Parameter trueMono;

    void reset() override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
    void handleEvents(double time) override;
    void processRun(const SampleRun& run) noexcept override;
    bool isAtRest() const noexcept override;

    const EnvelopeVoice& voiceRecord(int voice) const { return voices[voice]; }
    const EnvelopeVoice& monoRecord() const { return monoVoice; }

  private:
    static constexpr int numStageInputs = releaseInput + 1;

    // What a run reads once: the parameters, the pedals, and whether a true-mono restart is fading.
    struct StageSettings
    {
        float attack = 0.0f, peak = 0.0f, hold = 0.0f, decay = 0.0f, sustain = 0.0f, release = 0.0f;
        CurveShape attackCurve{0.0}, decayCurve{0.0}, releaseCurve{0.0};
        bool sustainPedal = false, sostenutoPedal = false, fading = false;
    };
    // What the stage inputs add on one channel at one sample, in InputIndex order.
    using StageInputs = float[numStageInputs];
    // What the stage inputs add over the frames of a run, per channel, and whether both channels
    // read the same at a frame: then the right channel's evaluation would repeat the left one
    // exactly (same time, same state after the left one's update), so it is skipped.
    struct RunInputs
    {
        alignas(32) float x[2][numStageInputs][maxRunLength];
        bool agree[maxRunLength];

        void at(int channel, int frame, StageInputs& values) const noexcept
        {
            for (int i = 0; i < numStageInputs; ++i)
                values[i] = x[channel][i][frame];
        }
    };

    StageSettings stageSettings() const noexcept;
    // Reads the stage inputs at frames first .. first + count - 1 into frames 0 .. count - 1 of
    // `in`: Attack to Sustain on `lane` (lane 16 reads the sum of all lanes), Release on
    // `releaseLane`; inputs not in `reading` read 0.
    void readInputs(int first, int count, int lane, int releaseLane, uint32_t reading, RunInputs& in) const noexcept;
    // Whether a record runs through its attack, hold, decay and sustain (not released, or held by
    // a pedal) rather than its release.
    static bool followsStages(const StageSettings& s, const EnvelopeVoice& record) noexcept;
    // Evaluates one record for one channel at `time`; advances it.
    static float valueAt(const StageSettings& s, const StageInputs& x, double time, EnvelopeVoice& record) noexcept;
    // Whether a record whose inputs read 0 stands at its sustain level at `time`, and so at every
    // later sample until an event.
    static bool isSustaining(const StageSettings& s, double time, const EnvelopeVoice& record) noexcept;
    // Whether a record stands at its sustain level at every frame of a run, with inputs `in`.
    static bool sustainsThrough(const StageSettings& s, const double* times, int count, const EnvelopeVoice& record,
                                const RunInputs& in) noexcept;
    // The true-mono envelope over a run, on the global lane.
    void runMonoLane(StageSettings& s, const SampleRun& run, const double* times, bool bypassed,
                     RunOutput& out) noexcept;
    // Every running voice over a run, each on its own lane.
    void runVoices(const StageSettings& s, const SampleRun& run, const double* times, RunOutput& out) noexcept;
    bool isMonoLane() const noexcept;
    void startNote(int voice, double time, int32_t mode, bool trueMonoOn) noexcept;
    void endNote(int voice, double time, int32_t mode, bool trueMonoOn) noexcept;
    void controllerChange(int number, int value, bool trueMonoOn) noexcept;
    void startMono(int voice, double time) noexcept;
    void fastRestart(double time) noexcept;
    void restartAll(double time) noexcept;
    static void markReleased(EnvelopeVoice& record, double time) noexcept;

    HeldVoices heldVoices;
    int32_t legatoVoice = 0;
    EnvelopeVoice voices[numVoices];
    EnvelopeVoice monoVoice;
    double restartTime = 0.0;
    bool restartPending = false;
    bool sustainPedal = false;
    bool sostenutoPedal = false;
    Input* inputLanes[numStageInputs] = {};
};

#pragma once

#include "engine/SynthComponent.h"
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
    void processSample(double time) override;

    const EnvelopeVoice& voiceRecord(int voice) const { return voices[voice]; }
    const EnvelopeVoice& monoRecord() const { return monoVoice; }

  private:
    // Parameter values taken once per sample.
    struct StageSettings
    {
        float attack = 0.0f, peak = 0.0f, hold = 0.0f, decay = 0.0f, sustain = 0.0f, release = 0.0f;
        double attackCurve = 0.0, decayCurve = 0.0, releaseCurve = 0.0;
    };

    StageSettings stageSettings() const noexcept;
    // An input's value on a lane, the global lane merged in (lane 16 reads the sum of all lanes),
    // as taken by mergeInputs at the start of the sample.
    float read(int input, int lane, int channel) const noexcept;
    // Fills `merged` for the voice lanes, and for the global lane when asked.
    void mergeInputs(bool withGlobalLane) noexcept;
    // Evaluates one record for one channel, reading the stage inputs on `inputLane`; advances it.
    float valueAt(const StageSettings& s, double time, EnvelopeVoice& record, int channel, int inputLane) noexcept;
    void startNote(int voice, double time, int32_t mode, bool trueMonoOn) noexcept;
    void endNote(int voice, double time, int32_t mode, bool trueMonoOn) noexcept;
    void controllerChange(int number, int value, bool trueMonoOn) noexcept;
    void startMono(int voice, double time) noexcept;
    void fastRestart(double time) noexcept;
    void restartAll(double time) noexcept;
    static void markReleased(EnvelopeVoice& record, double time) noexcept;
    bool channelsAgree(int inputLane, int releaseLane) const noexcept;
    void evaluate(const StageSettings& s, double time, EnvelopeVoice& record, int inputLane, float* leftRight) noexcept;

    HeldVoices heldVoices;
    int32_t legatoVoice = 0;
    EnvelopeVoice voices[numVoices];
    EnvelopeVoice monoVoice;
    double restartTime = 0.0;
    bool restartPending = false;
    bool sustainPedal = false;
    bool sostenutoPedal = false;
    Input* inputLanes[6] = {};
    alignas(64) float merged[6][numLanes][2] = {};
};

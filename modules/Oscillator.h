#pragma once

#include "engine/SynthComponent.h"
#include "modules/HeldVoices.h"
#include "modules/ModuleRandom.h"

#include <atomic>
#include <cstdint>

enum class OscillatorWaveform : int32_t
{
    Sine = 0,
    Triangle = 1,
    Square = 2,
    Saw = 3,
    Noise = 4
};

enum class PortamentoType : int32_t
{
    All = 0,   // every note glides
    Legato = 1 // only overlapping notes glide
};

// Polynomial band-limited step correction for a phase t in [0, 1) advancing by dt per sample.
inline float polyBlep(float t, float dt) noexcept
{
    if (t < dt)
    {
        const float u = t / dt;
        return 2.0f * u - u * u - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        const float u = (t - 1.0f) / dt;
        return u * u + 2.0f * u + 1.0f;
    }
    return 0.0f;
}

// Per-voice, per-channel phase-accumulator oscillator: sine, band-limited triangle, pulse and saw,
// or noise, with glide, hard sync, amplitude modulation and an equal-power pan.
class Oscillator : public SynthComponent
{
  public:
    enum InputIndex
    {
        levelInput = 0,
        amplitudeInput,
        frequencyInput,
        pulseWidthInput,
        syncInput,
        panInput
    };

    // The phase step never exceeds half a cycle (the Nyquist frequency), and the Frequency input
    // is limited to this many semitones either way, so no modulation can overflow the pitch or
    // make the triangle's leaky integrator diverge.
    static constexpr float maxPhaseIncrement = 0.5f;
    static constexpr float maxFrequencyModulation = 1200.0f;
    static constexpr int syncRampLength = 64;

    Oscillator();
    ~Oscillator() override;

    Parameter level;
    Parameter waveType;
    Parameter octave;
    Parameter semitone;
    Parameter detune;
    Parameter pulseWidth;
    Parameter retrigger;
    Parameter startPhase;
    Parameter portamentoTime;
    Parameter portamentoType;
    Parameter fixedFrequency;
    Parameter fixedFrequencyValue;
    // Set by the panel while the fixed frequency is a tempo division; read by the audio thread.
    std::atomic<bool> fixedFreqTempoSynced{false};
    Parameter stereoMode;
    Parameter panValue;

    void reset() override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
    void handleEvents(double time) override;
    void processRun(const SampleRun& run) noexcept override;
    // With no lane holding a note, or bypassed, nothing sounds and only the tempo is followed.
    bool isAtRest() const noexcept override { return isBypassed() || soundingLanes() == 0; }
    void restRun(const SampleRun&) noexcept override { followTempo(); }

    int32_t getGlideLength() const noexcept { return glideLength.load(std::memory_order_relaxed); }
    float getPanNormalised() const noexcept { return panNormalised.load(std::memory_order_relaxed); }

  private:
    void initialiseInputs();
    void updateGlideLength();
    // What a run reads once: the parameters, and the lanes each input reaches.
    struct RunSettings
    {
        uint32_t reached[6] = {};
        int wave = 0;
        bool fixed = false;
        float fixedValue = 0.0f;
        float semitone = 0.0f;
        float octave = 0.0f;
        float detune = 0.0f;
        float pulseWidth = 0.0f;
        float level = 0.0f;
        bool stereo = false;
        float pan = 0.0f;
        int32_t glideLength = 0;
        bool glides = false;
        double sampleRate = 44100.0;
    };

    RunSettings runSettings() const noexcept;
    void followTempo();
    void startNote(int voice, float note, PortamentoType type);
    void endNote(int voice, float note, PortamentoType type);
    void copyWaveState(int from, int to) noexcept;
    // The voice lanes computed: every lane holding a note in Poly, else the last voice's alone.
    uint32_t soundingLanes() const noexcept;
    float glideNote(const RunSettings& s, int voice) noexcept;
    // Computes voice lane `voice` over the run into lane `outLane` of `out`; false when its gain is
    // exactly 0 throughout (the output is then +-0 and left unwritten). `noise` holds the lane's
    // draws for the left channel, the right one's next to it, a frame every `noiseStride`.
    bool renderLane(const RunSettings& s, const SampleRun& run, int voice, int outLane, const float* noise,
                    int noiseStride, RunOutput& out) noexcept;
    // Whether both channels of a lane hold the same state bit for bit.
    bool channelStatesAgree(int voice) const noexcept;
    void copyChannelState(int voice) noexcept;
    float phaseIncrement(const RunSettings& s, float semitones, float baseFrequency, int voice, int channel) noexcept;
    void updatePanGains(int voice, float pan) noexcept;

    double lastBpm = 120.0;
    std::atomic<int32_t> glideLength{0};
    std::atomic<float> panNormalised{0.0f};
    float notes[numVoices] = {};
    HeldVoices heldVoices;
    float phases[numVoices][2] = {};
    float triangleStates[numVoices][2] = {};
    uint64_t glideCounters[numVoices] = {};
    float glideFrom = -1.0f;
    int32_t glideVoice = 0;
    float syncStartPhases[numVoices][2] = {};
    int32_t syncCounters[numVoices][2] = {};
    float previousSync[numVoices][2] = {};

    // The phase step (exp2 and a division) and the pan's cos/sin are recomputed only when their
    // arguments change; reset, which follows every sample-rate change, clears them.
    float cachedSemitones[numVoices][2] = {};
    float cachedBase[numVoices][2] = {};
    float cachedIncrement[numVoices][2] = {};
    float cachedPan[numVoices] = {};
    float cachedPanGains[numVoices][2] = {};

    ModuleRandom random;
    Input* inputLanes[6] = {};
};

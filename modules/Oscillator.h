#pragma once

#include "engine/SynthComponent.h"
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
    void processSample(double time) override;

    int32_t getGlideLength() const noexcept { return glideLength.load(std::memory_order_relaxed); }
    float getPanNormalised() const noexcept { return panNormalised.load(std::memory_order_relaxed); }

  private:
    void initialiseInputs();
    void updateGlideLength();
    void followTempo();
    void startNote(int voice, float note, PortamentoType type);
    void endNote(int voice, float note, PortamentoType type);
    void copyWaveState(int from, int to) noexcept;
    float glideNote(int voice) noexcept;
    void renderLane(int voice, float* leftRight) noexcept;
    float renderWave(float note, int voice, int channel) noexcept;
    float renderPulse(float phase, float increment, float width) const noexcept;
    float phaseIncrement(float semitones, float baseFrequency, int voice, int channel) noexcept;
    float pulseWidthAt(int voice, int channel) const noexcept;

    double lastBpm = 120.0;
    std::atomic<int32_t> glideLength{0};
    std::atomic<float> panNormalised{0.0f};
    float notes[numVoices] = {};
    int32_t heldVoices[numVoices] = {};
    int32_t heldCount = 0;
    float phases[numVoices][2] = {};
    float triangleStates[numVoices][2] = {};
    uint64_t glideCounters[numVoices] = {};
    float glideFrom = -1.0f;
    int32_t glideVoice = 0;
    float syncStartPhases[numVoices][2] = {};
    int32_t syncCounters[numVoices][2] = {};
    float previousSync[numVoices][2] = {};

    // exp2 and the pan's cos/sin are recomputed only when their argument changes.
    float cachedSemitones[numVoices][2] = {};
    float cachedRatio[numVoices][2] = {};
    float cachedPan[numVoices] = {};
    float cachedPanGains[numVoices][2] = {};

    ModuleRandom random;
};

#pragma once

#include "engine/SynthComponent.h"
#include "modules/HeldVoices.h"
#include "modules/ModuleRandom.h"

#include <atomic>
#include <cstdint>

enum class StereoLFOWaveform : int
{
    sine = 0,
    triangle = 1,
    square = 2,
    sawDown = 3,
    sawUp = 4,
    sampleAndHold = 5,
    envelope = 6
};

// Two low-frequency oscillators (left and right) per voice lane, in one of seven shapes, the last
// a looping four-segment envelope. Frequencies can follow the tempo; a note-on can restart the phase.
class StereoLFO : public SynthComponent
{
  public:
    StereoLFO();
    ~StereoLFO() override = default;

    Parameter level{"slfo-1level", 0.0f, 1.0f, 1.0f};
    Parameter wave_type{"slfo-1wave_type", 0.0f, 6.0f, 0.0f};
    Parameter retrigger{"slfo-1retrigger", 0.0f, 1.0f, 0.0f};
    Parameter start_phase_l{"slfo-1start_phase_l", 0.0f, 1.0f, 0.0f};
    Parameter start_phase_r{"slfo-1start_phase_r", 0.0f, 1.0f, 0.0f};
    Parameter frequency_l{"slfo-1frequency_l", 0.001f, 20.0f, 1.0f};
    Parameter frequency_r{"slfo-1frequency_r", 0.001f, 20.0f, 1.0f};
    Parameter pulse_width_l{"slfo-1pulse_width_l", 0.05f, 0.95f, 0.5f};
    Parameter pulse_width_r{"slfo-1pulse_width_r", 0.05f, 0.95f, 0.5f};
    Parameter env_ratio_stage_1{"slfo-1env_ratio_stage_1", 0.0f, 10.0f, 1.0f};
    Parameter env_ratio_stage_2{"slfo-1env_ratio_stage_2", 0.0f, 10.0f, 1.0f};
    Parameter env_ratio_stage_3{"slfo-1env_ratio_stage_3", 0.0f, 10.0f, 1.0f};
    Parameter env_ratio_stage_4{"slfo-1env_ratio_stage_4", 0.0f, 10.0f, 1.0f};
    Parameter env_level_stage_1{"slfo-1env_level_stage_1", -1.0f, 1.0f, 1.0f};
    Parameter env_level_stage_2{"slfo-1env_level_stage_2", -1.0f, 1.0f, -1.0f};
    Parameter env_level_stage_3{"slfo-1env_level_stage_3", -1.0f, 1.0f, 1.0f};
    Parameter env_level_stage_4{"slfo-1env_level_stage_4", -1.0f, 1.0f, -1.0f};
    Parameter env_curve_stage_1{"slfo-1env_curve_stage_1", -6.0f, 6.0f, 0.0f};
    Parameter env_curve_stage_2{"slfo-1env_curve_stage_2", -6.0f, 6.0f, 0.0f};
    Parameter env_curve_stage_3{"slfo-1env_curve_stage_3", -6.0f, 6.0f, 0.0f};
    Parameter env_curve_stage_4{"slfo-1env_curve_stage_4", -6.0f, 6.0f, 0.0f};
    Parameter lock_stereo{"slfo-1lock_stereo", 0.0f, 1.0f, 0.0f};

    // Written by the user interface; while set, that channel's frequency keeps its note division
    // when the tempo changes.
    std::atomic<bool> tempoSyncedL{false};
    std::atomic<bool> tempoSyncedR{false};

    float lastBpm = 120.0f;
    float phases[numVoices][2] = {};
    float sampleHoldValues[numVoices][2] = {};
    HeldVoices heldVoices;

    void initialiseInputs();
    void reset() override;
    void handleEvents(double time) override;
    void processRun(const SampleRun& run) noexcept override;
    // Bypassed, it gives nothing and only follows the tempo (and locks the right phase to the left).
    bool isAtRest() const noexcept override { return isBypassed(); }
    void restRun(const SampleRun& run) noexcept override;

    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;

  private:
    void followTempo() noexcept;
    void startNote(int voice) noexcept;
    void endNote(int voice) noexcept;
    // The lanes computed: every voice lane in Poly, the newest note's lane in Legato and Mono
    // (none when that is not a voice).
    uint32_t lanesComputed() const noexcept;
    // Bypassed, the phases hold (a locked right phase takes the left one).
    void holdPhases() noexcept;
    // Each frame's phase step of one lane and channel, from the frequency and its inputs.
    void phaseSteps(int lane, int channel, const SampleRun& run, float* dt) noexcept;
    // One lane and channel's shape over a run (not sample and hold), advancing its phase.
    void shapeRun(StereoLFOWaveform waveform, int lane, int channel, const SampleRun& run, const float* dt,
                  float* shape) noexcept;
    struct EnvelopeSettings
    {
        float ratios[4];
        float levels[4];
        float curves[4];
    };
    float envelopeShape(const EnvelopeSettings& e, float phase, const SampleRun& run, int frame, int voice,
                        int channel) const noexcept;

    ModuleRandom random;
    // 2^(semitones / 12) of each lane and channel's frequency modulation, kept for the last
    // semitone value seen (NaN: none yet), so an unchanged modulation costs one comparison.
    float pitchSemitones[2][numVoices];
    float pitchRatios[2][numVoices] = {};
};

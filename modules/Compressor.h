#pragma once

#include "engine/SynthComponent.h"

namespace Stereo
{
// How one detection level is derived from a stereo pair.
enum LevelDetectionMode : int
{
    Max = 0,
    RMS = 1,
    Mean = 2
};
} // namespace Stereo

// Feed-forward compressor: input gain, optional sidechain detection, an attack/release level
// follower, a soft-knee gain computer in decibels, attack/release gain smoothing and makeup gain.
// Every lane has its own detector and gain.
class Compressor : public SynthComponent
{
  public:
    Compressor();
    ~Compressor() override = default;

    Parameter input_gain{"compressor-1input_gain", -10.0f, 10.0f, 0.0f};
    Parameter makeup_gain{"compressor-1makeup_gain", -3.0f, 20.0f, 0.0f};
    Parameter sidechain{"compressor-1sidechain", 0.0f, 1.0f, 0.0f};
    Parameter stereo_level_mode{"compressor-1stereo_level_mode", 0.0f, 2.0f, 0.0f};
    Parameter threshold{"compressor-1threshold", 0.001f, 1.0f, 0.12589f};
    Parameter ratio{"compressor-1ratio", 1.01f, 20.0f, 2.0f};
    Parameter knee{"compressor-1knee", 0.25119f, 1.0f, 0.50119f};
    Parameter attack{"compressor-1attack", 0.0f, 0.5f, 0.05f};
    Parameter release{"compressor-1release", 0.01f, 1.0f, 0.1f};
    Parameter gain_detection_attack{"compressor-1gain_detection_attack", 0.0f, 0.5f, 0.05f};
    Parameter gain_detection_release{"compressor-1gain_detection_release", 0.01f, 1.0f, 0.1f};

    float detectorLevels[numLanes] = {};
    float smoothedGains[numLanes] = {};

    void reset() override;
    void handleEvents(double) override {}
    void processRun(const SampleRun& run) noexcept override;
    // Bypassed, or every lane it computes settled where silence keeps it, under the settings of
    // the run that found it so.
    bool isAtRest() const noexcept override;

    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;

  private:
    enum InputIndex
    {
        mainInput,
        sidechainInput,
        inputGainInput,
        makeupInput,
        thresholdInput,
        ratioInput,
        kneeInput,
        attackInput,
        releaseInput,
        detectionAttackInput,
        detectionReleaseInput
    };
    static constexpr int numSettings = 9;

    // The settings of one lane for one sample, converted.
    struct Settings
    {
        float inputGain, makeup, thresholdDb, kneeWidth, ratio;
        float detectionAttack, detectionRelease, attack, release;
        // Levels up to this give no reduction (see unreducedLevelBound); -1 for none known.
        float unreducedBelow;
    };

    // The parameter values of a run, in InputIndex order from inputGainInput.
    struct RunValues
    {
        float values[numSettings];
    };

    // One exp or log conversion per lane, and one more slot for the unmodulated setting, kept for
    // the setting last seen (NaN at first, which never matches): a setting that only moves with a
    // knob or a modulation signal costs a comparison.
    static constexpr int unmodulatedSlot = numLanes;
    struct LaneConversion
    {
        float keys[numLanes + 1];
        float values[numLanes + 1] = {};

        LaneConversion() { invalidate(); }
        void invalidate() noexcept;
        template <typename Convert> float get(int slot, float x, Convert&& convert) noexcept
        {
            if (!(x == keys[slot]))
            {
                keys[slot] = x;
                values[slot] = convert(x);
            }
            return values[slot];
        }
    };

    void refreshSampleRate() noexcept;
    RunValues readParameters() const noexcept;
    // The settings of `slot` for these (modulated) values, through the slot's conversions.
    Settings convert(int slot, const float* values) noexcept;
    // Lane `lane`'s settings at a frame where a setting input reaches it.
    Settings modulatedSettings(const RunValues& base, int frame, int lane) noexcept;
    // What one run computes: the lanes, those an input reaches (a lane reached by none whose
    // state stays put is skipped) and those a setting input reaches; Main's frames (per lane in
    // Poly, the lanes' sum otherwise).
    struct RunLanes
    {
        RunValues values;
        uint32_t computed, reached, modulated;
        const float* main;
        int mainStride;
        bool mainPerLane;
    };
    template <int Mode>
    void computeRun(const SampleRun& run, const RunLanes& lanes, const Settings& unmodulated, RunOutput& out) noexcept;
    // One lane over the run, its state in locals.
    template <int Mode, bool Modulated, bool Sidechain>
    void computeLane(const SampleRun& run, const RunLanes& lanes, int lane, const Settings& unmodulated,
                     RunOutput& out) noexcept;
    // One sample of one lane: follower, gain computer, gain smoothing, makeup.
    template <int Mode>
    static StereoValue step(float& detector, float& gain, StereoValue x, StereoValue detection,
                            const Settings& s) noexcept;
    // Whether silence leaves the lane exactly as it is and outputs +0 under these settings.
    template <int Mode> bool staysSilent(int lane, const Settings& s, bool useSidechain) const noexcept;

    LaneConversion inputGains, makeupGains, thresholdsDb, kneeWidths;
    LaneConversion attacks, releases, detectionAttacks, detectionReleases;
    double cachedSampleRate = 0.0;
    float boundKeys[2] = {};
    float unreducedBound = -1.0f;

    // Lanes found settled in the last run, and the parameters, mode and rate it found them under.
    uint32_t settledLanes = 0;
    RunValues settledValues{};
    float settledMode = -1.0f;
    double settledRate = 0.0;
};

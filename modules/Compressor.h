#pragma once

#include "engine/SynthComponent.h"
#include "modules/CachedConversion.h"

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
    void processSample(double time) override;

    StereoValue processVoice(StereoValue input, int lane) noexcept;
    float detectLevel(StereoValue pair, int lane) noexcept;
    // Gain reduction in decibels (0 or more for a ratio above 1).
    float computeGainReduction(float level, int lane) noexcept;
    StereoValue smoothGain(StereoValue pair, float reduction, int lane) noexcept;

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

    float modulated(const Parameter& parameter, InputIndex index, int lane) const noexcept
    {
        return inputs[index]->getValue(parameter.getValue(), lane, 0);
    }
    void refreshSampleRate() noexcept;

    // Per-lane results of the exp and log conversions, recomputed when their input moves.
    struct LaneCache
    {
        CachedConversion inputGain, makeupGain, thresholdDb, kneeWidth;
        CachedConversion attack, release, detectionAttack, detectionRelease;
    };
    LaneCache caches[numLanes];
    double cachedSampleRate = 0.0;
};

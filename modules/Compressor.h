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

    // One exp or log conversion per lane, kept for the setting last seen (NaN at first, which
    // never matches), so a setting that only moves with a knob or a modulation signal costs a
    // comparison per sample.
    struct LaneConversion
    {
        alignas(64) float keys[numLanes];
        alignas(64) float values[numLanes] = {};

        LaneConversion() { invalidate(); }
        void invalidate() noexcept;
        template <typename Convert> float get(int lane, float x, Convert&& convert) noexcept
        {
            if (!(x == keys[lane]))
            {
                keys[lane] = x;
                values[lane] = convert(x);
            }
            return values[lane];
        }
        // The same for every lane; one vector pass when no setting moved.
        template <typename Convert> void refresh(const float* x, Convert&& convert) noexcept
        {
            int moved = 0;
            for (int v = 0; v < numLanes; ++v)
                moved |= x[v] != keys[v];
            if (moved != 0)
                for (int v = 0; v < numLanes; ++v)
                    get(v, x[v], convert);
        }
    };

    // Every lane at once: the settings in vector passes, then the per-lane dynamics.
    void processAllLanes(const float* input, float* output) noexcept;
    float detectWith(StereoValue pair, int lane, float attackCoefficient, float releaseCoefficient, int mode) noexcept;
    StereoValue smoothWith(StereoValue pair, float reduction, int lane, float attackCoefficient,
                           float releaseCoefficient) noexcept;

    LaneConversion inputGains, makeupGains, thresholdsDb, kneeWidths;
    LaneConversion attacks, releases, detectionAttacks, detectionReleases;
    double cachedSampleRate = 0.0;
};

#pragma once

#include "engine/SynthComponent.h"

// Follows its signed Main input, per lane and channel, with a one-pole follower that uses the
// attack time while the input lies above its state and the release time otherwise: turns an audio
// or control signal into a slower modulation signal.
class LevelDetector : public SynthComponent
{
  public:
    LevelDetector();
    ~LevelDetector() override = default;

    // An input gain in decibels, applied to the Main signal before the follower (saved as "inputGain").
    Parameter output_level{"level_detector-1output_level", -10.0f, 10.0f, 0.0f};
    Parameter attack{"level_detector-1attack", 0.0f, 0.5f, 0.05f};
    Parameter release{"level_detector-1release", 0.01f, 1.0f, 0.1f};

    alignas(64) float followerStates[numLanes][2] = {};

    void reset() override;
    void handleEvents(double time) override;
    void processSample(double time) override;
    // Advances the lane's two follower states and returns them.
    StereoValue processVoice(StereoValue input, int lane) noexcept;

    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;

  private:
    static constexpr int numValues = numLanes * 2;

    void refreshSampleRate() noexcept;
    // Every lane and channel at once: the modulated settings in vector passes, the conversions
    // only where a setting moved, then the followers.
    void processAllLanes(const float* __restrict x, float* __restrict y) noexcept;
    // The conversions of value i (lane 2i, channel i % 2) for these settings, where they moved.
    void refreshConversions(int i, float gainDb, float attackTime, float releaseTime) noexcept;

    // Per lane and channel (index 2 * lane + channel): the settings last converted and their
    // results; a NaN setting never matches, so it converts again.
    alignas(64) float gainKeys[numValues];
    alignas(64) float attackKeys[numValues];
    alignas(64) float releaseKeys[numValues];
    alignas(64) float gains[numValues] = {};
    alignas(64) float attackCoefficients[numValues] = {};
    alignas(64) float releaseCoefficients[numValues] = {};
    double cachedSampleRate = 0.0;
};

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
    void processRun(const SampleRun& run) noexcept override;
    // Bypassed, or every follower it computes at exactly +0, where silence keeps it.
    bool isAtRest() const noexcept override;

    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;

  private:
    static constexpr int numValues = numLanes * 2;
    // The conversions of the unmodulated settings, shared by every lane and channel.
    static constexpr int unmodulatedSlot = numValues;

    void refreshSampleRate() noexcept;
    // The conversions of slot i (value i is lane i / 2, channel i % 2) for these settings, where
    // they moved.
    void refreshConversions(int i, float gainDb, float attackTime, float releaseTime) noexcept;
    // At one frame, the settings of values first .. end - 1 read from the setting inputs (added to
    // the parameters' `base` values) and converted where they moved.
    void refreshModulated(int frame, int first, int end, const float* base) noexcept;

    // Per lane and channel (index 2 * lane + channel), then the unmodulated slot: the settings last
    // converted and their results; a NaN setting never matches, so it converts again.
    alignas(64) float gainKeys[numValues + 1];
    alignas(64) float attackKeys[numValues + 1];
    alignas(64) float releaseKeys[numValues + 1];
    alignas(64) float gains[numValues + 1] = {};
    alignas(64) float attackCoefficients[numValues + 1] = {};
    alignas(64) float releaseCoefficients[numValues + 1] = {};
    // The unmodulated settings' conversions repeated for every value, for a run nothing modulates.
    alignas(64) float runGains[numValues] = {};
    alignas(64) float runAttacks[numValues] = {};
    alignas(64) float runReleases[numValues] = {};
    double cachedSampleRate = 0.0;
};

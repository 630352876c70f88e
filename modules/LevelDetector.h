#pragma once

#include "engine/SynthComponent.h"
#include "modules/CachedConversion.h"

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

    float followerStates[numLanes][2] = {};

    void reset() override;
    void handleEvents(double time) override;
    void processSample(double time) override;
    // Advances the lane's two follower states and returns them.
    StereoValue processVoice(StereoValue input, int lane) noexcept;

    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;

  private:
    void refreshSampleRate() noexcept;

    struct ChannelCache
    {
        CachedConversion gain, attack, release;
    };
    ChannelCache caches[numLanes][2];
    double cachedSampleRate = 0.0;
};

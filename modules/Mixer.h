#pragma once

#include "engine/SynthComponent.h"

#include <atomic>

// Mixes four stereo inputs, each with its own level and an equal-power pan (a balance law on
// the stereo pair); the pans can be modulated.
class Mixer : public SynthComponent
{
  public:
    static constexpr int numChannels = 4;

    Mixer();
    ~Mixer() override = default;

    Parameter level1{"mixer-1level1", 0.0f, 1.0f, 0.5f};
    Parameter level2{"mixer-1level2", 0.0f, 1.0f, 0.5f};
    Parameter level3{"mixer-1level3", 0.0f, 1.0f, 0.5f};
    Parameter level4{"mixer-1level4", 0.0f, 1.0f, 0.5f};
    Parameter pan1{"mixer-1pan1", -90.0f, 90.0f, 0.0f};
    Parameter pan2{"mixer-1pan2", -90.0f, 90.0f, 0.0f};
    Parameter pan3{"mixer-1pan3", -90.0f, 90.0f, 0.0f};
    Parameter pan4{"mixer-1pan4", -90.0f, 90.0f, 0.0f};

    Parameter* const levelParameters[numChannels] = {&level1, &level2, &level3, &level4};
    Parameter* const panParameters[numChannels] = {&pan1, &pan2, &pan3, &pan4};
    // Each pan divided by 90; written by the pan listeners on the thread that sets the pan.
    std::atomic<float> panPositions[numChannels] = {};

    void handleEvents(double) override {}
    void processRun(const SampleRun& run) noexcept override;
    // Keeps no state: silence in gives silence out.
    bool isAtRest() const noexcept override { return true; }

    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;

  private:
    // Clamps a pan position to [-1, 1] (a NaN stays NaN) and refreshes the gains of that lane
    // and channel when the position moved.
    float refreshPan(float position, int lane, int channel) noexcept;
    // refreshPan for every lane of a channel, when any lane's position moved.
    void refreshLanes(int channel, const float* positions) noexcept;

    // cos and sin of the pan angle per channel and lane, for the position last seen (NaN at
    // first, which never matches).
    alignas(64) float seenPans[numChannels][numLanes];
    alignas(64) float panGainsLeft[numChannels][numLanes] = {};
    alignas(64) float panGainsRight[numChannels][numLanes] = {};
};

#pragma once

#include "engine/SynthComponent.h"

// Multiplies its "Main" input by its level plus the "Level" input: a VCA when an envelope feeds
// "Level". Silent until the level is raised or "Level" is fed.
class Amplifier : public SynthComponent
{
  public:
    Amplifier();
    ~Amplifier() override = default;

    Parameter level{"amplifier-1level", 0.0f, 1.0f, 0.0f};

    void handleEvents(double) override {}
    void processRun(const SampleRun& run) noexcept override;
    // Keeps no state: silence in gives silence out.
    bool isAtRest() const noexcept override { return true; }

    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
};

#pragma once

#include "engine/SynthComponent.h"

// A constant level, plus its "Level" input, on every lane: an offset or a fixed modulation source.
class DCGenerator : public SynthComponent
{
  public:
    DCGenerator();
    ~DCGenerator() override = default;

    Parameter level{"dc_generator-1level", -1.0f, 1.0f, 0.0f};

    void handleEvents(double) override {}
    void processRun(const SampleRun& run) noexcept override;
    // Keeps no state: with "Level" silent, a level of 0 gives silence.
    bool isAtRest() const noexcept override { return isBypassed() || level.getValue() == 0.0f; }

    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
};

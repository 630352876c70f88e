#pragma once

#include "engine/SynthComponent.h"

// A comparator per channel: 1 where "Main" lies above the threshold (plus the "Threshold"
// input), 0 elsewhere.
class BinaryConverter : public SynthComponent
{
  public:
    BinaryConverter();
    ~BinaryConverter() override = default;

    Parameter threshold{"binary_converter-1threshold", 0.0f, 1.0f, 0.5f};

    void handleEvents(double) override {}
    void processRun(const SampleRun& run) noexcept override;
    // Keeps no state, and silence lies at or below every threshold the parameter can hold.
    bool isAtRest() const noexcept override { return true; }

    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
};

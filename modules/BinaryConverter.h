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
    void processSample(double time) override;

    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
};

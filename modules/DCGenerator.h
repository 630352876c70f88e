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
    void processSample(double time) override;

    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
};

#pragma once

#include "engine/SynthComponent.h"

#include <functional>

// A test-only audio source in Poly mode: at every sample it asks `generate` for all 17 stereo
// lanes (given the sample index) and sends them to its connections.
class EffectSignalSource : public SynthComponent
{
  public:
    std::function<void(int64_t sample, StereoLanes& out)> generate;
    int64_t sample = 0;

    EffectSignalSource()
    {
        name = "Source";
        abbreviatedName = "Src";
        polyphonyMode.store(Poly);
    }
    juce::ValueTree toValueTree() override { return SynthComponent::toValueTree(); }
    void fromValueTree(const juce::ValueTree& t) override { SynthComponent::fromValueTree(t); }
    void handleEvents(double) override
    {
        MidiEvent e;
        while (eventQueue.tryDequeue(e))
        {
        }
    }
    void processSample(double) override
    {
        StereoLanes out = {};
        if (generate)
            generate(sample, out);
        ++sample;
        addToConnections(out);
    }

    // An impulse of `amount` on one lane and channel at sample `at`.
    static std::function<void(int64_t, StereoLanes&)> impulse(int64_t at, int lane, int channel, float amount = 1.0f)
    {
        return [=](int64_t n, StereoLanes& out)
        {
            if (n == at)
                out[lane][channel] = amount;
        };
    }
};

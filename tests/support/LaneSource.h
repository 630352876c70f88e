#pragma once

#include "engine/SynthComponent.h"

#include <functional>

// A test-only signal source: at every sample it writes `signal(sample, lanes)` (all 17 stereo
// lanes, zeroed first) into its destinations. Stays in Poly so every lane passes unchanged.
class LaneSource : public SynthComponent
{
  public:
    std::function<void(int64_t sample, StereoLanes& lanes)> signal;

    LaneSource()
    {
        name = "Lane Source";
        abbreviatedName = "Src";
    }

    // A constant on one lane (the global lane by default), both channels.
    static std::function<void(int64_t, StereoLanes&)> constant(float value, int lane = globalLane)
    {
        return [value, lane](int64_t, StereoLanes& out) { out[lane][0] = out[lane][1] = value; };
    }

    juce::ValueTree toValueTree() override { return SynthComponent::toValueTree(); }
    void fromValueTree(const juce::ValueTree& tree) override { SynthComponent::fromValueTree(tree); }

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
        if (signal)
            signal(sample, out);
        ++sample;
        addToConnections(out);
    }

  private:
    int64_t sample = 0;
};

#pragma once

#include "engine/SynthComponent.h"

#include <functional>

// A test signal source: at every sample it outputs `values` on all 17 lanes (or what `generator`
// writes for that sample), whatever the polyphony mode of the module it feeds.
class LaneSource : public SynthComponent
{
  public:
    LaneSource()
    {
        name = "Lane Source";
        abbreviatedName = "Src";
    }

    StereoLanes values = {};
    // Optional: fills the lanes for the given sample index (counted from the first render).
    std::function<void(int64_t sample, StereoLanes& out)> generator;

    void setLane(int lane, float left, float right)
    {
        values[lane][0] = left;
        values[lane][1] = right;
    }

    void setAll(float left, float right)
    {
        for (int v = 0; v < numLanes; ++v)
            setLane(v, left, right);
    }

    juce::ValueTree toValueTree() override { return SynthComponent::toValueTree(); }
    void fromValueTree(const juce::ValueTree& t) override { SynthComponent::fromValueTree(t); }

    void handleEvents(double) override
    {
        while (eventQueue.tryDequeue(currentEvent))
        {
        }
    }

    void processSample(double) override
    {
        StereoLanes out;
        std::memcpy(out, values, sizeof(out));
        if (generator)
            generator(sample, out);
        ++sample;
        // Always all lanes: the source's own polyphony mode must not hide lanes from the module under test.
        addAllLanesToConnections(out);
    }

  private:
    int64_t sample = 0;
};

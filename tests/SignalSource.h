#pragma once

#include "FilterResponse.h"
#include "engine/SynthComponent.h"
#include "support/ModuleHarness.h"

#include <functional>

// A test-only source: writes value(sample, lane, channel) into every lane of its destinations.
class SignalSource : public SynthComponent
{
  public:
    std::function<float(long, int, int)> value = [](long, int, int) { return 0.0f; };
    long sample = 0;

    SignalSource()
    {
        name = "Source";
        abbreviatedName = "Src";
    }
    juce::ValueTree toValueTree() override { return SynthComponent::toValueTree(); }
    void fromValueTree(const juce::ValueTree& t) override { SynthComponent::fromValueTree(t); }
    void handleEvents(double) override {}
    void processSample(double) override
    {
        StereoLanes out;
        for (int v = 0; v < numLanes; ++v)
            for (int c = 0; c < 2; ++c)
                out[v][c] = value(sample, v, c);
        ++sample;
        addToConnections(out);
    }

    void constant(float x)
    {
        value = [x](long, int, int) { return x; };
    }
    // A constant in one lane only.
    void constantInLane(int lane, float x)
    {
        value = [lane, x](long, int v, int) { return v == lane ? x : 0.0f; };
    }
};

// A module under test fed by `input` into its input 0 and recorded by `probe`.
struct FilterRig
{
    explicit FilterRig(double rate = 44100.0) : harness(rate) {}

    // `inputScale` scales the test signal on its way in (small levels keep a clipper linear).
    template <typename Module> std::shared_ptr<Module> place(std::shared_ptr<Module> module, float inputScale = 1.0f)
    {
        input = harness.add(std::make_shared<SignalSource>());
        harness.add(module);
        harness.connect(*input, *module, 0, inputScale);
        probe = harness.probe(*module);
        return module;
    }

    // A constant source into input `index` of `module` (global lane, so it merges into every voice).
    std::shared_ptr<SignalSource> modulate(SynthComponent& module, size_t index, float value)
    {
        auto source = harness.add(std::make_shared<SignalSource>());
        source->constantInLane(globalLane, value);
        harness.connect(*source, module, index);
        return source;
    }

    // Renders one sample with x in every lane (or in `lane` only) and returns lane `lane` left.
    float step(float x, int lane = globalLane)
    {
        input->constant(x);
        harness.render(1);
        return probe->left(probe->history.size() - 1, lane);
    }

    double gainAt(double frequency, int lane = globalLane)
    {
        return measureGain([this, lane](float x) { return step(x, lane); }, frequency, harness.synth.sampleRate, 0.3,
                           0.3);
    }

    ModuleHarness harness;
    std::shared_ptr<SignalSource> input;
    std::shared_ptr<ModuleHarness::Probe> probe;
};

// A filter with mode, cutoff, Q, gain and order settings placed in a FilterRig.
template <typename Filter> struct CoefficientFilterRig : FilterRig
{
    CoefficientFilterRig(float mode, float cutoff, float q, float gain = 0.0f, float order = 1.0f)
    {
        filter = place(std::make_shared<Filter>());
        filter->mode.setValue(mode);
        filter->cutoff.setValue(cutoff);
        filter->q.setValue(q);
        filter->gain.setValue(gain);
        filter->order.setValue(order);
    }
    std::shared_ptr<Filter> filter;
};

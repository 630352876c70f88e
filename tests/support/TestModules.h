/*
 * These modules let engine tests observe the engine. The source counts its resets and every event
 * it drains, and writes one value into each produced lane. The pass-through copies lanes from its
 * first input onward. The MIDI module hands each queued event on to the synth unchanged, so a test
 * sees where lanes and events went.
 */
#pragma once

#include "engine/MidiComponent.h"
#include "engine/SynthComponent.h"

// Minimal modules for engine tests: a source that writes a constant into every lane it produces,
// and a pass-through that forwards its first input.
class ConstantSource : public SynthComponent
{
public:
    explicit ConstantSource(float v = 1.0f, int numInputs = 1) : value(v)
    {
        name = "Constant";
        abbreviatedName = "Const";
        // Inputs are named "In 0", "In 1" and so on; the third argument is true for every input
        // but the first.
        for (int i = 0; i < numInputs; ++i)
            inputs.push_back(makeInput(("In " + std::to_string(i)).c_str(), "In", i > 0, this));
    }

    float value;
    int eventsSeen = 0;
    int resets = 0;

    void reset() override { ++resets; }
    juce::ValueTree toValueTree() override
    {
        auto t = SynthComponent::toValueTree();
        t.setProperty("type", "ConstantSource", nullptr);
        return t;
    }
    void fromValueTree(const juce::ValueTree& t) override { SynthComponent::fromValueTree(t); }
    void handleEvents(double) override
    {
        MidiEvent e;
        // The whole queue is drained on each call, so eventsSeen counts events, not calls.
        while (eventQueue.tryDequeue(e))
            ++eventsSeen;
    }
    void processSample(double) override
    {
        // Lanes from numLanes upwards stay zero from the value-initialisation.
        StereoLanes out {};
        for (int v = 0; v < numLanes; ++v)
            out[v][0] = out[v][1] = value;
        addToConnections(out);
    }
};

class PassThrough : public ConstantSource
{
public:
    // Two inputs are made, but processSample reads only inputs[0].
    PassThrough() : ConstantSource(0.0f, 2) { name = "Pass"; }
    void processSample(double) override
    {
        StereoLanes out {};
        for (int v = 0; v < numLanes; ++v)
        {
            // The base's value of 0 is never written out here; only the first input's lanes are
            // forwarded.
            out[v][0] = inputs[0]->lanes[v][0];
            out[v][1] = inputs[0]->lanes[v][1];
        }
        addToConnections(out);
    }
};

class NullMidiModule : public MidiComponent
{
public:
    NullMidiModule() { name = "Null"; }
    void process(double) override
    {
        // Needs synth to be set; each dequeued event passes through currentEvent to the synth with
        // no filtering.
        while (eventQueue.tryDequeue(currentEvent))
            synth->pushEvent(currentEvent);
    }
    juce::ValueTree toValueTree() override { return MidiComponent::toValueTree(); }
    void fromValueTree(const juce::ValueTree& t) override { MidiComponent::fromValueTree(t); }
};

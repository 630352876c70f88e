#pragma once

#include "engine/MidiComponent.h"
#include "engine/ModuleFactory.h"
#include "engine/SynthComponent.h"

#include <vector>

// Stand-in modules for patch, state and processor tests, known to the factory while a
// PatchTestTypes object lives.
//
// TestSource: inputs "Main" and "Mod.Depth"; writes `level` plus its "Main" input into every
// lane it produces, records every event it takes and counts resets. Saves "level".
class TestSource : public SynthComponent
{
  public:
    TestSource()
    {
        name = "Test Source";
        abbreviatedName = "TS";
        inputs.push_back(makeInput("Main", "Main", false, this));
        inputs.push_back(makeInput("Mod.Depth", "Mod", true, this));
    }

    Parameter level{"ts-1level", -100000.0f, 100000.0f, 0.0f};
    std::vector<MidiEvent> events;
    int resets = 0;

    void reset() override { ++resets; }
    juce::ValueTree toValueTree() override
    {
        auto t = SynthComponent::toValueTree();
        t.setProperty("type", "TestSource", nullptr);
        t.setProperty("level", static_cast<double>(level.getValue()), nullptr);
        return t;
    }
    void fromValueTree(const juce::ValueTree& t) override
    {
        SynthComponent::fromValueTree(t);
        level.setValue(static_cast<float>(static_cast<double>(t.getProperty("level", 0.0))));
    }
    void handleEvents(double) override
    {
        MidiEvent e;
        while (eventQueue.tryDequeue(e))
            events.push_back(e);
    }
    void processSample(double) override
    {
        StereoLanes out{};
        for (int v = 0; v < numLanes; ++v)
        {
            out[v][0] = level.getValue() + inputs[0]->lanes[v][0];
            out[v][1] = level.getValue() + inputs[0]->lanes[v][1];
        }
        addToConnections(out);
    }

    std::vector<MidiEvent> eventsOfType(int type) const
    {
        std::vector<MidiEvent> found;
        for (const auto& e : events)
            if (e.type == type)
                found.push_back(e);
        return found;
    }
};

// TestMidi: passes every event on unchanged and counts resets.
class TestMidi : public MidiComponent
{
  public:
    TestMidi() { name = "Test Midi"; }
    int resets = 0;

    void reset() override { ++resets; }
    void process(double) override
    {
        while (eventQueue.tryDequeue(currentEvent))
            synth->pushEvent(currentEvent);
    }
    juce::ValueTree toValueTree() override
    {
        auto t = MidiComponent::toValueTree();
        t.setProperty("type", "TestMidi", nullptr);
        return t;
    }
    void fromValueTree(const juce::ValueTree& t) override { MidiComponent::fromValueTree(t); }
};

struct PatchTestTypes
{
    ScopedExtraModuleType source{"TestSource", [] { return std::make_shared<TestSource>(); }};
    ScopedExtraModuleType midi{"TestMidi", [] { return std::make_shared<TestMidi>(); }};
};

// A TestSource state tree with the given id and level, as a patch stores it.
inline juce::ValueTree testSourceTree(int id, float level = 0.0f)
{
    TestSource s;
    s.id = id;
    s.level.setValue(level);
    return s.toValueTree();
}

inline juce::ValueTree testMidiTree(int id)
{
    TestMidi m;
    m.id = id;
    return m.toValueTree();
}

#pragma once

#include "engine/MidiComponent.h"
#include "engine/ModuleFactory.h"
#include "engine/SynthComponent.h"

#include <new>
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

// HungryModule: a TestSource that counts its live instances. When its state says "starve", its
// reset throws std::bad_alloc, as a module's buffer allocation does when memory runs out.
class HungryModule : public TestSource
{
  public:
    static inline int live = 0;
    bool starve = false;

    HungryModule() { ++live; }
    ~HungryModule() override { --live; }

    void reset() override
    {
        TestSource::reset();
        if (starve)
            throw std::bad_alloc();
    }
    juce::ValueTree toValueTree() override
    {
        auto t = TestSource::toValueTree();
        t.setProperty("type", "HungryModule", nullptr);
        t.setProperty("starve", starve, nullptr);
        return t;
    }
    void fromValueTree(const juce::ValueTree& t) override
    {
        TestSource::fromValueTree(t);
        starve = t.getProperty("starve", false);
    }
};

struct PatchTestTypes
{
    ScopedExtraModuleType source{"TestSource", [] { return std::make_shared<TestSource>(); }};
    ScopedExtraModuleType midi{"TestMidi", [] { return std::make_shared<TestMidi>(); }};
    ScopedExtraModuleType hungry{"HungryModule", [] { return std::make_shared<HungryModule>(); }};
};

// A TestSource state tree with the given id and level, as a patch stores it.
inline juce::ValueTree testSourceTree(int id, float level = 0.0f)
{
    TestSource s;
    s.id = id;
    s.level.setValue(level);
    return s.toValueTree();
}

// A HungryModule state tree; a starving one cannot be built.
inline juce::ValueTree hungryModuleTree(int id, bool starve)
{
    HungryModule m;
    m.id = id;
    m.starve = starve;
    return m.toValueTree();
}

inline juce::ValueTree testMidiTree(int id)
{
    TestMidi m;
    m.id = id;
    return m.toValueTree();
}

#pragma once

#include "support/ModuleHarness.h"

#include <memory>
#include <vector>

// An audio module that records every event voice allocation dispatches to it, with the time of
// the sample at which it took the event (the start of the block).
class EventRecorder : public SynthComponent
{
  public:
    struct Received
    {
        MidiEvent event;
        double blockTime;
    };

    EventRecorder()
    {
        name = "Recorder";
        abbreviatedName = "Rec";
        received.reserve(8192);
    }

    juce::ValueTree toValueTree() override { return SynthComponent::toValueTree(); }
    void fromValueTree(const juce::ValueTree& t) override { SynthComponent::fromValueTree(t); }
    void handleEvents(double time) override
    {
        MidiEvent e;
        while (eventQueue.tryDequeue(e))
            received.push_back({e, time});
    }
    void processSample(double) override {}

    std::vector<Received> received;
};

// A real Synth and registry with a recorder at the end of the chain; MIDI modules run in the
// engine's own MIDI stage.
class MidiChainFixture
{
  public:
    explicit MidiChainFixture(double sampleRate = 44100.0, int blockSize = 64)
        : harness(sampleRate, blockSize), recorder(harness.add(std::make_shared<EventRecorder>()))
    {
    }

    template <typename Module> std::shared_ptr<Module> addMidi(std::shared_ptr<Module> module, int id)
    {
        module->id = id;
        harness.registry.addMidiComponent(module);
        return module;
    }

    // Renders one block and returns the events that reached the recorder in it.
    std::vector<MidiEvent> block()
    {
        recorder->received.clear();
        harness.render(harness.synth.blockSize);
        std::vector<MidiEvent> events;
        for (const auto& r : recorder->received)
            events.push_back(r.event);
        return events;
    }

    // Sets the transport position, then renders one block.
    std::vector<MidiEvent> blockAt(double ppq)
    {
        harness.synth.ppqPosition = ppq;
        return block();
    }

    static std::vector<MidiEvent> ofType(const std::vector<MidiEvent>& events, int type)
    {
        std::vector<MidiEvent> out;
        for (const auto& e : events)
            if (e.type == type)
                out.push_back(e);
        return out;
    }

    bool anyVoiceActive() const
    {
        for (const auto& v : harness.synth.voices)
            if (v.active)
                return true;
        return false;
    }

    ModuleHarness harness;
    std::shared_ptr<EventRecorder> recorder;
};

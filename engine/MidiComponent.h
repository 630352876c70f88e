#pragma once

#include "engine/EventQueue.h"
#include "engine/Parameter.h"
#include "engine/Synth.h"

#include <atomic>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>
#include <string>

// Base class of every MIDI module: it takes the events of its receive channels in the MIDI chain
// and sends transformed events on through the Synth.
class alignas(64) MidiComponent
{
public:
    MidiComponent();
    virtual ~MidiComponent();
    MidiComponent(const MidiComponent&) = delete;
    MidiComponent& operator=(const MidiComponent&) = delete;

    std::string name;
    std::string abbreviatedName;
    int32_t id = -1;
    juce::Colour colour { 0u };
    Synth* synth = nullptr;
    Parameter bypass { "synthcomponent-1bypassed", 0.0f, 1.0f, 0.0f };
    EventQueue eventQueue;
    MidiEvent currentEvent;
    std::atomic<uint16_t> receivingMidiChannels { 0x0001 };
    std::atomic<int32_t> sendingMidiChannel { 17 };

    virtual void process(double time) = 0;
    virtual void reset() {}
    // Abstract, with the base part of the saved state as body: every module calls
    // MidiComponent::toValueTree() / fromValueTree() first, then adds "type" and its own keys.
    virtual juce::ValueTree toValueTree() = 0;
    virtual void fromValueTree(const juce::ValueTree& tree) = 0;

    std::string getDisplayName() const;

    bool isBypassed() const noexcept { return bypass.getValue() != 0.0f; }
    bool receivesChannel(int channel) const noexcept
    {
        return channel >= 1 && channel <= 16 && ((receivingMidiChannels.load(std::memory_order_relaxed) >> (channel - 1)) & 1u) != 0;
    }
    // The channel of an event sent for `incoming`: the sending channel, or the incoming one at 17.
    uint8_t outgoingChannel(const MidiEvent& incoming) const noexcept
    {
        const int c = sendingMidiChannel.load(std::memory_order_relaxed);
        return c >= 1 && c <= 16 ? static_cast<uint8_t>(c) : incoming.channel;
    }
};

/*
 * Saves and restores the fields every MIDI module shares: id, names, colour, bypass and channel
 * settings. fromValueTree falls back to a default for each missing key. Modules layer their own
 * keys on top of this tree.
 */
#include "engine/MidiComponent.h"

#include "engine/ColourHex.h"

MidiComponent::MidiComponent()
{
    currentEvent.pitchOffset = 0.0f;
}

MidiComponent::~MidiComponent() = default;

std::string MidiComponent::getDisplayName() const
{
    // Example: name "Transposer" and id 3 give "Transposer 3".
    return name + " " + std::to_string(id);
}

juce::ValueTree MidiComponent::toValueTree()
{
    juce::ValueTree tree("juce::Component");
    tree.setProperty("id", id, nullptr);
    tree.setProperty("name", juce::String(name), nullptr);
    tree.setProperty("abbreviatedName", juce::String(abbreviatedName), nullptr);
    tree.setProperty("colour", colourToHexString(colour), nullptr);
    tree.setProperty("bypassed", isBypassed(), nullptr);
    // The 16-bit receive mask is stored as an int, with bit 0 meaning channel 1.
    tree.setProperty("receivingMidiChannels", static_cast<int>(receivingMidiChannels.load()), nullptr);
    tree.setProperty("sendingMidiChannel", static_cast<int>(sendingMidiChannel.load()), nullptr);
    return tree;
}

void MidiComponent::fromValueTree(const juce::ValueTree& tree)
{
    id = static_cast<int>(tree.getProperty("id", -1));
    name = tree.getProperty("name", "").toString().toStdString();
    abbreviatedName = tree.getProperty("abbreviatedName", "").toString().toStdString();
    colour = colourFromHex(tree.getProperty("colour", "808080").toString());
    bypass.setValue(static_cast<bool>(tree.getProperty("bypassed", false)) ? 1.0f : 0.0f);
    // Keeps the low 16 bits, one per receive channel. A missing key gives 1, which is channel 1
    // only.
    receivingMidiChannels.store(static_cast<uint16_t>(static_cast<int>(tree.getProperty("receivingMidiChannels", 1)) & 0xFFFF));
    // The value is clamped to 1..17, so 0 becomes 1. 17, also the default, makes outgoingChannel
    // keep the incoming channel.
    sendingMidiChannel.store(juce::jlimit(1, 17, static_cast<int>(tree.getProperty("sendingMidiChannel", 17))));
}

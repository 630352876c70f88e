#include "modules/Transposer.h"

#include "engine/ColourHex.h"

Transposer::Transposer()
{
    name = "Transposer";
    abbreviatedName = "Transp";
    colour = colourFromHex("#f0ff50");
}

void Transposer::process(double)
{
    while (eventQueue.tryDequeue(currentEvent))
    {
        if (currentEvent.type == noteOff || currentEvent.type == noteOn)
        {
            const float whole = 12.0f * transposeOctave.getValue() + transposeSemitones.getValue();
            const double shift = static_cast<double>(whole) + static_cast<double>(transposeCents.getValue()) * 0.01;
            currentEvent.pitchOffset += static_cast<float>(shift);
        }
        currentEvent.channel = outgoingChannel(currentEvent);
        synth->pushEvent(currentEvent);
    }
}

juce::ValueTree Transposer::toValueTree()
{
    auto tree = MidiComponent::toValueTree();
    tree.setProperty("type", "Transposer", nullptr);
    tree.setProperty("transposeOctaves", static_cast<double>(transposeOctave.getValue()), nullptr);
    tree.setProperty("transposeSemitones", static_cast<double>(transposeSemitones.getValue()), nullptr);
    tree.setProperty("transposeCents", static_cast<double>(transposeCents.getValue()), nullptr);
    return tree;
}

void Transposer::fromValueTree(const juce::ValueTree& tree)
{
    MidiComponent::fromValueTree(tree);
    transposeOctave.setValue(static_cast<float>(tree.getProperty("transposeOctaves", transposeOctave.defaultValue)));
    transposeSemitones.setValue(static_cast<float>(tree.getProperty("transposeSemitones", transposeSemitones.defaultValue)));
    transposeCents.setValue(static_cast<float>(tree.getProperty("transposeCents", transposeCents.defaultValue)));
}

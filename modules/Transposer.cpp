/*
 * Forwards every queued MIDI event to the synth, adding the octave, semitone and cents settings to
 * the pitch offset of note-ons and note-offs only, and saves or restores those three settings
 * under their own keys.
 */
#include "modules/Transposer.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"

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
            // The shift is in semitones: octave 1, semitones -2 and cents 25 give 12 - 2 + 0.25 =
            // 10.25, added on top of any offset already on the event.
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
    saveParameter(tree, "transposeOctaves", transposeOctave);
    saveParameter(tree, "transposeSemitones", transposeSemitones);
    saveParameter(tree, "transposeCents", transposeCents);
    return tree;
}

void Transposer::fromValueTree(const juce::ValueTree& tree)
{
    MidiComponent::fromValueTree(tree);
    // These keys must match those written by toValueTree, including the plural "transposeOctaves".
    restoreParameter(tree, "transposeOctaves", transposeOctave);
    restoreParameter(tree, "transposeSemitones", transposeSemitones);
    restoreParameter(tree, "transposeCents", transposeCents);
}

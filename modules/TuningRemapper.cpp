/*
 * Adds a just-intonation correction to each note-on's pitch offset unless the system is 12-TET,
 * forwarding every event to the synth. The correction is the table entry for the note's degree
 * above the key, plus, in base-frequency mode 1, the entry found from the base note's distance
 * from A.
 */
#include "modules/TuningRemapper.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"

#include <cstdlib>

namespace
{
// The spelled note used for each degree above the key (a minor third reads Eb, a tritone F#).
constexpr int entryForDegree[12] = {0, 1, 3, 5, 6, 7, 8, 10, 12, 13, 15, 16};

// Index of the note A in the spelled-note table: the base frequency stays put on A.
constexpr int spelledA = 13;

// Parameter values used as table indices, kept in range whatever was stored (NaN reads as 0).
int clampedIndex(float value, int maxIndex) noexcept
{
    // Negative, zero and NaN values all fail this test and map to 0; fractions truncate, so 3.7
    // gives 3.
    if (!(value > 0.0f))
        return 0;
    return value >= static_cast<float>(maxIndex) ? maxIndex : static_cast<int>(value);
}
} // namespace

TuningRemapper::TuningRemapper()
    : justIntonationOffsets{0.0f,      -0.29328f, 0.11731f,  0.0391f,  -0.05865f, 0.15641f,
                            -0.13683f, -0.01955f, -0.09776f, 0.09776f, 0.01955f,  -0.27373f,
                            0.13686f,  -0.15641f, -0.0391f,  0.17596f, -0.11731f}
{
    name = "Tuning Remapper";
    abbreviatedName = "Tune";
    colour = colourFromHex("#ff9afa");
}

float TuningRemapper::correctionFor(int note) const noexcept
{
    const int k = clampedIndex(key.getValue(), 11);
    // Keeps the degree in 0..11 for notes below the key too: note 2 with key 4 gives (-2 + 12) %
    // 12 = 10.
    const int degree = ((note - k) % 12 + 12) % 12;
    const float offset = justIntonationOffsets[static_cast<size_t>(entryForDegree[degree])];
    if (clampedIndex(baseFrequencyMode.getValue(), 1) != 1)
        return offset;
    const int baseKey = clampedIndex(baseFrequencyKey.getValue(), numSpelledNotes - 1);
    // Base key 5 gives |5 - 13| = 8, so entry 8 (-0.09776) is added to the degree's offset.
    return justIntonationOffsets[static_cast<size_t>(std::abs(baseKey - spelledA) % numSpelledNotes)] + offset;
}

void TuningRemapper::process(double)
{
    // Read once per call, so every event dequeued in this call uses the same system.
    const int system = clampedIndex(tuningSystem.getValue(), justPtolemaic);
    while (eventQueue.tryDequeue(currentEvent))
    {
        if (system != twelveTet && currentEvent.type == noteOn)
            currentEvent.pitchOffset = correctionFor(currentEvent.data1) + currentEvent.pitchOffset;
        currentEvent.channel = outgoingChannel(currentEvent);
        synth->pushEvent(currentEvent);
    }
}

juce::ValueTree TuningRemapper::toValueTree()
{
    auto tree = MidiComponent::toValueTree();
    tree.setProperty("type", "TuningRemapper", nullptr);
    saveParameter(tree, "tuningSystem", tuningSystem);
    saveParameter(tree, "key", key);
    saveParameter(tree, "baseFrequencyMode", baseFrequencyMode);
    saveParameter(tree, "baseFrequencyKey", baseFrequencyKey);
    return tree;
}

void TuningRemapper::fromValueTree(const juce::ValueTree& tree)
{
    MidiComponent::fromValueTree(tree);
    restoreParameter(tree, "tuningSystem", tuningSystem);
    restoreParameter(tree, "key", key);
    restoreParameter(tree, "baseFrequencyMode", baseFrequencyMode);
    restoreParameter(tree, "baseFrequencyKey", baseFrequencyKey);
}

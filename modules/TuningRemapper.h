#pragma once

#include "engine/MidiComponent.h"

#include <array>

// Retunes note-ons from equal temperament to just intonation on a chosen key by adding a small
// correction, in semitones, to each note-on's pitch offset. Note numbers stay as they are.
class TuningRemapper : public MidiComponent
{
  public:
    enum TuningSystem
    {
        twelveTet = 0,
        justPtolemaic = 1
    };

    // The spelled notes C, C#, Db, D, D#, Eb, E, F, F#, Gb, G, G#, Ab, A, A#, Bb, B.
    static constexpr int numSpelledNotes = 17;

    TuningRemapper();

    Parameter tuningSystem{"tuning_remapper-1tuning_system", 0.0f, 1.0f, 0.0f};
    Parameter key{"tuning_remapper-1key", 0.0f, 11.0f, 0.0f};
    Parameter baseFrequencyMode{"tuning_remapper-1base_frequency_mode", 0.0f, 1.0f, 0.0f};
    Parameter baseFrequencyKey{"tuning_remapper-1base_frequency_key", 0.0f, 16.0f, 0.0f};

    // Just interval less the equal-tempered one, in semitones, per spelled note above C.
    const std::array<float, numSpelledNotes> justIntonationOffsets;

    void process(double time) override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;

  private:
    float correctionFor(int note) const noexcept;
};

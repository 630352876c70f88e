#pragma once

#include "engine/MidiComponent.h"

// Shifts the pitch of the notes it receives by octaves, semitones and cents. Note numbers stay
// as they are (the shift travels in the event's pitch offset), so note-offs still find their voice.
class Transposer : public MidiComponent
{
  public:
    Transposer();

    Parameter transposeOctave{"transposer-1transpose_octave", -5.0f, 5.0f, 0.0f};
    Parameter transposeSemitones{"transposer-1transpose_semitones", -12.0f, 12.0f, 0.0f};
    Parameter transposeCents{"transposer-1transpose_cents", -50.0f, 50.0f, 0.0f};

    void process(double time) override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;
};

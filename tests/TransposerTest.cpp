/*
 * Checks that Transposer modules in a MIDI chain add their octave, semitone and cent settings to
 * each note event's pitch offset, leaving note numbers and non-note events unchanged.
 */
#include "modules/Transposer.h"
#include "MidiChainFixture.h"

#include <gtest/gtest.h>

TEST(Transposer, ShiftsNoteEventsAndAddsToAnEarlierOffset)
{
    MidiChainFixture chain;
    auto first = chain.addMidi(std::make_shared<Transposer>(), 0);
    first->transposeCents.setValue(50.0f);
    auto second = chain.addMidi(std::make_shared<Transposer>(), 1);
    second->transposeOctave.setValue(1.0f);
    second->transposeSemitones.setValue(-2.0f);
    second->transposeCents.setValue(25.0f);

    chain.harness.noteOn(60, 100);
    chain.harness.controller(20, 64);
    chain.harness.noteOff(60);
    const auto events = chain.block();

    ASSERT_EQ(events.size(), 3u);
    // The first module adds 50 cents (0.5 semitones) and the second adds 12 − 2 + 0.25 = 10.25,
    // and the two offsets add up.
    const float shifted = static_cast<float>(0.5 + 10.25);
    EXPECT_EQ(events[0].type, noteOn);
    EXPECT_EQ(events[0].data1, 60) << "note numbers stay, so the note-off finds its voice";
    EXPECT_FLOAT_EQ(events[0].pitchOffset, shifted);
    EXPECT_EQ(events[1].type, controller);
    EXPECT_EQ(events[1].pitchOffset, 0.0f);
    EXPECT_EQ(events[2].type, noteOff);
    EXPECT_FLOAT_EQ(events[2].pitchOffset, shifted);
    // The note-off keeps the note-on's voice, so no voice is left sounding.
    EXPECT_EQ(events[2].voiceIndex, events[0].voiceIndex);
    EXPECT_FALSE(chain.anyVoiceActive());
}

TEST(Transposer, ReadsItsParametersForEveryBlock)
{
    MidiChainFixture chain;
    auto t = chain.addMidi(std::make_shared<Transposer>(), 0);

    t->transposeSemitones.setValue(12.0f);
    chain.harness.noteOn(60);
    EXPECT_FLOAT_EQ(chain.block().at(0).pitchOffset, 12.0f);

    t->transposeOctave.setValue(-5.0f);
    t->transposeSemitones.setValue(-12.0f);
    t->transposeCents.setValue(-50.0f);
    chain.harness.noteOn(61);
    // −5 octaves, −12 semitones and −50 cents give −60 − 12 − 0.5 = −72.5, which the next block
    // picks up.
    EXPECT_FLOAT_EQ(chain.block().at(0).pitchOffset, -72.5f);
}

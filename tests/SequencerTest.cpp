/*
 * Drives a Sequencer through a MIDI chain whose blocks are placed by beat position. The tests
 * check which step fires at each position, the events it sends with their channels and timing, and
 * how pending note-offs end on bypass, reset, destruction and a full event queue. SequencerChain
 * builds a fresh chain for each test. numberStepsByNote makes a note number name its step, and
 * firedStep reads that step back from one block's events.
 */
#include "modules/Sequencer.h"
#include "MidiChainFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
// 1000 Hz with 100-sample blocks: every block is 0.1 s long, so event times are easy to read.
struct SequencerChain : MidiChainFixture
{
    SequencerChain() : MidiChainFixture(1000.0, 100)
    {
        seq = addMidi(std::make_shared<Sequencer>(), 0);
        // Bypass is cleared so that steps fire in every test.
        seq->bypass.setValue(0.0f);
    }

    // Step i plays note i, so a note number names the step that fired.
    void numberStepsByNote()
    {
        for (size_t i = 0; i < Sequencer::numSteps; ++i)
        {
            // For example, step 13 gets octave 1 and note 1, and so sounds as note 13.
            seq->octaves[i].setValue(static_cast<float>(i / 12));
            seq->notes[i].setValue(static_cast<float>(i % 12));
        }
    }

    // The step fired by a block (-1 for none); a block must fire at most one.
    static int firedStep(const std::vector<MidiEvent>& events)
    {
        const auto ons = ofType(events, noteOn);
        // A second note-on in one block fails the calling test, yet the first one is still
        // returned.
        EXPECT_LE(ons.size(), 1u);
        return ons.empty() ? -1 : ons[0].data1;
    }

    std::shared_ptr<Sequencer> seq;
};
} // namespace

TEST(Sequencer, DefaultPatternFollowsTheTransportAt120Bpm)
{
    SequencerChain chain;
    std::vector<std::vector<MidiEvent>> blocks;
    for (int k = 0; k < 12; ++k)
        blocks.push_back(chain.blockAt(0.2 * k)); // 120 BPM: 0.1 s is 0.2 beats

    // The first block only takes the position, and blocks up to beat 0.8 stay inside step 0. So
    // nothing fires until block 5 reaches beat 1.0, at 0.5 s.
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(blocks[static_cast<size_t>(k)].empty()) << "block " << k;

    const auto& first = blocks[5];
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].type, noteOn);
    EXPECT_EQ(first[0].data1, 48);
    EXPECT_EQ(first[0].data2, 88);
    EXPECT_EQ(first[0].channel, 1);
    EXPECT_DOUBLE_EQ(first[0].time, 0.5);
    EXPECT_EQ(first[1].type, controller);
    EXPECT_EQ(first[1].data1, 1);
    EXPECT_EQ(first[1].data2, 0);

    // Step 2 starts at beat 2 (1.0 s); step 1's note-off is due at 1.0 s and leaves with the
    // first block that starts after it.
    EXPECT_EQ(chain.ofType(blocks[10], noteOn).size(), 1u);
    EXPECT_TRUE(chain.ofType(blocks[10], noteOff).empty());
    const auto offs = chain.ofType(blocks[11], noteOff);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].data1, 48);
    EXPECT_DOUBLE_EQ(offs[0].time, 1.0);
    EXPECT_EQ(offs[0].voiceIndex, first[0].voiceIndex) << "the note-off ends the voice step 1 started";

    // Step 1's indicator clears once its note has ended, while step 2's is lit.
    EXPECT_EQ(chain.seq->indicators[1].getValue(), 0.0f);
    EXPECT_EQ(chain.seq->indicators[2].getValue(), 1.0f);
}

TEST(Sequencer, FiresTheStepUnderTheCurrentPosition)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        float steps;     // stored as is, without the Parameter's clamp
        float startMode; // likewise
        double playStart;
        std::vector<double> positions;
        std::vector<int> fired;
    };
    // Traced cases: with 4 steps, beat 4 wraps to step 0. Moving back within step 5 fires it
    // again. A jump from 5.2 to 9.5 fires step 9 alone. Start mode 1 counts from playStart, so 9.0
    // with a start of 10 is step -1, that is 15. A NaN position fires nothing, and the next block
    // only retakes the position. Steps clamp to 1 through 16, with NaN counted as 1. Start mode 7
    // ignores the 0.7 start, so 3.5 is step 3.
    const Case cases[] = {
        {"4 steps wrap to step 0", 4, 0, 0, {0, 1, 2, 3, 4, 5}, {-1, 1, 2, 3, 0, 1}},
        {"1 step fires every beat", 1, 0, 0, {0.5, 1.2, 2.1, 2.6}, {-1, 0, 0, -1}},
        {"moving within a step", 16, 0, 0, {0.1, 0.5, 0.9}, {-1, -1, -1}},
        {"jump back within a step", 16, 0, 0, {5.6, 5.2}, {-1, 5}},
        {"jump over steps", 16, 0, 0, {5.2, 9.5}, {-1, 9}},
        {"16 steps wrap", 16, 0, 0, {15.5, 16.5}, {-1, 0}},
        {"relative before the start point", 16, 1, 10, {8.5, 9.0, 10.0}, {-1, 15, 0}},
        {"relative to the start point", 4, 1, 2.5, {2.5, 3.5, 6.5}, {-1, 1, 0}},
        {"broken transport plays nothing", 16, 0, 0, {1, nan, 2, 3}, {-1, -1, -1, 3}},
        {"too many steps play 16", 1.0e9f, 0, 0, {15.5, 16.5}, {-1, 0}},
        {"no steps play one", -3, 0, 0, {0.5, 1.2}, {-1, 0}},
        {"NaN steps play one", std::numeric_limits<float>::quiet_NaN(), 0, 0, {0.5, 1.2}, {-1, 0}},
        {"unknown start mode counts from zero", 16, 7, 0.7, {2.5, 3.5}, {-1, 3}},
    };
    for (const auto& c : cases)
    {
        SequencerChain chain;
        chain.numberStepsByNote();
        chain.seq->steps.value.store(c.steps);
        chain.seq->startMode.value.store(c.startMode);
        chain.harness.synth.ppqAtPlayStart = c.playStart;
        std::vector<int> fired;
        for (double p : c.positions)
            fired.push_back(SequencerChain::firedStep(chain.blockAt(p)));
        EXPECT_EQ(fired, c.fired) << c.what;
    }
}

TEST(Sequencer, NoteOnStartModeRestartsAtStepZero)
{
    SequencerChain chain;
    chain.numberStepsByNote();
    // Start mode 2 restarts on a received note-on. Position 36 is taken first, so the note's block
    // is not the chain's first block.
    chain.seq->startMode.setValue(2.0f);

    chain.blockAt(36.0);
    chain.harness.noteOn(72);
    const auto events = chain.blockAt(37.25);
    const auto ons = chain.ofType(events, noteOn);
    ASSERT_EQ(ons.size(), 2u);
    EXPECT_EQ(ons[0].data1, 72) << "the received note-on passes on";
    EXPECT_EQ(ons[1].data1, 0) << "step 0 fires in the same block";

    // Half a beat later no step fires, and a full beat later step 1 does.
    EXPECT_EQ(SequencerChain::firedStep(chain.blockAt(37.75)), -1);
    EXPECT_EQ(SequencerChain::firedStep(chain.blockAt(38.25)), 1);
}

TEST(Sequencer, OutputChannelRule)
{
    struct Case
    {
        int sending;
        int hostChannel;
        int expectGenerated;
        int expectPassed;
    };
    // The receive mask 0x0004 takes channel 3 but not channel 2. A sending channel of 17 puts
    // generated events on channel 1 while received ones keep theirs. Sending channel 5 moves
    // received events too.
    const Case cases[] = {
        {17, 3, 1, 3}, // generated events on channel 1, received ones keep their own
        {5, 3, 5, 5},
        {5, 2, 5, 2}, // not a receive channel: passes by the module unchanged
    };
    for (const auto& c : cases)
    {
        SequencerChain chain;
        chain.seq->receivingMidiChannels = 0x0004;
        chain.seq->sendingMidiChannel = c.sending;
        chain.blockAt(0.5);
        chain.harness.controller(20, 99, c.hostChannel);
        // The first block took the position, so this block carries step 1's note-on and controller
        // plus the passed controller 20, which makes three events.
        const auto events = chain.blockAt(1.0);
        for (const auto& e : events)
        {
            const bool passed = e.type == controller && e.data1 == 20;
            EXPECT_EQ(e.channel, passed ? c.expectPassed : c.expectGenerated)
                << "sending " << c.sending << " type " << e.type;
        }
        EXPECT_EQ(events.size(), 3u);
    }
}

TEST(Sequencer, NoteOffGoesOutOnItsNoteOnChannel)
{
    SequencerChain chain;
    chain.seq->sendingMidiChannel = 5;
    // Length 0 makes the note-off due at the note-on's own time. It still leaves only with a later
    // block, so the voice is active after block 1.0.
    for (auto& l : chain.seq->lengths)
        l.setValue(0.0f);
    chain.blockAt(0.5);
    chain.blockAt(1.0);
    ASSERT_TRUE(chain.anyVoiceActive());

    // The note-off keeps the channel its note-on used, even after the sending channel changes.
    chain.seq->sendingMidiChannel = 7;
    const auto offs = chain.ofType(chain.blockAt(1.2), noteOff);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].channel, 5);
    EXPECT_FALSE(chain.anyVoiceActive());
}

TEST(Sequencer, NoteLengthFollowsATempoThatMakesSense)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        float length;
        double bpm;
        double expectedSeconds;
    };
    // Length counts beats of 60 / bpm seconds each, so 2 beats at 60 BPM last 2 s and 0.5 at 240
    // BPM last 0.125 s. Zero, negative, NaN and infinite tempos give the 120 BPM result.
    const Case cases[] = {
        {0, 120, 0.0}, {1, 120, 0.5}, {2, 60, 2.0},           {0.5, 240, 0.125},
        {1, 0, 0.5},   {1, -30, 0.5}, {1, std::nan(""), 0.5}, {1, inf, 0.5},
    };
    for (const auto& c : cases)
    {
        SequencerChain chain;
        chain.harness.synth.bpm = c.bpm;
        for (auto& l : chain.seq->lengths)
            l.setValue(c.length);
        chain.blockAt(0.5);
        const auto ons = chain.ofType(chain.blockAt(1.0), noteOn);
        ASSERT_EQ(ons.size(), 1u);

        double deliveringBlockStart = chain.harness.time();
        std::vector<MidiEvent> offs;
        // Repeated blocks at beat 1.0 fire no further step. Up to 40 blocks (4 s) run until the
        // note-off appears, recording the start time of the block that carried it.
        for (int k = 0; k < 40 && offs.empty(); ++k)
        {
            deliveringBlockStart = chain.harness.time();
            offs = chain.ofType(chain.blockAt(1.0), noteOff);
        }
        ASSERT_EQ(offs.size(), 1u) << "bpm " << c.bpm;
        EXPECT_NEAR(offs[0].time - ons[0].time, c.expectedSeconds, 1e-12) << "bpm " << c.bpm;
        EXPECT_GT(deliveringBlockStart, offs[0].time) << "sent by the first block that starts after its off time";
        // So the off time lies within the 0.1 s before the delivering block starts. An off exactly
        // at a block start waits for the next block.
        EXPECT_LE(deliveringBlockStart - 0.1, offs[0].time);
    }
}

TEST(Sequencer, BypassEndsSoundingNotesAndClearsTheirSteps)
{
    SequencerChain chain;
    chain.numberStepsByNote();
    // Length 16 keeps both notes sounding. Controller types are 20 plus the step index, so steps 1
    // and 2 use controllers 21 and 22.
    for (auto& l : chain.seq->lengths)
        l.setValue(16.0f);
    for (size_t i = 0; i < Sequencer::numSteps; ++i)
        chain.seq->ccTypes[i].setValue(static_cast<float>(20 + i));
    chain.seq->ccAmounts[1].setValue(1.0f);
    chain.blockAt(0.0);
    chain.blockAt(1.0);
    chain.blockAt(2.0);
    ASSERT_EQ(chain.seq->indicators[1].getValue(), 1.0f);

    chain.seq->bypass.setValue(1.0f);
    chain.harness.noteOn(90);
    const auto events = chain.blockAt(3.0);
    const auto offs = chain.ofType(events, noteOff);
    // Bypassing ends the two pending notes, 1 and 2, and sends those steps' controllers back to 0.
    ASSERT_EQ(offs.size(), 2u);
    EXPECT_EQ(offs[0].data1 + offs[1].data1, 1 + 2);
    const auto ccs = chain.ofType(events, controller);
    ASSERT_EQ(ccs.size(), 2u);
    EXPECT_EQ(ccs[0].data1, 21);
    EXPECT_EQ(ccs[1].data1, 22);
    EXPECT_EQ(ccs[0].data2, 0);
    EXPECT_EQ(ccs[1].data2, 0);
    EXPECT_EQ(chain.ofType(events, noteOn).size(), 1u) << "a bypassed module passes received notes on";
    EXPECT_EQ(chain.seq->indicators[1].getValue(), 0.0f);
    EXPECT_EQ(chain.seq->indicators[2].getValue(), 0.0f);

    EXPECT_TRUE(chain.blockAt(4.0).empty()) << "controllers are reset once";

    // Back on: the stored position is the last one played (2.0), so step 5 fires at once.
    chain.seq->bypass.setValue(0.0f);
    EXPECT_EQ(SequencerChain::firedStep(chain.blockAt(5.5)), 5);
}

TEST(Sequencer, ThirtyTwoPendingNotesHoldBackFurtherSteps)
{
    SequencerChain chain;
    chain.numberStepsByNote();
    for (auto& l : chain.seq->lengths)
        l.setValue(16.0f); // 8 s: nothing ends during the test
    chain.blockAt(0.5);
    int fired = 0;
    for (int k = 0; k < 32; ++k)
        fired += SequencerChain::firedStep(chain.blockAt(k % 2 == 0 ? 1.5 : 0.5)) >= 0 ? 1 : 0;
    EXPECT_EQ(fired, 32);

    chain.seq->indicators[1].setValue(0.0f);
    // With 32 notes pending, the next step is held back: no event is sent, and the cleared
    // indicator is not lit again.
    EXPECT_TRUE(chain.blockAt(1.5).empty());
    EXPECT_EQ(chain.seq->indicators[1].getValue(), 0.0f);

    chain.seq->bypass.setValue(1.0f);
    EXPECT_EQ(chain.ofType(chain.blockAt(1.5), noteOff).size(), 32u);
    EXPECT_FALSE(chain.anyVoiceActive());
}

TEST(Sequencer, ResetEndsPendingNotesInTheNextBlock)
{
    SequencerChain chain;
    for (auto& l : chain.seq->lengths)
        l.setValue(16.0f);
    chain.blockAt(0.5);
    chain.blockAt(1.0);
    ASSERT_TRUE(chain.anyVoiceActive());

    chain.seq->reset();
    // The note-off pending at reset goes out with this block, which fires nothing even though the
    // position jumped to beat 3.0.
    const auto events = chain.blockAt(3.0);
    EXPECT_EQ(chain.ofType(events, noteOff).size(), 1u);
    EXPECT_TRUE(chain.ofType(events, noteOn).empty()) << "the first block after a reset only takes the position";
    EXPECT_FALSE(chain.anyVoiceActive());
    // One beat on, step 4 fires with the default pattern's note 48.
    EXPECT_EQ(SequencerChain::firedStep(chain.blockAt(4.0)), 48);
}

TEST(Sequencer, DestroyedSequencerEndsItsNotes)
{
    SequencerChain chain;
    for (auto& l : chain.seq->lengths)
        l.setValue(16.0f);
    chain.blockAt(0.5);
    chain.blockAt(1.0);
    chain.blockAt(2.0);
    ASSERT_TRUE(chain.anyVoiceActive());

    std::weak_ptr<Sequencer> alive = chain.seq;
    chain.harness.registry.removeMidiComponent(chain.seq);
    chain.seq.reset();
    // The registry frees a removed module at a publication once the audio thread is past it.
    for (int k = 0; k < 3 && !alive.expired(); ++k)
    {
        // While the removed module is still alive, its notes keep sounding and no note-off goes
        // out.
        EXPECT_TRUE(chain.ofType(chain.blockAt(2.1), noteOff).empty());
        chain.harness.registry.publishMidiComponents();
    }
    ASSERT_TRUE(alive.expired());

    // Once the module is freed, its two pending notes, from steps 1 and 2, end in the next block.
    const auto offs = chain.ofType(chain.blockAt(2.2), noteOff);
    EXPECT_EQ(offs.size(), 2u);
    EXPECT_FALSE(chain.anyVoiceActive());
}

TEST(Sequencer, FullChainQueueDelaysANoteOffInsteadOfDroppingIt)
{
    SequencerChain chain;
    for (auto& l : chain.seq->lengths)
        l.setValue(0.0f);
    chain.blockAt(0.5);
    ASSERT_EQ(chain.ofType(chain.blockAt(1.0), noteOn).size(), 1u);

    // A flood on a channel the sequencer does not receive fills the queue it writes into.
    for (size_t i = 0; i < EventQueue::capacity; ++i)
        chain.harness.controller(30, static_cast<int>(i % 128), 2);
    // The full queue keeps the due note-off back for this block, and the following block sends it.
    EXPECT_TRUE(chain.ofType(chain.blockAt(1.0), noteOff).empty());
    EXPECT_TRUE(chain.anyVoiceActive());

    EXPECT_EQ(chain.ofType(chain.blockAt(1.0), noteOff).size(), 1u);
    EXPECT_FALSE(chain.anyVoiceActive());
}

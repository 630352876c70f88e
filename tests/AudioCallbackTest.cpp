/*
 * Exercises the plug-in's audio callback through a HeadlessRenderer at 44.1 kHz in blocks of 64.
 * The tests cover MIDI handling for pan, volume, immediate controllers and voice allocation, and
 * the transport with and without a host play head. They also cover the sidechain in plug-in,
 * standalone and disabled forms, output clamping, prepareToPlay's resets, and a processBlock that
 * neither allocates nor locks. Test modules record the events and resets they receive, so each
 * test checks what reached them as well as the rendered samples.
 */
#include "engine/HeadlessRenderer.h"
#include "support/PatchTestModules.h"
#include "support/RealtimeGuard.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 64;

// Each test gets a fresh renderer; processor and synth are references into it, so they must be
// declared after renderer.
class AudioCallback : public ::testing::Test
{
  protected:
    PatchTestTypes types;
    HeadlessRenderer renderer{rate, blockSize};
    AudioPluginAudioProcessor& processor = renderer.getProcessor();
    Synth& synth = processor.synth;

    // A module in Mono, so exactly `level` reaches the main output's global lane.
    std::shared_ptr<TestSource> addSource(int id, float level, float scale = 1.0f)
    {
        auto m = std::make_shared<TestSource>();
        m->id = id;
        m->polyphonyMode = Mono;
        m->level.setValue(level);
        processor.registry.addComponent(m);
        processor.registry.connect(*m, synth.mainOut)->setScales(scale, 1.0f);
        return m;
    }

    // Every message is placed at sample 0 of a single block, in list order.
    HeadlessRenderer::Output renderWith(std::initializer_list<juce::MidiMessage> messages, int numSamples = blockSize)
    {
        juce::MidiBuffer midi;
        for (const auto& m : messages)
            midi.addEvent(m, 0);
        return renderer.render(numSamples, midi);
    }

    static juce::MidiMessage cc(int number, int value) { return juce::MidiMessage::controllerEvent(1, number, value); }
};

// An empty position makes getPosition report no information.
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override { return position; }
};
} // namespace

TEST_F(AudioCallback, Controller10SetsPanAndOutputFollowsEqualPowerLaw)
{
    addSource(0, 0.5f);
    synth.masterVolume.setValue(1.0f);

    struct Case
    {
        int value;
        float pan;
    };
    // Below 127 the pan is (value - 64) / 64, so 32 gives -0.5 and 1 gives -0.984375; 127 maps to
    // exactly 1 rather than 63/64.
    const Case cases[] = {{0, -1.0f}, {1, -0.984375f}, {32, -0.5f}, {64, 0.0f},
                          {96, 0.5f}, {126, 0.96875f}, {127, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        const auto out = renderWith({cc(10, c.value)});
        EXPECT_EQ(synth.masterPan.getValue(), c.pan);
        // Equal-power law: left follows the cosine and right the sine of an angle that grows with
        // pan, so a level of 0.5 hard left gives 0.5 on the left and 0 on the right.
        const double angle = (c.pan + 1.0) * 0.7853981633974483;
        EXPECT_NEAR(out.left[0], 0.5 * std::cos(angle), 1e-6);
        EXPECT_NEAR(out.right[0], 0.5 * std::sin(angle), 1e-6);
        // The last sample matching the first shows the new pan applies from sample 0, with no ramp
        // across the block.
        EXPECT_EQ(out.left[blockSize - 1], out.left[0]);
    }
    renderWith({cc(10, 64)});
    // A block with no MIDI keeps the centre pan, where cosine and sine are equal: 0.5 times either
    // is about 0.35355 on each side.
    const auto centre = renderer.render(1);
    EXPECT_NEAR(centre.left[0], 0.35355, 1e-5);
    EXPECT_NEAR(centre.right[0], 0.35355, 1e-5);
}

TEST_F(AudioCallback, Controller7ScalesOutputAndStillReachesModules)
{
    auto source = addSource(0, 0.5f);
    synth.masterVolume.setValue(1.0f);

    // Volume 0 silences the output, yet the controller is still delivered to the module as an
    // event with data1 7.
    const auto silent = renderWith({cc(7, 0)});
    EXPECT_EQ(silent.left[0], 0.0f);
    EXPECT_EQ(silent.right[0], 0.0f);
    ASSERT_EQ(source->eventsOfType(controller).size(), 1u);
    EXPECT_EQ(source->eventsOfType(controller)[0].data1, 7);

    const auto full = renderWith({cc(7, 127)});
    // Full volume matches the centre-pan value above.
    EXPECT_NEAR(full.left[0], 0.35355, 1e-5);
}

// Controllers 120, 121, 123 and the system reset act at once and go no further; other system
// messages are dropped.
TEST_F(AudioCallback, ImmediateMessagesActAndAreNeverQueued)
{
    auto source = addSource(0, 0.0f);
    // A pitch wheel of 16383 drives the bend close to +1, so controller 121's reset below is
    // visible.
    renderWith({juce::MidiMessage::noteOn(1, 60, 0.8f), juce::MidiMessage::pitchWheel(1, 16383)});
    ASSERT_EQ(source->eventsOfType(noteOn).size(), 1u);
    ASSERT_GT(source->midiState[MidiState::pitchBend], 0.99f);
    const int resetsBefore = source->resets;
    source->events.clear();

    // Controller 123 frees the voice and sends the module a note-off for 60 and nothing else.
    renderWith({cc(123, 0)});
    EXPECT_FALSE(synth.voices[0].active);
    ASSERT_EQ(source->events.size(), 1u);
    EXPECT_EQ(source->events[0].type, noteOff);
    EXPECT_EQ(source->events[0].data1, 60);

    renderWith({cc(121, 0)});
    EXPECT_EQ(source->midiState[MidiState::pitchBend], 0.0f);

    renderWith({cc(120, 0)});
    EXPECT_EQ(source->resets, resetsBefore + 1);

    renderWith({juce::MidiMessage::pitchWheel(1, 0)});
    ASSERT_LT(source->midiState[MidiState::pitchBend], -0.99f);
    // The timing clock changes nothing, while 0xFF, a system reset, resets the module once more
    // and clears the pitch bend.
    renderWith({juce::MidiMessage::midiClock(), juce::MidiMessage(0xFF)});
    EXPECT_EQ(source->resets, resetsBefore + 2);
    EXPECT_EQ(source->midiState[MidiState::pitchBend], 0.0f);

    // Only the note-off and the last pitch bend arrived: no controller 120/121/123 and no system
    // message was queued.
    ASSERT_EQ(source->events.size(), 2u);
    EXPECT_EQ(source->events[1].type, pitchBend);
}

TEST_F(AudioCallback, VoicesGoToTheOldestFreeSlotAndStealTheOldestNote)
{
    auto source = addSource(0, 0.0f);
    juce::MidiBuffer chord;
    // Notes at offsets 0 to 15 fill voices 0 to 15 in order, so voice 0's note starts first.
    for (int i = 0; i < 16; ++i)
        chord.addEvent(juce::MidiMessage::noteOn(1, 60 + i, 0.5f), i);
    renderer.render(blockSize, chord);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_TRUE(synth.voices[i].active);
        EXPECT_EQ(synth.voices[i].note, 60 + i);
    }

    // A released slot is reused.
    renderWith({juce::MidiMessage::noteOff(1, 62), juce::MidiMessage::noteOn(1, 80, 0.5f)});
    EXPECT_EQ(synth.voices[2].note, 80);

    // All busy: the note that started first loses its slot, with a note-off before the new note.
    source->events.clear();
    // With no voice free, voice 0, holding 60, the oldest note, is stolen.
    renderWith({juce::MidiMessage::noteOn(1, 81, 0.5f)});
    ASSERT_EQ(source->events.size(), 2u);
    EXPECT_EQ(source->events[0].type, noteOff);
    EXPECT_EQ(source->events[0].data1, 60);
    EXPECT_EQ(source->events[0].voiceIndex, 0);
    EXPECT_EQ(source->events[1].type, noteOn);
    EXPECT_EQ(source->events[1].data1, 81);
    EXPECT_EQ(source->events[1].voiceIndex, 0);

    // Next to go is voice 1, holding 61, which is now the oldest.
    renderWith({juce::MidiMessage::noteOn(1, 82, 0.5f)});
    EXPECT_EQ(synth.voices[1].note, 82);

    // Of two free slots the one whose note started longest ago wins, not the lower index.
    renderWith({juce::MidiMessage::noteOff(1, 81), juce::MidiMessage::noteOff(1, 65)});
    source->events.clear();
    renderWith({juce::MidiMessage::noteOn(1, 90, 0.5f), juce::MidiMessage::aftertouchChange(1, 63, 40)});
    // Voice 5 wins because 65 started first, even though voice 0 has the lower index; the
    // aftertouch for 63 then goes to voice 3, which still holds that note.
    EXPECT_EQ(synth.voices[5].note, 90);
    EXPECT_FALSE(synth.voices[0].active);
    ASSERT_EQ(source->events.size(), 2u);
    EXPECT_EQ(source->events[1].type, polyAftertouch);
    EXPECT_EQ(source->events[1].voiceIndex, 3);
}

TEST_F(AudioCallback, WithoutPlayHeadTransportRunsFromTheEnginesTempo)
{
    synth.useHostBpm = false;
    synth.bpm = 90.0;
    // 64 / (44100 * 60 / 90) = 64 / 29400, about 0.002177 beats per block.
    const double beatsPerBlock = blockSize / (rate * 60.0 / 90.0);

    renderer.render(blockSize);
    EXPECT_TRUE(synth.isPlaying.load());
    EXPECT_EQ(synth.ppqAtPlayStart.load(), 0.0);
    // The first block reports the position at its own start, 0.
    EXPECT_EQ(synth.ppqPosition.load(), 0.0);

    renderer.render(3 * blockSize);
    // The expected value is three blocks' worth of beats past the first block's start, while
    // totalSamples counts all 256 samples.
    EXPECT_NEAR(synth.ppqPosition.load(), 3 * beatsPerBlock, 1e-9);
    EXPECT_EQ(processor.totalSamples, 4 * blockSize);
}

TEST_F(AudioCallback, HostPositionDrivesTempoBeatAndPlayState)
{
    auto source = addSource(0, 0.0f);
    FakePlayHead head;
    processor.setPlayHead(&head);

    juce::AudioPlayHead::PositionInfo info;
    info.setBpm(150.0);
    info.setPpqPosition(8.0);
    info.setIsPlaying(true);
    head.position = info;
    renderWith({juce::MidiMessage::noteOn(1, 60, 0.5f)});
    EXPECT_EQ(synth.hostBpm.load(), 150.0);
    EXPECT_EQ(synth.ppqPosition.load(), 8.0);
    EXPECT_EQ(synth.ppqAtPlayStart.load(), 8.0);
    EXPECT_TRUE(synth.isPlaying.load());
    // samplesSinceSync counts the samples rendered since the host last gave a position.
    EXPECT_EQ(processor.samplesSinceSync, blockSize);

    // No beat position: the position runs on from the last one the host gave.
    info.setPpqPosition({});
    info.setBpm(0.0); // not a tempo: the last one stays
    head.position = info;
    renderer.render(blockSize);
    EXPECT_EQ(synth.hostBpm.load(), 150.0);
    // Without a beat position, the position runs on at the last tempo: 8 + 64 / 17640, about
    // 8.003628.
    EXPECT_NEAR(synth.ppqPosition.load(), 8.0 + blockSize / (rate * 60.0 / 150.0), 1e-9);

    // A query that yields nothing also runs on, and leaves the play state alone.
    head.position = {};
    renderer.render(blockSize);
    EXPECT_NEAR(synth.ppqPosition.load(), 8.0 + 2 * blockSize / (rate * 60.0 / 150.0), 1e-9);
    EXPECT_TRUE(synth.isPlaying.load());

    // The host stops: every sounding voice gets its note-off in that block.
    source->events.clear();
    info.setIsPlaying(false);
    head.position = info;
    // Stopping frees voice 0 and sends exactly one note-off, for the note started above.
    renderer.render(blockSize);
    EXPECT_FALSE(synth.isPlaying.load());
    EXPECT_FALSE(synth.voices[0].active);
    ASSERT_EQ(source->events.size(), 1u);
    EXPECT_EQ(source->events[0].type, noteOff);
    processor.setPlayHead(nullptr);
}

TEST_F(AudioCallback, MonoSidechainFeedsBothSidesOfTheDestinationsGlobalLane)
{
    AudioPluginAudioProcessor::BusesLayout layout;
    // Input bus 1 is a mono sidechain, so the buffer's three channels are main left, main right
    // and sidechain.
    layout.inputBuses = {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono()};
    layout.outputBuses = {juce::AudioChannelSet::stereo()};
    ASSERT_TRUE(processor.setBusesLayout(layout));

    auto source = addSource(0, 0.0f);
    synth.masterVolume.setValue(1.0f);
    synth.setSidechainDestination(source->inputs[0]);

    juce::AudioBuffer<float> buffer(3, 8);
    buffer.clear();
    buffer.setSample(0, 0, 0.9f); // the main input is not the sidechain in the plug-in
    // A ramp on the sidechain: sample i carries 0.1 * i.
    for (int i = 0; i < 8; ++i)
        buffer.setSample(2, i, 0.1f * static_cast<float>(i));
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);

    for (int i = 0; i < 8; ++i)
    {
        // Both sides get the ramp scaled by 0.70710678, so sample 5 expects 0.5 * 0.70710678,
        // about 0.35355. Sample 0 expects 0, so the 0.9 on the main input never arrives.
        EXPECT_NEAR(buffer.getSample(0, i), 0.1f * i * 0.70710678f, 1e-6) << i;
        EXPECT_NEAR(buffer.getSample(1, i), 0.1f * i * 0.70710678f, 1e-6) << i;
    }
}

// The standalone program takes its sidechain from the main input, the very channels it writes.
TEST_F(AudioCallback, StandaloneSidechainIsTheMainInput)
{
    // The wrapper type is read when the processor is made, so it is set just before construction
    // and reset straight after, so later processors are not standalone.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    HeadlessRenderer standalone(rate, blockSize);
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    auto& p = standalone.getProcessor();
    ASSERT_TRUE(p.getBus(true, 0)->isEnabled());

    auto source = std::make_shared<TestSource>();
    source->polyphonyMode = Mono;
    p.registry.addComponent(source);
    p.registry.connect(*source, p.synth.mainOut);
    p.synth.masterVolume.setValue(1.0f);
    p.synth.setSidechainDestination(source->inputs[0]);

    juce::AudioBuffer<float> buffer(2, 4);
    for (int i = 0; i < 4; ++i)
    {
        buffer.setSample(0, i, 0.3f);
        buffer.setSample(1, i, -0.2f);
    }
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
    for (int i = 0; i < 4; ++i)
    {
        // Left and right each pass to their own side, scaled by 0.70710678, so 0.3 becomes about
        // 0.2121.
        EXPECT_NEAR(buffer.getSample(0, i), 0.3f * 0.70710678f, 1e-6) << i;
        EXPECT_NEAR(buffer.getSample(1, i), -0.2f * 0.70710678f, 1e-6) << i;
    }
}

TEST_F(AudioCallback, DisabledSidechainBusFeedsNothing)
{
    auto source = addSource(0, 0.0f);
    synth.setSidechainDestination(source->inputs[0]);
    juce::AudioBuffer<float> buffer(2, 4);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4; ++i)
            buffer.setSample(ch, i, 0.5f);
    juce::MidiBuffer midi;
    // Every input channel carries 0.5, yet the buffer comes back with silence on channel 0.
    processor.processBlock(buffer, midi);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(buffer.getSample(0, i), 0.0f);
}

// The host never sees a sample beyond full scale, nor one that is not a number.
TEST_F(AudioCallback, OutputIsClampedAndNonFiniteSamplesBecomeSilence)
{
    struct Case
    {
        float firstScale;
        float secondScale;
        float expected;
    };
    // A level of 1e5 scaled by 10 reaches 1e6 and must be clamped to plus or minus 1. Scaled by
    // 1e35 it exceeds float's range, and each case of that kind must come out as 0.
    const Case cases[] = {{10.0f, 0.0f, 1.0f}, {-10.0f, 0.0f, -1.0f}, {1e35f, 0.0f, 0.0f}, {1e35f, -1e35f, 0.0f}};
    synth.masterVolume.setValue(1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.firstScale);
        // Applied before each case, so only this case's source is expected at the output.
        PresetData().apply(&processor.registry, &synth);
        auto source = addSource(0, 1e5f, c.firstScale);
        processor.registry.connect(*source, synth.mainOut)->setScales(c.secondScale, 1.0f);
        const auto out = renderer.render(4);
        EXPECT_EQ(out.left[3], c.expected);
        EXPECT_EQ(out.right[3], c.expected);
    }
}

TEST_F(AudioCallback, PrepareEndsNotesResetsModulesAndSilencesInputs)
{
    auto source = addSource(0, 0.0f);
    auto midi = std::make_shared<TestMidi>();
    midi->receivingMidiChannels = 0;
    processor.registry.addMidiComponent(midi);
    renderWith({juce::MidiMessage::noteOn(1, 60, 0.5f), juce::MidiMessage::noteOn(1, 64, 0.5f)});
    source->events.clear();
    const int resets = source->resets;
    const int midiResets = midi->resets;
    // Signal left on a module input lane and on the main output's global lane must be cleared by
    // prepareToPlay.
    source->inputs[1]->add(3, 1.0f, 1.0f);
    synth.mainOut->add(globalLane, 1.0f, 1.0f);

    processor.prepareToPlay(48000.0, 128);

    EXPECT_EQ(synth.sampleRate, 48000.0);
    EXPECT_EQ(synth.blockSize, 128);
    EXPECT_EQ(source->resets, resets + 1);
    EXPECT_EQ(midi->resets, midiResets + 1);
    EXPECT_EQ(source->inputs[1]->lanes[3][0], 0.0f);
    EXPECT_EQ(synth.mainOut->lanes[globalLane][1], 0.0f);
    EXPECT_EQ(source->eventsOfType(noteOff).size(), 0u); // queued, taken at the next sample
    MidiEvent e;
    int noteOffs = 0;
    // Both held notes, 60 and 64, must have a note-off waiting in the module's queue.
    while (source->eventQueue.tryDequeue(e))
        noteOffs += e.type == noteOff ? 1 : 0;
    EXPECT_EQ(noteOffs, 2);
    for (const auto& v : synth.voices)
        EXPECT_FALSE(v.active);
}

// The whole callback, transport, sidechain and MIDI included, allocates nothing and takes no lock.
TEST_F(AudioCallback, ProcessBlockNeitherAllocatesNorLocks)
{
    // ScopedRealtimeCheck cannot count when a sanitizer replaces the allocation functions, so the
    // test is skipped then.
    if (!ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "a sanitizer owns the allocation functions";
    AudioPluginAudioProcessor::BusesLayout layout;
    layout.inputBuses = {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()};
    layout.outputBuses = {juce::AudioChannelSet::stereo()};
    ASSERT_TRUE(processor.setBusesLayout(layout));
    // Modules that keep no record of their own, so every allocation counted is the engine's.
    auto a = std::make_shared<ConstantSource>(0.1f);
    auto b = std::make_shared<PassThrough>();
    processor.registry.addComponent(a);
    processor.registry.addComponent(b);
    processor.registry.connect(*a, b->inputs[1]);
    processor.registry.connect(*b, synth.mainOut);
    synth.setSidechainDestination(b->inputs[0]);
    processor.registry.addMidiComponent(std::make_shared<NullMidiModule>());

    FakePlayHead head;
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm(128.0);
    info.setPpqPosition(1.0);
    info.setIsPlaying(true);
    head.position = info;
    processor.setPlayHead(&head);

    juce::AudioBuffer<float> buffer(4, blockSize);
    juce::MidiBuffer midi;
    // One message of each kind the callback handles, at offsets 0 to 4: note, pan, all notes off,
    // pitch bend and system reset.
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 0);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 10, 90), 1);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 123, 0), 2);
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 9000), 3);
    midi.addEvent(juce::MidiMessage(0xFF), 4);
    buffer.clear();
    processor.processBlock(buffer, midi); // warm up

    {
        ScopedRealtimeCheck check;
        // The same MIDI buffer is replayed in each of 20 blocks, so every path runs again under
        // the check.
        for (int block = 0; block < 20; ++block)
            processor.processBlock(buffer, midi);
        EXPECT_EQ(check.allocations(), 0);
        EXPECT_EQ(check.frees(), 0);
        EXPECT_EQ(check.locks(), 0);
    }
    processor.setPlayHead(nullptr);
}

/*
 * Tests the synth's start values and rate clamp, MIDI dispatch by channel mask, note-off and voice
 * allocation, and how the component registry orders modules, builds the graph model and releases
 * removed modules. ModuleHarness provides a synth, a registry and helpers for adding, connecting
 * and rendering. A Synth::Reading marks an audio block in progress, and the registry keeps removed
 * modules parked until no block that began before their removal is still running.
 */
#include "support/ModuleHarness.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

namespace
{
// The stream buffer is declared before old, so it already exists when cerr is redirected into it.
// The destructor restores cerr's own buffer.
struct ErrCapture
{
    std::stringstream buffer;
    std::streambuf* old = std::cerr.rdbuf(buffer.rdbuf());
    ~ErrCapture() { std::cerr.rdbuf(old); }
};

// The names are returned in the registry's current component order, which the tests compare with
// the expected processing order.
std::vector<std::string> names(const ComponentRegistry& r)
{
    std::vector<std::string> out;
    for (const auto& c : r.components)
        out.push_back(c->name);
    return out;
}

std::shared_ptr<ConstantSource> named(const char* n)
{
    auto m = std::make_shared<ConstantSource>(1.0f, 2);
    m->name = n;
    return m;
}
} // namespace

TEST(Synth, StartValuesAndRateClamp)
{
    Synth s;
    EXPECT_EQ(s.sampleRate, 44100.0);
    EXPECT_EQ(s.bpm.load(), 120.0);
    EXPECT_EQ(s.keytrackCentre.load(), 60);
    EXPECT_EQ(s.masterVolume.getValue(), 0.125f);
    EXPECT_EQ(s.masterPan.getValue(), 0.0f);
    EXPECT_EQ(s.currentOutputQueue, &s.midiQueueA);
    EXPECT_EQ(s.sidechainDestination.load(), nullptr);
    EXPECT_TRUE(s.sidechainDestinationRef.expired());
    EXPECT_EQ(s.mainOut->name, "Main Out");
    EXPECT_TRUE(s.mainOut->mergeMono);

    ErrCapture err;
    // 384000 is above the limit, so the rate becomes 192000 and one line is written to cerr. The
    // block size is stored unchanged.
    s.setRate(384000.0, 512);
    EXPECT_EQ(err.buffer.str(), "Sample rate 384000 clamped to 192000\n");
    EXPECT_EQ(s.sampleRate, 192000.0);
    EXPECT_EQ(s.blockSize, 512);
}

TEST(Synth, DispatchFollowsChannelMasks)
{
    ModuleHarness h;
    auto all = h.add(std::make_shared<ConstantSource>());
    auto ch3 = h.add(std::make_shared<ConstantSource>());
    auto none = h.add(std::make_shared<ConstantSource>());
    // Bit n-1 selects channel n, so 1 << 2 accepts only channel 3. A mask of 0 accepts nothing.
    ch3->midiChannels = 1u << 2;
    none->midiChannels = 0;

    h.noteOn(60, 100, 3);
    h.noteOn(61, 100, 1);
    h.render(1);
    EXPECT_EQ(all->eventsSeen, 2);
    EXPECT_EQ(ch3->eventsSeen, 1);
    EXPECT_EQ(none->eventsSeen, 0);
    // A module whose mask excludes the channel gets neither the event nor the MidiState update
    // that the other modules receive.
    EXPECT_EQ(none->midiState[17], 100.0f) << "no MidiState update either";
    EXPECT_NE(ch3->midiState[17], 100.0f);
}

TEST(Synth, AllNotesOffEndsEverySoundingSlotOnce)
{
    ModuleHarness h;
    auto m = h.add(std::make_shared<ConstantSource>());
    // Only slots 2 and 7 are marked as sounding, so exactly two note-offs are expected, in slot
    // order.
    h.synth.voices[2] = { true, 60, 1, 0.1 };
    h.synth.voices[7] = { true, 64, 2, 0.2 };
    h.synth.allNotesOff();
    MidiEvent e;
    std::vector<int> voicesOff;
    while (m->eventQueue.tryDequeue(e))
    {
        EXPECT_EQ(e.type, noteOff);
        voicesOff.push_back(e.voiceIndex);
    }
    EXPECT_EQ(voicesOff, std::vector<int>({ 2, 7 }));
    EXPECT_FALSE(h.synth.voices[2].active);
    EXPECT_FALSE(h.synth.voices[7].active);
    // The first call has already cleared each active flag, so the second call finds no sounding
    // slot.
    h.synth.allNotesOff();
    EXPECT_FALSE(m->eventQueue.tryDequeue(e)) << "a second call sends nothing";
}

TEST(Synth, PublicationSwitchesToTheNewList)
{
    Synth s;
    ConstantSource a, b;
    const int64_t before = s.generation.load();
    // Each publish raises the generation by one and returns the new value.
    const int64_t g = s.publishComponents({ &a }, {});
    EXPECT_EQ(g, before + 1);
    EXPECT_EQ(s.generation.load(), g);
    ASSERT_EQ(s.activeComponents().size(), 1u);
    const auto* first = &s.activeComponents();
    s.publishComponents({ &a, &b }, {});
    EXPECT_NE(&s.activeComponents(), first) << "the audio side's old list is never rewritten in place";
    EXPECT_EQ(s.activeComponents().size(), 2u);
}

// The modules are added in the order C, B, A with the chain A→B→C, so the sorted order differs
// from the order in which they were added.
TEST(ComponentRegistry, ProcessingOrderIsATopologicalSort)
{
    ModuleHarness h;
    auto c = h.add(named("C"));
    auto b = h.add(named("B"));
    auto a = h.add(named("A"));
    h.connect(*a, *b, 0);
    h.connect(*b, *c, 0);
    EXPECT_EQ(names(h.registry), (std::vector<std::string> { "A", "B", "C" }));
    EXPECT_EQ(h.synth.activeComponents().size(), 3u);
    EXPECT_EQ(h.synth.activeComponents()[0], a.get());
}

// A and B feed each other, so they sort after the unconnected C. The graph has four nodes: the
// three modules plus the main output node.
TEST(ComponentRegistry, CyclesAndSelfFeedingModulesRunLast)
{
    ModuleHarness h;
    auto a = h.add(named("A"));
    auto b = h.add(named("B"));
    auto c = h.add(named("C"));
    h.connect(*a, *b, 0);
    h.connect(*b, *a, 0);
    EXPECT_EQ(names(h.registry), (std::vector<std::string> { "C", "A", "B" }));
    const auto& nodes = h.registry.graphNodes;
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].depth, 0);
    EXPECT_EQ(nodes[1].depth, 0);
    EXPECT_EQ(nodes[2].depth, 1);

    ModuleHarness h2;
    auto s = h2.add(named("Self"));
    auto t = h2.add(named("T"));
    // A module feeding its own input 1 is sorted after T, even though it was added first.
    h2.connect(*s, *s, 1);
    EXPECT_EQ(names(h2.registry), (std::vector<std::string> { "T", "Self" }));
}

TEST(ComponentRegistry, GraphModelDepthsAndEdges)
{
    ModuleHarness h;
    auto a = h.add(named("A"));
    auto b = h.add(named("B"));
    auto c = h.add(named("C"));
    h.connect(*a, *b, 0);
    h.connect(*b, *c, 1);
    h.connect(*a, *c, 0);
    h.connectToMainOut(*c);
    const auto& nodes = h.registry.graphNodes;
    ASSERT_EQ(nodes.size(), 4u);
    // A node's depth follows the longest path that reaches it. C receives from both A and B, so
    // its depth is 2 through B. The main output sits one past C, at depth 3.
    EXPECT_EQ(nodes[0].depth, 0);
    EXPECT_EQ(nodes[1].depth, 1);
    EXPECT_EQ(nodes[2].depth, 2);
    EXPECT_EQ(nodes[3].id, "__main_out__");
    EXPECT_EQ(nodes[3].name, "Main Out");
    EXPECT_EQ(nodes[3].depth, 3);
    EXPECT_EQ(nodes[3].colour.getARGB(), 0xFFFFFFFFu);
    ASSERT_EQ(nodes[3].inputs.size(), 1u);
    EXPECT_EQ(nodes[0].name, "A 0");
    ASSERT_EQ(nodes[2].inputs.size(), 2u);
    EXPECT_EQ(nodes[2].inputs[1].name, "In 1");

    const auto& edges = h.registry.graphEdges;
    // Four edges: A→B, B→C, A→C and C→main out. The third edge listed is the one into C's input 1,
    // which is the feed from B.
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(edges[0].sourceId, "0");
    EXPECT_EQ(edges[0].destinationId, "1");
    EXPECT_EQ(edges[2].destinationId, "2");
    EXPECT_EQ(edges[2].inputIndex, 1);
    EXPECT_EQ(edges[3].destinationId, "__main_out__");

    // With no modules, the graph still holds the main output node, and its depth is 1.
    ModuleHarness empty;
    empty.registry.rebuildProcessingOrder();
    ASSERT_EQ(empty.registry.graphNodes.size(), 1u);
    EXPECT_EQ(empty.registry.graphNodes[0].depth, 1);
}

TEST(ComponentRegistry, MidiModulesRunInSlotOrder)
{
    ModuleHarness h;
    auto five = std::make_shared<NullMidiModule>();
    five->id = 5;
    auto two = std::make_shared<NullMidiModule>();
    two->id = 2;
    // The two modules are added as 5 then 2 but run in slot order 2, 5. Adding a module also
    // points it at the harness's synth.
    h.registry.addMidiComponent(five);
    h.registry.addMidiComponent(two);
    ASSERT_EQ(h.synth.activeMidiComponents().size(), 2u);
    EXPECT_EQ(h.synth.activeMidiComponents()[0], two.get());
    EXPECT_EQ(h.synth.activeMidiComponents()[1], five.get());
    EXPECT_EQ(five->synth, &h.synth);
}

TEST(ComponentRegistry, RemovedModulesLiveWhileABlockThatBeganBeforeRuns)
{
    ModuleHarness h;
    auto a = h.add(named("A"));
    auto b = h.add(named("B"));
    h.connect(*a, *b, 0);
    std::weak_ptr<SynthComponent> watch = b;
    // The sidechain destination points into b, so removing b must clear it.
    h.synth.setSidechainDestination(b->inputs[0]);

    // This Reading stands for a block that began before the removal, and it keeps b parked while
    // it lives.
    auto before = std::make_unique<Synth::Reading>(h.synth);
    h.registry.removeComponent(b);
    b.reset();
    EXPECT_EQ(h.synth.sidechainDestination.load(), nullptr) << "never points into a parked module";
    EXPECT_TRUE(a->connections.empty());
    EXPECT_FALSE(watch.expired());

    // A block that began after the removal cannot reach it; the one that began before still can.
    const Synth::Reading after(h.synth);
    // A rebuild alone does not release b while the earlier Reading still exists.
    h.registry.rebuildProcessingOrder();
    EXPECT_FALSE(watch.expired());

    before.reset();
    // Once the earlier Reading is gone, the next rebuild drops the parked module and the weak
    // pointer expires.
    h.registry.rebuildProcessingOrder();
    EXPECT_TRUE(watch.expired());
}

TEST(ComponentRegistry, WhileNoAudioRunsRemovedModulesGoAtOnce)
{
    ModuleHarness h;
    auto a = h.add(named("A"));
    auto b = h.add(named("B"));
    h.connect(*a, *b, 0);
    std::weak_ptr<SynthComponent> watchA = a;
    std::weak_ptr<SynthComponent> watchB = b;

    // No Reading exists, so removal and clear release the modules immediately and nothing is left
    // pending.
    h.registry.removeComponent(b);
    b.reset();
    EXPECT_TRUE(watchB.expired());
    h.registry.clear();
    a.reset();
    EXPECT_TRUE(watchA.expired());
    EXPECT_TRUE(h.registry.pendingReleases.empty());
}

TEST(ComponentRegistry, ClearParksEverything)
{
    ModuleHarness h;
    auto a = h.add(named("A"));
    auto m = std::make_shared<NullMidiModule>();
    h.registry.addMidiComponent(m);
    // With a block in progress, clear() empties both the registry and the published lists. It
    // parks the audio and MIDI modules, one pending entry each.
    const Synth::Reading block(h.synth);
    h.registry.clear();
    EXPECT_TRUE(h.registry.components.empty());
    EXPECT_TRUE(h.registry.midiComponents.empty());
    EXPECT_TRUE(h.synth.activeComponents().empty());
    EXPECT_TRUE(h.synth.activeMidiComponents().empty());
    EXPECT_EQ(h.registry.pendingReleases.size(), 1u);
    EXPECT_EQ(h.registry.pendingMidiReleases.size(), 1u);
}

TEST(Synth, ResetRequestRunsOnTheAudioSide)
{
    ModuleHarness h;
    auto a = h.add(std::make_shared<ConstantSource>());
    const int before = a->resets;
    // The request only takes effect at the next render, and it runs exactly once.
    h.synth.requestResetComponents();
    EXPECT_EQ(a->resets, before);
    h.render(1);
    EXPECT_EQ(a->resets, before + 1);
    h.render(1);
    EXPECT_EQ(a->resets, before + 1);
}

TEST(VoiceAllocation, NotesTakeTheOldestFreeSlotAndStealTheOldestSounding)
{
    ModuleHarness h;
    auto m = h.add(std::make_shared<ConstantSource>());
    // One note per render fills all sixteen slots in order, so slot n holds note 40+n.
    for (int n = 0; n < 16; ++n)
    {
        h.noteOn(40 + n);
        h.render(1);
    }
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(h.synth.voices[n].note, 40 + n);

    h.noteOff(45);
    h.render(1);
    EXPECT_FALSE(h.synth.voices[5].active);
    h.noteOn(70);
    h.render(1);
    EXPECT_EQ(h.synth.voices[5].note, 70) << "the only free slot";

    MidiEvent e;
    while (m->eventQueue.tryDequeue(e)) {}
    // Draining the queue before this note means later reads see only the events that follow it.
    h.noteOn(71); // all busy: steals slot 0, whose note started first
    h.render(1);
    EXPECT_EQ(h.synth.voices[0].note, 71);

    std::vector<MidiEvent> seen;
    auto probe = h.add(std::make_shared<ConstantSource>());
    // The next note steals slot 1; read the events as they are dispatched.
    SynthRenderer::handleHostMessage(h.synth, juce::MidiMessage::noteOn(1, 72, (juce::uint8)100).getRawData(), 3, h.time());
    SynthRenderer::runMidiStage(h.synth, h.time());
    while (probe->eventQueue.tryDequeue(e))
        seen.push_back(e);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, noteOff);
    EXPECT_EQ(seen[0].voiceIndex, 1);
    EXPECT_EQ(seen[0].data1, 41) << "the stolen slot's previous note ends first";
    EXPECT_EQ(seen[1].type, noteOn);
    EXPECT_EQ(seen[1].voiceIndex, 1);
}

TEST(VoiceAllocation, AStrayNoteOffBelongsToNoVoice)
{
    ModuleHarness h;
    auto m = h.add(std::make_shared<ConstantSource>());
    h.noteOn(60);
    h.render(1);
    MidiEvent e;
    while (m->eventQueue.tryDequeue(e)) {}

    // Note 61 matches no sounding slot, so its note-off is still dispatched but carries noVoice,
    // and voice 0 keeps playing.
    h.noteOff(61); // never played (or its voice was stolen)
    h.render(1);
    ASSERT_TRUE(h.synth.voices[0].active) << "note 60 keeps sounding on voice 0";
    // The handler above drained the queue at the first sample; read what arrived by replaying.
    SynthRenderer::handleHostMessage(h.synth, juce::MidiMessage::noteOff(1, 61).getRawData(), 3, 0.0);
    SynthRenderer::runMidiStage(h.synth, 0.0);
    ASSERT_TRUE(m->eventQueue.tryDequeue(e));
    EXPECT_EQ(e.type, noteOff);
    EXPECT_EQ(e.voiceIndex, noVoice);
}

/*
 * Tests the shared module base through small test modules. It covers fresh defaults, the MIDI
 * state table and its smoothing, and the routing of that state onto module inputs. It also covers
 * saving and restoring through juce::ValueTree, MIDI-module defaults, and Connection scaling,
 * listeners, summing, feedback and removal. MIDI tests feed events through updateMidiState, then
 * advance with updateMidiModulation(0), which fills smoothedMidiState and writes routed values
 * into inputs. Input frames interleave channels, so index 2 x lane + channel picks one value.
 */
#include "support/ModuleHarness.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

namespace
{
// Data bytes are narrowed to uint8_t; voice defaults to 0 and channel to 1.
MidiEvent event(int type, int d1, int d2, int voice = 0, int channel = 1)
{
    MidiEvent e;
    e.type = type;
    e.data1 = static_cast<uint8_t>(d1);
    e.data2 = static_cast<uint8_t>(d2);
    e.voiceIndex = voice;
    e.channel = static_cast<uint8_t>(channel);
    return e;
}
} // namespace

TEST(AudioModuleBase, FreshModuleDefaults)
{
    ConstantSource m;
    EXPECT_EQ(m.id, -1);
    EXPECT_EQ(m.midiChannels.load(), 0xFFFF);
    EXPECT_EQ(m.lastController.load(), -1);
    EXPECT_EQ(m.modulePresetName, "No Preset");
    EXPECT_EQ(m.bypass.getValue(), 0.0f);
    EXPECT_EQ(m.bypass.name, "synthcomponent-1bypassed");
    // Slots 17 to 32 hold one velocity value per voice, starting at 100.
    for (int v = 0; v < 16; ++v)
        EXPECT_EQ(m.midiState[17 + v], 100.0f);
    EXPECT_EQ(m.getDisplayName(false), "Constant -1");
    m.id = 12;
    EXPECT_EQ(m.getDisplayName(true), "Const 12");
    EXPECT_EQ(m.getBpm(), 120.0);
}

TEST(AudioModuleBase, MidiStateUpdates)
{
    ConstantSource m;
    m.updateMidiState(event(controller, 7, 100));
    m.updateMidiState(event(controller, 39, 64));
    // CC 7 and CC 39 pair into one 14-bit value in slot 50 + 7: (100 x 128 + 64) / 16383 ≈ 0.7852.
    EXPECT_FLOAT_EQ(m.midiState[57], (100.0f * 128 + 64) / 16383.0f);
    EXPECT_EQ(m.lastController.load(), 39);

    m.resetMidiState();
    m.updateMidiState(event(controller, 39, 64));
    // After the reset the MSB is 0, so only the LSB counts, and CC 39 writes no slot of its own.
    EXPECT_FLOAT_EQ(m.midiState[57], 64.0f / 16383.0f);
    EXPECT_EQ(m.midiState[89], 0.0f);

    m.updateMidiState(event(controller, 64, 127));
    // Slot 114 is 50 + 64; the value 127 reads as 1.
    EXPECT_EQ(m.midiState[114], 1.0f);

    struct Bend
    {
        int d1, d2;
        float value;
    };
    // Pitch bend maps 0 to -1, the centre 64 x 128 = 8192 to 0, and 16383 to 1.
    for (const Bend b : {Bend{0, 0, -1.0f}, Bend{0, 64, 0.0f}, Bend{127, 127, 1.0f}})
    {
        m.updateMidiState(event(pitchBend, b.d1, b.d2));
        EXPECT_EQ(m.midiState[0], b.value);
    }

    m.updateMidiState(event(noteOn, 72, 127, 3));
    // Voice 3 fills slots 20 (17 + 3) and 4 (1 + 3); note 72 is one octave above 60.
    EXPECT_FLOAT_EQ(m.midiState[20], 1.7874016f);
    EXPECT_FLOAT_EQ(m.midiState[4], 1.0f) << "keytrack in octaves from the centre note 60";
    m.updateMidiState(event(noteOn, 60, 1, 5));
    EXPECT_FLOAT_EQ(m.midiState[22], 0.79527557f);

    m.updateMidiState(event(polyAftertouch, 60, 127, 5));
    // Poly aftertouch lands in slot 33 + voice, and channel pressure in slot 49.
    EXPECT_EQ(m.midiState[38], 1.0f);
    m.updateMidiState(event(channelPressure, 127, 0));
    EXPECT_EQ(m.midiState[49], 1.0f);
    m.updateMidiState(event(noteOn, 60, 100, 99)); // a voice outside the table changes nothing
}

TEST(AudioModuleBase, SmoothingTakesTenMilliseconds)
{
    Synth synth;
    ConstantSource m;
    m.synth = &synth;
    m.updateMidiState(event(controller, 64, 127));
    m.updateMidiModulation(0);
    // 0.002265 matches 1 - e^(-1/441), a single step of a one-pole approach with a 441-sample time
    // constant (10 ms at 44100 Hz).
    EXPECT_NEAR(m.smoothedMidiState[114], 0.002265f, 2e-6f);
    // Five time constants leave e^-5 ≈ 0.7% still to go, within the 1e-2 tolerance.
    for (int i = 0; i < 441 * 5; ++i)
        m.updateMidiModulation(0);
    EXPECT_NEAR(m.smoothedMidiState[114], 1.0f, 1e-2f);

    m.updateMidiState(event(noteOn, 72, 127, 2));
    m.updateMidiModulation(0);
    EXPECT_FLOAT_EQ(m.smoothedMidiState[19], 1.7874016f) << "velocity and keytrack are not smoothed";
}

TEST(AudioModuleBase, RoutesFeedVoiceLanesOrTheGlobalLane)
{
    ConstantSource m(0.0f, 2);
    // Source 17 scaled by 0.5 into input 0 writes each voice's velocity into its own lane. Source
    // 0 scaled by 2 into input 1 writes only the global lane 16.
    m.midiConnections.push_back({17, 0, 0.5f});
    m.midiConnections.push_back({0, 1, 2.0f});
    m.midiConnections.push_back({178, 0, 1.0f}); // out of range: skipped
    m.midiConnections.push_back({0, 5, 1.0f});   // no such input: skipped
    m.updateMidiState(event(noteOn, 60, 127, 3));
    m.updateMidiState(event(pitchBend, 127, 127));
    // Copying the table skips the smoothing, so the routed values are exact.
    m.smoothedMidiState = m.midiState;
    m.updateMidiModulation(0);

    // 0.5 x 1.7874016, on both channels of lane 3.
    EXPECT_FLOAT_EQ(m.inputs[0]->frame(0)[2 * 3 + 0], 0.8937008f);
    EXPECT_FLOAT_EQ(m.inputs[0]->frame(0)[2 * 3 + 1], 0.8937008f);
    EXPECT_FLOAT_EQ(m.inputs[0]->frame(0)[2 * 0 + 0], 50.0f) << "untouched voices keep the reset velocity 100";
    EXPECT_EQ(m.inputs[0]->frame(0)[2 * 16 + 0], 0.0f);
    EXPECT_FLOAT_EQ(m.inputs[1]->frame(0)[2 * 16 + 0], 2.0f * m.smoothedMidiState[0]);
    EXPECT_EQ(m.inputs[1]->frame(0)[2 * 3 + 0], 0.0f);
}

TEST(AudioModuleBase, SavedStateRoundTripAndAbsentKeys)
{
    ConstantSource a;
    a.id = 7;
    a.colour = juce::Colour(0x00123456u);
    a.bypass.setValue(1.0f);
    a.polyphonyMode = Legato;
    a.midiChannels = 0x0005;
    a.modulePresetName = "Warm";
    a.midiConnections.push_back({50 + 1, 0, 0.25f});
    const auto tree = a.toValueTree();
    EXPECT_EQ(tree.getType().toString(), "juce::Component");
    // The saved hex drops alpha, and restoring reads the colour back as opaque 0xFF123456.
    EXPECT_EQ(tree["colour"].toString(), "123456");
    EXPECT_TRUE(tree["bypassed"].isDouble());

    ConstantSource b;
    b.fromValueTree(tree);
    EXPECT_EQ(b.id, 7);
    EXPECT_EQ(b.colour.getARGB(), 0xFF123456u);
    EXPECT_EQ(b.bypass.getValue(), 1.0f);
    EXPECT_EQ(b.getPolyphonyMode(), Legato);
    EXPECT_EQ(b.midiChannels.load(), 5);
    EXPECT_EQ(b.modulePresetName, "Warm");
    ASSERT_EQ(b.midiConnections.size(), 1u);
    EXPECT_EQ(b.midiConnections[0], (MidiConnection{51, 0, 0.25f}));
    EXPECT_TRUE(b.toValueTree().isEquivalentTo(tree));

    // Without a routes child the routes stay; an empty child clears them; bad values are bounded.
    juce::ValueTree partial("juce::Component");
    partial.setProperty("polyphonyMode", 9, nullptr);
    partial.setProperty("midiChannels", 0x1FFFF, nullptr);
    b.fromValueTree(partial);
    EXPECT_EQ(b.midiConnections.size(), 1u);
    // The out-of-range mode 9 reads as Mono and a channel mask past 16 bits reads as 0xFFFF. The
    // absent id leaves 7 in place.
    EXPECT_EQ(b.getPolyphonyMode(), Mono);
    EXPECT_EQ(b.midiChannels.load(), 0xFFFF);
    EXPECT_EQ(b.id, 7);

    juce::ValueTree emptyRoutes("juce::Component");
    juce::ValueTree routes("midiConnections");
    juce::ValueTree nan("midiConnection");
    nan.setProperty("source", 1, nullptr);
    nan.setProperty("scale", std::numeric_limits<double>::quiet_NaN(), nullptr);
    routes.appendChild(nan, nullptr);
    emptyRoutes.appendChild(routes, nullptr);
    // A NaN scale still yields a route with the default scale 1, and it replaces the old route.
    b.fromValueTree(emptyRoutes);
    ASSERT_EQ(b.midiConnections.size(), 1u);
    EXPECT_EQ(b.midiConnections[0].scale, 1.0f) << "a non-finite scale reads as the default";
    routes.removeAllChildren(nullptr);
    b.fromValueTree(emptyRoutes);
    EXPECT_TRUE(b.midiConnections.empty());
}

TEST(MidiModuleBase, DefaultsAndSavedState)
{
    NullMidiModule m;
    EXPECT_EQ(m.receivingMidiChannels.load(), 1);
    EXPECT_EQ(m.sendingMidiChannel.load(), 17);
    m.id = 2;
    EXPECT_EQ(m.getDisplayName(), "Null 2");

    m.bypass.setValue(1.0f);
    const auto tree = m.toValueTree();
    // MIDI modules save bypass as a bool, where audio modules save a double, and they write no
    // routes child.
    EXPECT_TRUE(tree["bypassed"].isBool());
    EXPECT_FALSE(tree.getChildWithName("midiConnections").isValid());

    NullMidiModule b;
    b.fromValueTree(tree);
    EXPECT_EQ(b.bypass.getValue(), 1.0f);

    // Unlike the audio module, absent keys here return to defaults. Mask 6 sets bits 1 and 2,
    // meaning channels 2 and 3, while colour, id, name and bypass reset.
    juce::ValueTree sparse("juce::Component");
    sparse.setProperty("receivingMidiChannels", 6, nullptr);
    b.fromValueTree(sparse);
    EXPECT_FALSE(b.receivesChannel(1));
    EXPECT_TRUE(b.receivesChannel(2));
    EXPECT_TRUE(b.receivesChannel(3));
    EXPECT_EQ(b.colour.getARGB(), 0xFF808080u);
    EXPECT_EQ(b.sendingMidiChannel.load(), 17);
    EXPECT_EQ(b.id, -1);
    EXPECT_EQ(b.name, "");
    EXPECT_EQ(b.bypass.getValue(), 0.0f);
}

TEST(Connection, ScalesAndListeners)
{
    Connection c(nullptr, nullptr);
    // getScale is the product of scale and boxScale; a box scale of 0 or NaN is stored as 1.
    c.setScales(0.5f, 4.0f);
    EXPECT_EQ(c.getScale(), 2.0f);
    c.setScales(-0.25f, 0.0f);
    EXPECT_EQ(c.boxScale, 1.0f);
    EXPECT_EQ(c.getScale(), -0.25f);
    c.setScales(1.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(c.boxScale, 1.0f);

    std::vector<float> heard;
    const int a = c.addScaleListener([&](float s) { heard.push_back(s); });
    const int b = c.addScaleListener([&](float s) { heard.push_back(-s); });
    c.removeScaleListener(a);
    const int d = c.addScaleListener([](float) {});
    // Ids count up from 1 and a removed id is not reused; at 2 x 3 = 6, only the negating listener
    // remains to hear it.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(d, 3);
    c.setScales(2.0f, 3.0f);
    EXPECT_EQ(heard, std::vector<float>({-6.0f}));
}

TEST(Connection, ContributionsAddAndFeedbackArrivesOneSampleLate)
{
    ModuleHarness h;
    auto src = h.add(std::make_shared<ConstantSource>(0.5f));
    auto probe = h.probe(*src, 1.0f);
    // Both connections add: 0.5 x 1 + 0.5 x 2 = 1.5.
    h.connect(*src, *probe, 0, 2.0f); // a second connection into the same input adds
    h.render(2);
    EXPECT_FLOAT_EQ(probe->left(0, 3), 1.5f);

    auto pass = h.add(std::make_shared<PassThrough>());
    auto probe2 = h.probe(*pass);
    h.connect(*src, *pass, 0, 1.0f);
    h.connect(*pass, *pass, 0, 1.0f); // into its own input
    // The self-connection reads the previous sample's output: 0.5, then 0.5 + 0.5, then 0.5 + 1.0.
    h.render(3);
    // sample 0: 0.5; then its own output comes back one sample later and accumulates.
    EXPECT_FLOAT_EQ(probe2->left(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(probe2->left(1, 0), 1.0f);
    EXPECT_FLOAT_EQ(probe2->left(2, 0), 1.5f);
}

// Every connection of a module into its own inputs sums, however many there are (a Poly module
// sends all 17 lanes through each one).
TEST(Connection, EveryOwnConnectionFeedsBack)
{
    for (int count : {1, 5, 12})
    {
        ModuleHarness h;
        auto src = h.add(std::make_shared<ConstantSource>(0.5f));
        auto pass = h.add(std::make_shared<PassThrough>());
        auto probe = h.probe(*pass);
        h.connect(*src, *pass, 0, 1.0f);
        for (int i = 0; i < count; ++i)
            h.connect(*pass, *pass, static_cast<size_t>(i % 2), 0.1f);
        h.render(2);
        // Only the connections into input 0 pass through; input 1 takes the rest all the same.
        const float intoMain = static_cast<float>((count + 1) / 2) * 0.1f;
        for (int lane : {0, 9, globalLane})
            EXPECT_FLOAT_EQ(probe->left(1, lane), 0.5f + intoMain * 0.5f) << count << " connections, lane " << lane;
    }
}

TEST(Connection, RemovedConnectionsLeaveTheOrderEvenWhileAViewerHoldsThem)
{
    ModuleHarness h;
    auto a = h.add(std::make_shared<ConstantSource>());
    auto b = h.add(std::make_shared<PassThrough>());
    auto c = h.add(std::make_shared<PassThrough>());
    h.connect(*c, *b, 0);
    auto held = h.connect(*b, *c, 0); // b <-> c is a cycle
    auto other = h.connect(*a, *b, 0);
    ASSERT_EQ(b->incomingConnections.size(), 2u);

    // held is b's outgoing link to c; removing it also detaches it from c, while the returned
    // shared_ptr keeps the object alive.
    b->removeConnection(held.get());
    h.registry.rebuildProcessingOrder();
    EXPECT_EQ(b->connections.size(), 0u);
    EXPECT_TRUE(c->incomingConnections.empty()) << "detached even though a viewer still holds it";
    ASSERT_EQ(h.registry.components.size(), 3u);
    EXPECT_EQ(h.registry.components[0], a);
    EXPECT_EQ(h.registry.components[1], c) << "the broken cycle sorts again";
    EXPECT_EQ(h.registry.components[2], b);
    // Removing a null connection only has to return.
    a->removeConnection(nullptr);
}

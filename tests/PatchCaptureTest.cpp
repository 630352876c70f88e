/*
 * Checks that PresetData::capture copies a live registry and synth into preset form. Module trees
 * come out in registry order, each outgoing connection becomes one record with the main output
 * written as -1 and "mainOut", and global settings come out in a fixed order. The sidechain
 * setting is present only when the sidechain points at a module's input. The fixture builds
 * modules through add and wires them through connect before capture runs. A null registry must
 * leave data that is already there untouched.
 */
#include "engine/ComponentRegistry.h"
#include "engine/PresetData.h"
#include "support/PatchTestModules.h"

#include <gtest/gtest.h>

namespace
{
class PatchCapture : public ::testing::Test
{
  protected:
    Synth synth;
    // Built from a pointer to synth, so synth must stay declared above it: members are constructed
    // in declaration order.
    ComponentRegistry registry{&synth};

    // Registers a TestSource under the given id and level so it is captured with the registry's
    // other modules, in the order added.
    std::shared_ptr<TestSource> add(int id, float level = 0.0f)
    {
        auto m = std::make_shared<TestSource>();
        m->id = id;
        m->level.setValue(level);
        registry.addComponent(m);
        return m;
    }

    // Sets both scales on the new connection; the tests expect the captured scale to be their
    // product, e.g. -0.5 × 4 = -2.
    std::shared_ptr<Connection> connect(SynthComponent& source, const std::shared_ptr<Input>& input, float slider,
                                        float box)
    {
        auto c = registry.connect(source, input);
        c->setScales(slider, box);
        return c;
    }
};
} // namespace

TEST_F(PatchCapture, TakesModulesConnectionsAndSettingsOfTheRunningEngine)
{
    auto a = add(3, 0.25f);
    auto b = add(7, -1.0f);
    auto midi = std::make_shared<TestMidi>();
    midi->id = 2;
    registry.addMidiComponent(midi);
    // Input 1 of the test source is the one captured under the name "Mod.Depth".
    connect(*a, b->inputs[1], -0.5f, 4.0f);
    connect(*a, synth.mainOut, 0.75f, 1.0f);
    connect(*b, synth.mainOut, 1.0f, 2.0f);

    synth.masterVolume.setValue(0.5f);
    synth.masterPan.setValue(-0.25f);
    synth.keytrackCentre = 48;
    synth.bpm = 90.0;
    synth.hostBpm = 133.0;
    synth.useHostBpm = true;
    // Input 0 of module 7 is captured as "7.Main", the owner's id and the input name joined by a
    // dot.
    synth.setSidechainDestination(b->inputs[0]);

    PresetData data;
    data.capture(&registry);

    // Module trees in registry order, as the modules save them.
    ASSERT_EQ(data.components.size(), 2);
    // Each captured tree must match what the module itself writes.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(data.components[i].isEquivalentTo(registry.components[static_cast<size_t>(i)]->toValueTree()));
    ASSERT_EQ(data.midiComponents.size(), 1);
    EXPECT_EQ(data.midiComponents[0].getProperty("type").toString(), "TestMidi");

    // Connections per source module in its outgoing order; the main output is -1 / "mainOut".
    ASSERT_EQ(registry.components.front(), a);
    ASSERT_EQ(data.connections.size(), 3);
    const auto& toB = data.connections[0];
    const auto& aOut = data.connections[1];
    const auto& bOut = data.connections[2];
    EXPECT_EQ(toB.sourceId, 3);
    EXPECT_EQ(toB.destinationId, 7);
    EXPECT_EQ(toB.inputName, "Mod.Depth");
    EXPECT_FLOAT_EQ(toB.sliderScale, -0.5f);
    EXPECT_FLOAT_EQ(toB.boxScale, 4.0f);
    // The combined scale is the product of the two scales just above, -0.5 × 4.
    EXPECT_FLOAT_EQ(toB.scale, -2.0f);
    EXPECT_EQ(aOut.sourceId, 3);
    EXPECT_EQ(aOut.destinationId, -1);
    EXPECT_EQ(aOut.inputName, "mainOut");
    EXPECT_EQ(bOut.sourceId, 7);
    EXPECT_FLOAT_EQ(bOut.scale, 2.0f);

    // Global settings in their fixed order; the engine's own tempo, not the host's.
    const auto& g = data.globalSettings;
    ASSERT_EQ(g.getNumProperties(), 5);
    EXPECT_EQ(g.getPropertyName(0).toString(), "volume");
    EXPECT_EQ(g.getPropertyName(1).toString(), "pan");
    EXPECT_EQ(g.getPropertyName(2).toString(), "keytrackCentre");
    EXPECT_EQ(g.getPropertyName(3).toString(), "bpm");
    EXPECT_EQ(g.getPropertyName(4).toString(), "sidechain");
    EXPECT_DOUBLE_EQ(static_cast<double>(g["volume"]), 0.5);
    EXPECT_DOUBLE_EQ(static_cast<double>(g["pan"]), -0.25);
    EXPECT_EQ(static_cast<int>(g["keytrackCentre"]), 48);
    EXPECT_DOUBLE_EQ(static_cast<double>(g["bpm"]), 90.0);
    EXPECT_EQ(g["sidechain"].toString(), "7.Main");
}

TEST_F(PatchCapture, WritesNoSidechainWhenUnsetOrOnTheMainOutput)
{
    add(1);
    // Covers both an unset sidechain and one on the main output; either way only four settings
    // remain.
    for (bool onMainOut : {false, true})
    {
        if (onMainOut)
            synth.setSidechainDestination(synth.mainOut);
        else
            synth.clearSidechainDestination();
        PresetData data;
        data.capture(&registry);
        EXPECT_FALSE(data.globalSettings.hasProperty("sidechain")) << onMainOut;
        EXPECT_EQ(data.globalSettings.getNumProperties(), 4);
    }
}

TEST_F(PatchCapture, NullRegistryChangesNothing)
{
    PresetData data;
    data.components.add(testSourceTree(4));
    data.connections.add({4, -1, "mainOut", 1.0f, 1.0f, 1.0f});
    data.globalSettings.setProperty("bpm", 77.0, nullptr);
    // Snapshot of the whole preset before the null calls, so any change to any part shows up.
    const auto before = data.toValueTree();

    data.capture(nullptr);
    data.captureConnections(nullptr);
    EXPECT_TRUE(data.toValueTree().isEquivalentTo(before));
}

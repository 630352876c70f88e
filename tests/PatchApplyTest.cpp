/*
 * Drives PresetData::apply onto a ComponentRegistry and its Synth, using the test module types
 * TestSource and TestMidi. Each apply replaces the previous modules and clears the sidechain.
 * Global settings change the engine only when present and usable, and modules are built in patch
 * order, one per grid slot. Connections are wired by exact input name, and each record that names
 * a dropped module is dropped with it. Module sets replaced while a Synth::Reading is held stay
 * alive until a later apply, and capture plus toValueTree round-trips a patch into an equal
 * engine.
 */
#include "engine/ComponentRegistry.h"
#include "engine/PresetData.h"
#include "support/PatchTestModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
class PatchApply : public ::testing::Test
{
  protected:
    // Declared first, so it is constructed before synth and registry and destroyed after them.
    PatchTestTypes types;
    Synth synth;
    // Holds a pointer to synth, so synth must be declared above it to be constructed first.
    ComponentRegistry registry{&synth};

    void apply(const PresetData& data) { data.apply(&registry, &synth); }

    // Looks up by position in registry.components; at() throws on a bad index, and the cast yields
    // null for a module that is not a TestSource.
    std::shared_ptr<TestSource> module(size_t index) const
    {
        return std::dynamic_pointer_cast<TestSource>(registry.components.at(index));
    }

    std::shared_ptr<TestSource> moduleWithId(int id) const
    {
        return std::dynamic_pointer_cast<TestSource>(registry.findComponent(id));
    }

    // Each module gets a level equal to its id, so tests can tell modules apart by level.
    static PresetData patchOf(std::initializer_list<int> ids)
    {
        PresetData data;
        for (int id : ids)
            data.components.add(testSourceTree(id, static_cast<float>(id)));
        return data;
    }

    // A baseline different from any value the patches set, so each test can see whether apply
    // touched a setting.
    void setStartValues()
    {
        synth.masterVolume.setValue(0.2f);
        synth.masterPan.setValue(0.1f);
        synth.keytrackCentre = 50;
        synth.bpm = 100.0;
    }
};
} // namespace

TEST_F(PatchApply, EmptyPatchAppliesOnlyVolumeAndPanAndClearsEverything)
{
    apply(patchOf({1, 2}));
    // A sidechain into module 1 gives the test something for apply to clear.
    synth.setSidechainDestination(moduleWithId(1)->inputs[0]);
    setStartValues();

    PresetData data;
    data.globalSettings.setProperty("volume", 0.3, nullptr);
    data.globalSettings.setProperty("pan", -0.5, nullptr);
    data.globalSettings.setProperty("bpm", 90.0, nullptr);
    data.globalSettings.setProperty("keytrackCentre", 48, nullptr);
    apply(data);

    EXPECT_TRUE(registry.components.empty());
    EXPECT_TRUE(synth.activeComponents().empty());
    EXPECT_EQ(synth.sidechainDestination.load(), nullptr);
    EXPECT_FLOAT_EQ(synth.masterVolume.getValue(), 0.3f);
    EXPECT_FLOAT_EQ(synth.masterPan.getValue(), -0.5f);
    // bpm 90 and centre 48 lie inside the ranges accepted below, yet this patch without modules
    // leaves both as they were.
    EXPECT_EQ(synth.bpm.load(), 100.0);
    EXPECT_EQ(synth.keytrackCentre.load(), 50);
}

TEST_F(PatchApply, MissingGlobalSettingsLeaveEngineValuesButClearTheSidechain)
{
    apply(patchOf({1}));
    synth.setSidechainDestination(moduleWithId(1)->inputs[0]);
    setStartValues();

    // This patch carries no global settings at all.
    apply(patchOf({4}));

    ASSERT_EQ(registry.components.size(), 1u);
    EXPECT_EQ(module(0)->id, 4);
    EXPECT_EQ(synth.sidechainDestination.load(), nullptr);
    EXPECT_FLOAT_EQ(synth.masterVolume.getValue(), 0.2f);
    EXPECT_FLOAT_EQ(synth.masterPan.getValue(), 0.1f);
    EXPECT_EQ(synth.keytrackCentre.load(), 50);
    EXPECT_EQ(synth.bpm.load(), 100.0);
}

// Values from a patch are outside input: unusable ones leave the engine's value in place.
TEST_F(PatchApply, GlobalSettingsOutOfRangeOrNotFiniteAreIgnored)
{
    // One key set to one value, then the engine values expected afterwards.
    struct Case
    {
        const char* key;
        double value;
        float volume;
        float pan;
        int centre;
        double bpm;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Volume and pan clamp finite values (5 becomes 1, -7 becomes -1), while keytrackCentre
    // outside 0 to 127 and bpm outside 10 to 280 are ignored rather than clamped; NaN and
    // infinities are ignored for every key.
    const Case cases[] = {
        {"volume", 0.6, 0.6f, 0.1f, 50, 100.0},
        {"volume", 5.0, 1.0f, 0.1f, 50, 100.0},
        {"volume", nan, 0.2f, 0.1f, 50, 100.0},
        {"pan", -7.0, 0.2f, -1.0f, 50, 100.0},
        {"pan", inf, 0.2f, 0.1f, 50, 100.0},
        {"keytrackCentre", 0, 0.2f, 0.1f, 0, 100.0},
        {"keytrackCentre", 127, 0.2f, 0.1f, 127, 100.0},
        {"keytrackCentre", 128, 0.2f, 0.1f, 50, 100.0},
        {"keytrackCentre", -1, 0.2f, 0.1f, 50, 100.0},
        {"bpm", 10.0, 0.2f, 0.1f, 50, 10.0},
        {"bpm", 280.0, 0.2f, 0.1f, 50, 280.0},
        {"bpm", 9.5, 0.2f, 0.1f, 50, 100.0},
        {"bpm", 281.0, 0.2f, 0.1f, 50, 100.0},
        {"bpm", nan, 0.2f, 0.1f, 50, 100.0},
        {"bpm", -inf, 0.2f, 0.1f, 50, 100.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.key) + " " + juce::String(c.value));
        // Restores the baseline on each pass so one case's result cannot leak into the next.
        setStartValues();
        // A patch with a module lets bpm and keytrackCentre apply, unlike the empty patch in the
        // first test.
        auto data = patchOf({1});
        data.globalSettings.setProperty(c.key, c.value, nullptr);
        apply(data);
        EXPECT_FLOAT_EQ(synth.masterVolume.getValue(), c.volume);
        EXPECT_FLOAT_EQ(synth.masterPan.getValue(), c.pan);
        EXPECT_EQ(synth.keytrackCentre.load(), c.centre);
        EXPECT_EQ(synth.bpm.load(), c.bpm);
    }
}

TEST_F(PatchApply, BuildsModulesInPatchOrderWithRestoredStateResetAndPublished)
{
    apply(patchOf({9, 2, 5}));

    ASSERT_EQ(registry.components.size(), 3u);
    const int expected[] = {9, 2, 5};
    for (size_t i = 0; i < 3; ++i)
    {
        auto m = module(i);
        EXPECT_EQ(m->id, expected[i]);
        EXPECT_FLOAT_EQ(m->level.getValue(), static_cast<float>(expected[i]));
        EXPECT_EQ(m->synth, &synth);
        // Each built module is reset exactly once.
        EXPECT_EQ(m->resets, 1);
        // Without connections the processing order follows the patch order.
        EXPECT_EQ(synth.activeComponents()[i], m.get());
    }
}

TEST_F(PatchApply, SkipsModulesWithoutOrWithUnknownTypeAndTheirConnections)
{
    auto data = patchOf({1});
    auto noType = testSourceTree(2);
    // A module record with no type property.
    noType.removeProperty("type", nullptr);
    auto unknown = testSourceTree(3);
    unknown.setProperty("type", "NoSuchModule", nullptr);
    auto midiName = testSourceTree(4);
    // A MIDI type name in the audio list is skipped like an unknown one.
    midiName.setProperty("type", "TestMidi", nullptr);
    data.components.addArray({noType, unknown, midiName});
    for (int id : {2, 3, 4})
    {
        data.connections.add({id, 1, "Main", 1.0f, 1.0f, 1.0f});
        // Records to and from each skipped module are dropped along with it.
        data.connections.add({1, id, "Main", 1.0f, 1.0f, 1.0f});
    }
    // Destination -1 is the main output.
    data.connections.add({1, -1, "mainOut", 1.0f, 1.0f, 1.0f});

    apply(data);

    ASSERT_EQ(registry.components.size(), 1u);
    ASSERT_EQ(module(0)->connections.size(), 1u);
    EXPECT_EQ(module(0)->connections[0]->destination, synth.mainOut.get());
    // The dropped records left no incoming connection on module 1.
    EXPECT_TRUE(module(0)->incomingConnections.empty());
}

TEST_F(PatchApply, ConnectionsFindTheirInputByExactNameOrTheMainOutputById)
{
    auto data = patchOf({1, 2});
    data.connections.add({1, 2, "Mod.Depth", 0.0f, 0.5f, 2.0f});   // scale is recomputed: 1
    data.connections.add({1, 2, "main", 1.0f, 1.0f, 1.0f});        // case differs: dropped
    data.connections.add({1, 2, "Mod", 1.0f, 1.0f, 1.0f});         // short name: dropped
    // Destination -1 reaches the main output whatever input name the record gives.
    data.connections.add({2, -1, "Frequency", 5.0f, 0.25f, 0.0f}); // multiplier 0 reads as 1
    data.connections.add({2, 77, "Main", 1.0f, 1.0f, 1.0f});       // no such module

    apply(data);

    auto a = moduleWithId(1);
    auto b = moduleWithId(2);
    ASSERT_EQ(a->connections.size(), 1u);
    // inputs[1] is the one named "Mod.Depth"; inputs[0] is "Main".
    EXPECT_EQ(a->connections[0]->destination, b->inputs[1].get());
    // Both scale checks fit the fifth field times the sixth: 0.5 × 2 = 1 here, and 0.25 × the
    // multiplier read as 1 for the main-output record.
    EXPECT_FLOAT_EQ(a->connections[0]->getScale(), 1.0f);
    ASSERT_EQ(b->incomingConnections.size(), 1u);
    // The destination's incoming entry refers to the same connection object the source owns.
    EXPECT_EQ(b->incomingConnections[0].lock(), a->connections[0]);

    ASSERT_EQ(b->connections.size(), 1u);
    EXPECT_EQ(b->connections[0]->destination, synth.mainOut.get());
    EXPECT_FLOAT_EQ(b->connections[0]->boxScale, 1.0f);
    EXPECT_FLOAT_EQ(b->connections[0]->getScale(), 0.25f);

    // One processing order for the whole patch: the source runs before its destination.
    ASSERT_EQ(synth.activeComponents().size(), 2u);
    EXPECT_EQ(synth.activeComponents()[0], a.get());
}

// A module's id is its grid slot: a patch never builds a module outside the 60 audio and 15 MIDI
// slots, nor a second one in a slot, and what names a module left out is dropped with it.
TEST_F(PatchApply, BuildsOnlyTheFirstModuleOfEachSlotOfTheGrid)
{
    int built = 0;
    // Counts every module this factory builds, to show that dropped records never reach it.
    ScopedExtraModuleType counted{"CountedSource", [&built]
                                  {
                                      ++built;
                                      return std::make_shared<TestSource>();
                                  }};
    PresetData data;
    data.components.add(testSourceTree(3, 30.0f));
    // A second record for slot 3; the first one, level 30, is the one built.
    data.components.add(testSourceTree(3, 31.0f));
    auto noId = testSourceTree(5);
    noId.removeProperty("id", nullptr);
    // A record with no id is dropped.
    data.components.add(noId);
    // Ids below 1 or above 60 lie outside the audio grid.
    for (int id : {0, -1, 61, 1000})
        data.components.add(testSourceTree(id, static_cast<float>(id)));
    data.components.add(testSourceTree(60, 60.0f));
    // Round one fills slots 1 to 59 except 3, giving 58 builds; ids 61 to 100 and the whole of
    // round two are dropped.
    for (int round = 0; round < 2; ++round)
        for (int id = 1; id <= 100; ++id)
        {
            auto tree = testSourceTree(id, static_cast<float>(id));
            tree.setProperty("type", "CountedSource", nullptr);
            data.components.add(tree);
        }
    // 0 and 16 lie outside the 15 MIDI slots, and the second 2 repeats a slot, leaving 2 and 15.
    for (int id : {0, 16, 2, 2, 15})
        data.midiComponents.add(testMidiTree(id));
    for (int id : {0, 61, 3})
    {
        // Only the pair between 3 and 60 names two built modules.
        data.connections.add({id, 60, "Main", 1.0f, 1.0f, 1.0f});
        data.connections.add({60, id, "Main", 1.0f, 1.0f, 1.0f});
    }
    // Slot 61 is never built, so the sidechain resolves to nothing.
    data.globalSettings.setProperty("sidechain", "61.Main", nullptr);

    apply(data);

    // 3 and 60 as written, the other 58 slots from the first round of counted modules.
    ASSERT_EQ(registry.components.size(), 60u);
    EXPECT_EQ(built, 58);
    std::set<int> ids;
    for (const auto& m : registry.components)
        ids.insert(m->id);
    EXPECT_EQ(ids.size(), 60u);
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 60);
    EXPECT_FLOAT_EQ(moduleWithId(3)->level.getValue(), 30.0f);
    ASSERT_EQ(registry.midiComponents.size(), 2u);
    EXPECT_EQ(registry.midiComponents[0]->id, 2);
    EXPECT_EQ(registry.midiComponents[1]->id, 15);

    // Only the records between 3 and 60 remain, and no sidechain.
    auto three = moduleWithId(3);
    auto sixty = moduleWithId(60);
    ASSERT_EQ(sixty->connections.size(), 1u);
    EXPECT_EQ(sixty->connections[0]->destination, three->inputs[0].get());
    ASSERT_EQ(three->connections.size(), 1u);
    EXPECT_EQ(three->connections[0]->destination, sixty->inputs[0].get());
    EXPECT_EQ(sixty->incomingConnections.size(), 1u);
    EXPECT_EQ(synth.sidechainDestination.load(), nullptr);
}

TEST_F(PatchApply, SidechainTextNamesAModuleIdAndAnExactInputName)
{
    struct Case
    {
        const char* text;
        int moduleId; // -1: no destination
        int input;
    };
    const Case cases[] = {
        {"7.Main", 7, 0},  {"7.Mod.Depth", 7, 1}, {" +7.Main", 7, 0},
        {"x.Main", -1, 0}, // module 0: no slot of the grid
        {"7", -1, 0},      {"7.main", -1, 0},     {"7.", -1, 0},
        {"8.Main", -1, 0}, {"", -1, 0},           {"99999999999999999999.Main", -1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Module 0 is dropped, so "x.Main", read as module 0, finds nothing; the overlong id also
        // fails.
        auto data = patchOf({0, 7});
        data.globalSettings.setProperty("sidechain", c.text, nullptr);
        apply(data);
        Input* expected =
            c.moduleId < 0 ? nullptr : moduleWithId(c.moduleId)->inputs[static_cast<size_t>(c.input)].get();
        EXPECT_EQ(synth.sidechainDestination.load(), expected);
    }
}

TEST_F(PatchApply, MidiModulesRunInIdOrderAndAreReset)
{
    PresetData data;
    for (int id : {5, 2, 9})
        data.midiComponents.add(testMidiTree(id));
    apply(data);

    ASSERT_EQ(registry.midiComponents.size(), 3u);
    // The registry keeps patch order (5, 2, 9).
    EXPECT_EQ(registry.midiComponents[0]->id, 5);
    const auto& chain = synth.activeMidiComponents();
    ASSERT_EQ(chain.size(), 3u);
    // The processing chain runs in id order.
    EXPECT_EQ(chain[0]->id, 2);
    EXPECT_EQ(chain[1]->id, 5);
    EXPECT_EQ(chain[2]->id, 9);
    for (auto* m : chain)
    {
        EXPECT_EQ(m->synth, &synth);
        EXPECT_EQ(static_cast<TestMidi*>(m)->resets, 1);
    }
}

TEST_F(PatchApply, ApplyingTwiceRetiresTheFirstSetAndRebuildsTheSame)
{
    auto data = patchOf({1, 2});
    data.midiComponents.add(testMidiTree(3));
    data.connections.add({1, 2, "Main", 0.5f, 1.0f, 1.0f});
    data.connections.add({2, -1, "mainOut", 1.0f, 1.0f, 1.0f});

    apply(data);
    // A weak pointer observes when the first set is actually freed.
    std::weak_ptr<SynthComponent> firstSet = registry.components[0];
    PresetData once;
    once.capture(&registry);

    PresetData twice;
    {
        // A block in progress may still be walking the first set: it is parked, not freed.
        const Synth::Reading block(synth);
        apply(data);
        twice.capture(&registry);
        // The Reading held in this block keeps the replaced set alive.
        EXPECT_FALSE(firstSet.expired());
    }

    // Rebuilding from the same patch captures an equal patch.
    EXPECT_TRUE(once.toValueTree().isEquivalentTo(twice.toValueTree()));
    for (auto* c : synth.activeComponents())
        EXPECT_NE(c, firstSet.lock().get());
    apply(data);
    // The next apply with no Reading held frees the parked set.
    EXPECT_TRUE(firstSet.expired());
}

TEST_F(PatchApply, CapturedPatchRebuildsAnEqualEngineElsewhere)
{
    auto data = patchOf({4, 6});
    data.midiComponents.add(testMidiTree(1));
    data.connections.add({4, 6, "Mod.Depth", -0.3f, 3.0f, 1.0f});
    // A module feeding its own input.
    data.connections.add({6, 6, "Main", 0.5f, 1.0f, 1.0f});
    data.connections.add({6, -1, "mainOut", 1.0f, 2.0f, 1.0f});
    data.globalSettings.setProperty("volume", 0.4, nullptr);
    data.globalSettings.setProperty("pan", 0.2, nullptr);
    data.globalSettings.setProperty("keytrackCentre", 64, nullptr);
    data.globalSettings.setProperty("bpm", 128.0, nullptr);
    data.globalSettings.setProperty("sidechain", "6.Main", nullptr);
    apply(data);

    PresetData captured;
    captured.capture(&registry);
    const auto stored = captured.toValueTree();

    Synth otherSynth;
    ComponentRegistry other{&otherSynth};
    // The stored tree is read back and applied to a separate synth and registry.
    PresetData::fromValueTree(stored).apply(&other, &otherSynth);
    PresetData again;
    again.capture(&other);

    EXPECT_TRUE(again.toValueTree().isEquivalentTo(stored));
    // All three connections survive, the self-connection included.
    EXPECT_EQ(stored.getChildWithName("CONNECTIONS").getNumChildren(), 3);
    EXPECT_EQ(stored.getChildWithName("GLOBAL_SETTINGS")["sidechain"].toString(), "6.Main");
}

TEST_F(PatchApply, NullRegistryOrSynthDoesNothing)
{
    apply(patchOf({1}));
    patchOf({2, 3}).apply(nullptr, &synth);
    patchOf({2, 3}).apply(&registry, nullptr);
    // With either pointer null, the earlier module set stays in place.
    ASSERT_EQ(registry.components.size(), 1u);
    EXPECT_EQ(module(0)->id, 1);
}

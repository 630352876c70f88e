/*
 * Checks which changes to a two-module patch reach the synth's edit listener. Each fixture builds
 * an oscillator wired into a filter, then installs a counting listener. editsOf zeroes the count,
 * runs one change and returns how many notices that change caused. The first test expects at least
 * one notice for each change. The second test first sets values, then either repeats them or
 * changes them from other threads, and expects no notice.
 */
#include "engine/ComponentRegistry.h"
#include "engine/ModuleFactory.h"
#include "engine/PresetData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

// Every change of what the saved state holds reaches the engine's edit listener when the user
// makes it on the message thread; reads, values set to what they already were, and the changes
// of other threads (the audio thread, a host restoring a state) never do.
namespace
{
struct CountingListener : public PatchEditListener
{
    int edits = 0;
    void patchEdited() noexcept override { ++edits; }
};

class PatchEdits : public ::testing::Test
{
  protected:
    Synth synth;
    ComponentRegistry registry{&synth};
    CountingListener listener;
    std::shared_ptr<SynthComponent> oscillator;
    std::shared_ptr<SynthComponent> filter;

    void SetUp() override
    {
        // The test's thread is the message thread.
        setUiThread();
        oscillator = add("Oscillator", 1);
        filter = add("StateVariableFilter", 2);
        registry.connect(*oscillator, filter->inputs[0]);
        // Installed only after the patch is built, so building it reaches no listener.
        synth.editListener = &listener;
    }

    // Members are destroyed in reverse order, so the listener goes before the registry and the
    // synth; clearing the pointer keeps them from reaching it.
    void TearDown() override { synth.editListener = nullptr; }

    std::shared_ptr<SynthComponent> add(const std::string& type, int slot)
    {
        auto module = createSynthComponent(&synth, type);
        module->id = slot;
        registry.addComponent(module);
        return module;
    }

    // The count is read as soon as the change returns, so a change that starts a thread must join
    // it first or its notice would be missed.
    int editsOf(const std::function<void()>& change)
    {
        listener.edits = 0;
        change();
        return listener.edits;
    }
};

TEST_F(PatchEdits, EveryChangeOfTheSavedStateIsAnEdit)
{
    // Taken before any change runs, while the oscillator still holds its connection into the
    // filter.
    const auto connection = oscillator->connections[0];
    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a module added", [&] { add("Envelope", 3); }},
        {"a module moved", [&] { registry.moveComponent(*filter, 9); }},
        {"a connection made", [&] { registry.connect(*filter, synth.mainOut); }},
        {"a connection's scales", [&] { connection->setScales(0.5f, 2.0f); }},
        {"a MIDI route added", [&] { oscillator->midiConnections.push_back({17, 0, 1.0f}); }},
        {"a module's MIDI routes cleared", [&] { filter->midiConnections.clear(); }},
        {"a module renamed", [&] { oscillator->rename("Lead", "Ld"); }},
        {"a module's colour", [&] { oscillator->setColour(juce::Colours::red); }},
        {"a module preset's name", [&] { oscillator->setModulePresetName("Bright"); }},
        {"a module's value", [&] { oscillator->bypass.setValue(1.0f); }},
        {"the master volume", [&] { synth.masterVolume.setValue(0.5f); }},
        {"a voice mode", [&] { editSetting(oscillator->synth, oscillator->polyphonyMode, Mono); }},
        {"the tempo", [&] { editSetting(&synth, synth.bpm, 97.0); }},
        {"the sidechain destination", [&] { synth.setSidechainDestination(filter->inputs[0]); }},
        {"a module removed", [&] { registry.removeComponent(oscillator); }},
        {"a patch applied", [&] { PresetData().apply(&registry, &synth); }},
    };
    // Entries run in order on one shared patch, so the removal and the applied patch come last
    // because earlier entries still use both modules. The check is greater than zero because one
    // change may send more than one notice.
    for (const auto& [what, change] : changes)
        EXPECT_GT(editsOf(change), 0) << what;
}

TEST_F(PatchEdits, ReadsRepeatsAndTheEnginesOwnChangesAreNoEdits)
{
    // Sets every value the list below repeats, so each repeat finds its value already in place;
    // editsOf's reset discards these notices.
    const auto connection = oscillator->connections[0];
    connection->setScales(0.5f, 2.0f);
    oscillator->rename("Lead", "Ld");
    oscillator->setColour(juce::Colours::red);
    oscillator->bypass.setValue(1.0f);
    editSetting(oscillator->synth, oscillator->polyphonyMode, Mono);
    oscillator->midiConnections.clear();

    const struct
    {
        const char* what;
        std::function<void()> change;
    } noEdits[] = {
        {"the patch captured", [&] { PresetData().capture(&registry); }},
        {"the same scales", [&] { connection->setScales(0.5f, 2.0f); }},
        {"the same name", [&] { oscillator->rename("Lead", ""); }},
        {"the same colour", [&] { oscillator->setColour(juce::Colours::red); }},
        {"the same value", [&] { oscillator->bypass.setValue(1.0f); }},
        {"the same voice mode", [&] { editSetting(oscillator->synth, oscillator->polyphonyMode, Mono); }},
        {"an empty MIDI route list cleared", [&] { oscillator->midiConnections.clear(); }},
        {"the same MIDI routes", [&] { filter->midiConnections.assign(filter->midiConnections.items()); }},
        {"a value set by the audio thread",
         [&]
         {
             // Joined before the lambda returns, so any notice sent from this thread would already
             // be counted.
             std::thread audio([&] { synth.masterPan.setValue(0.7f); });
             audio.join();
         }},
        {"a value set in a block run on the message thread",
         [&]
         {
             // The reading lives until the lambda ends, so the value is set while it is held.
             const Synth::Reading block(synth);
             synth.masterPan.setValue(-0.3f);
         }},
        {"a patch restored on a host's thread",
         [&]
         {
             std::thread host([&] { PresetData().apply(&registry, &synth); });
             host.join();
         }},
    };
    for (const auto& [what, change] : noEdits)
        EXPECT_EQ(editsOf(change), 0) << what;
    // The empty patch applied on the host thread left no modules, which shows the restore ran and
    // its zero count is not from a skipped apply.
    EXPECT_TRUE(registry.components.empty()) << "the restore took place";
}
} // namespace

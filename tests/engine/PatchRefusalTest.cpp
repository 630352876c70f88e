#include "JucePrinters.h"
#include "engine/HeadlessRenderer.h"
#include "engine/PluginState.h"
#include "support/PatchTestModules.h"
#include "support/StateBlock.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
juce::MemoryBlock stateBlockOf(const PresetLocation& name, const PresetData& patch)
{
    PluginState state;
    state.currentPreset = name;
    state.patch = patch;
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*state.toValueTree().createXml(), block);
    return block;
}

std::vector<int> idsOf(const ComponentRegistry& registry)
{
    std::vector<int> ids;
    for (const auto& m : registry.components)
        ids.push_back(m->id);
    return ids;
}

bool sounds(const HeadlessRenderer::Output& out)
{
    for (float s : out.left)
        if (s != 0.0f)
            return true;
    return false;
}
} // namespace

// A hostile block: 1,000 stereo delays (each wants about 60 MB of lines) with ids beyond the
// grid, ids no slot has, and two slots named again and again. Only those two slots are built.
TEST(PatchLimits, AStateBlockOfAThousandDelaysBuildsOnlyTheGridsSlots)
{
    juce::String xml = R"(<?xml version="1.0" encoding="UTF-8"?><MorvaneState currentPreset="Shared|Big|Delays">)"
                       "<PRESET_DATA><COMPONENTS>";
    for (int i = 0; i < 1000; ++i)
    {
        const int id = i % 2 == 0 ? 61 + i : i % 4 == 1 ? 7 : i % 8 == 3 ? 60 : -i;
        xml << R"(<juce::Component type="StereoDelay" id=")" << id << R"("/>)";
    }
    xml << "</COMPONENTS><MIDI_COMPONENTS/><CONNECTIONS/><GLOBAL_SETTINGS/></PRESET_DATA></MorvaneState>";

    HeadlessRenderer renderer(48000.0);
    renderer.applyState(stateBlockHolding(xml.toRawUTF8(), xml.getNumBytesAsUTF8()));

    const auto& processor = renderer.getProcessor();
    EXPECT_EQ(idsOf(processor.registry), (std::vector<int>{7, 60}));
    EXPECT_EQ(processor.currentPreset, PresetLocation("Shared", "Big", "Delays"));
}

// A patch whose modules cannot all be built (memory runs out in the third one's reset) is refused
// before the running patch is touched, by every way a patch arrives: the running modules stay
// published and sound as before, its name stays, and what was built is freed at once.
TEST(PatchRefusal, APatchThatRunsOutOfMemoryLeavesTheRunningOneSoundingAndFreesWhatItBuilt)
{
    PatchTestTypes types;
    HeadlessRenderer renderer(48000.0, 256);
    auto& processor = renderer.getProcessor();

    PresetData running;
    running.components.add(testSourceTree(4, 0.5f));
    running.midiComponents.add(testMidiTree(2));
    running.connections.add({4, -1, "mainOut", 1.0f, 1.0f, 1.0f});
    ASSERT_TRUE(renderer.applyPatch(running));
    const PresetLocation runningName("Lib", "Bank", "Running");
    processor.currentPreset = runningName;
    renderer.render(1024);
    const auto reference = renderer.render(1024);
    ASSERT_TRUE(sounds(reference));
    const auto audio = processor.synth.activeComponents();
    const auto midi = processor.synth.activeMidiComponents();

    PresetData starving;
    starving.components.add(hungryModuleTree(1, false));
    starving.components.add(hungryModuleTree(2, false));
    starving.components.add(hungryModuleTree(3, true));
    starving.midiComponents.add(testMidiTree(5));
    starving.connections.add({1, 2, "Main", 1.0f, 1.0f, 1.0f});
    starving.connections.add({2, -1, "mainOut", 1.0f, 1.0f, 1.0f});
    starving.globalSettings.setProperty("volume", 0.9, nullptr);
    starving.globalSettings.setProperty("sidechain", "1.Main", nullptr);

    const std::pair<const char*, std::function<void()>> routes[] = {
        {"patch", [&] { EXPECT_FALSE(renderer.applyPatch(starving)); }},
        {"state block", [&] { renderer.applyState(stateBlockOf(PresetLocation("Other", "Bank", "Huge"), starving)); }},
    };
    for (const auto& [route, load] : routes)
    {
        SCOPED_TRACE(route);
        load();
        EXPECT_EQ(HungryModule::live, 0);
        EXPECT_EQ(processor.currentPreset, runningName);
        EXPECT_EQ(idsOf(processor.registry), std::vector<int>{4});
        EXPECT_EQ(processor.synth.activeComponents(), audio);
        EXPECT_EQ(processor.synth.activeMidiComponents(), midi);
        EXPECT_EQ(processor.synth.sidechainDestination.load(), nullptr);
        const auto after = renderer.render(1024);
        EXPECT_EQ(after.left, reference.left);
        EXPECT_EQ(after.right, reference.right);
    }
}

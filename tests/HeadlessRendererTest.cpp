/*
 * Checks that a headless renderer plays a patch with a MIDI note at its exact sample, that the
 * saved state restores into a second, default-built renderer with the same output, and that the
 * renderer's preset folder lies outside the user's home and is gone once the renderer is
 * destroyed.
 */
#include "engine/HeadlessRenderer.h"
#include "support/PatchTestModules.h"

#include <gtest/gtest.h>

namespace
{
PresetData sourceIntoMainOut(float level)
{
    PresetData data;
    auto tree = testSourceTree(3, level);
    tree.setProperty("polyphonyMode", static_cast<int>(Mono), nullptr);
    data.components.add(tree);
    // The connection's first field is the id given to testSourceTree above, so the two must change
    // together.
    data.connections.add({3, -1, "mainOut", 1.0f, 1.0f, 1.0f});
    data.globalSettings.setProperty("volume", 1.0, nullptr);
    return data;
}
} // namespace

TEST(HeadlessRenderer, RendersAPatchOrAStateBlockWithMidiInTheRightBlock)
{
    PatchTestTypes types;
    juce::File folder;
    juce::MemoryBlock state;
    {
        HeadlessRenderer renderer(48000.0, 256);
        folder = renderer.getProcessor().factoryPresetDir.getParentDirectory();
        EXPECT_TRUE(folder.isDirectory());
        EXPECT_FALSE(folder.isAChildOf(juce::File::getSpecialLocation(juce::File::userHomeDirectory)));

        renderer.applyPatch(sourceIntoMainOut(0.5f));
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 700);
        const auto out = renderer.render(1000, midi);
        ASSERT_EQ(out.left.size(), 1000u);
        EXPECT_NEAR(out.left[999], 0.35355f, 1e-5f);

        auto* source = dynamic_cast<TestSource*>(renderer.getProcessor().registry.components.at(0).get());
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(source->events.size(), 1u);
        // Sample 700 falls in the third block of 256 (512 to 767), yet the event carries its time
        // from the start of the render: 700 / 48000 seconds.
        EXPECT_NEAR(source->events[0].time, 700.0 / 48000.0, 1e-12);
        renderer.getProcessor().getStateInformation(state);
    }
    EXPECT_FALSE(folder.exists());

    HeadlessRenderer other;
    other.applyState(state);
    EXPECT_NEAR(other.render(10).right[9], 0.35355f, 1e-5f);
}

#include "bench/BenchPatches.h"
#include "engine/HeadlessRenderer.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// Rewrites every property of every module tree (and of their route children) to `value`,
// leaving "type" so the modules are still built.
void poison(juce::ValueTree tree, const juce::var& value)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName(i);
        if (name.toString() != "type")
            tree.setProperty(name, value, nullptr);
    }
    for (auto child : tree)
        poison(child, value);
}

bool allFinite(const HeadlessRenderer::Output& out)
{
    for (size_t i = 0; i < out.left.size(); ++i)
        if (!std::isfinite(out.left[i]) || !std::isfinite(out.right[i]) || std::abs(out.left[i]) > 1.0f
            || std::abs(out.right[i]) > 1.0f)
            return false;
    return true;
}
} // namespace

// Every module type reads saved values that a damaged or hand-edited patch can hold: the patch
// still loads, renders finite audio and saves again.
TEST(HostilePatch, EveryModuleSurvivesDamagedSavedValues)
{
    const juce::var hostile[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  -1.0e30, 1.0e30, juce::var("abc"), juce::var(""), juce::var(-2147483647) };

    juce::MidiBuffer midi;
    for (int n = 0; n < 16; ++n)
        midi.addEvent(juce::MidiMessage::noteOn(1, 30 + n * 4, static_cast<juce::uint8>(127)), n);
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 16383), 30);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 74, 127), 31);

    for (const auto& value : hostile)
    {
        SCOPED_TRACE(value.toString());
        auto patch = BenchPatches::fullGrid();
        for (auto& tree : patch.components)
            poison(tree, value);

        HeadlessRenderer renderer(48000.0, 256);
        renderer.applyPatch(patch);
        EXPECT_TRUE(allFinite(renderer.render(4096, midi)));

        juce::MemoryBlock state;
        renderer.getProcessor().getStateInformation(state);
        EXPECT_GT(state.getSize(), 8u);
        HeadlessRenderer again(48000.0, 256);
        again.applyState(state);
        EXPECT_TRUE(allFinite(again.render(1024, midi)));
    }
}

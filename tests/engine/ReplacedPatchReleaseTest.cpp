#include "engine/AudioPluginAudioProcessor.h"
#include "engine/ModuleFactory.h"
#include "engine/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// What a patch replaces is freed as soon as no audio block can still reach it, also while no
// block runs at all (no audio device, a host that stopped calling the plug-in): stepping through
// presets must not pile every replaced patch up in memory.
namespace
{
class ReplacedPatchRelease : public ::testing::Test
{
  protected:
    const juce::File root = createUniqueTemporaryFolder("MorvaneRelease");
    std::unique_ptr<AudioPluginAudioProcessor> processor =
        std::make_unique<AudioPluginAudioProcessor>(root.getChildFile("Presets"), root.getChildFile("Resources"));

    void TearDown() override
    {
        processor.reset();
        root.deleteRecursively();
    }

    // The state of a small patch: an oscillator through a chorus into the main output.
    juce::MemoryBlock patchState()
    {
        auto source =
            std::make_unique<AudioPluginAudioProcessor>(root.getChildFile("Other"), root.getChildFile("Resources"));
        auto oscillator = createSynthComponent(&source->synth, "Oscillator");
        oscillator->id = 1;
        source->registry.addComponent(oscillator);
        auto chorus = createSynthComponent(&source->synth, "Chorus");
        chorus->id = 2;
        source->registry.addComponent(chorus);
        source->registry.connect(*oscillator, chorus->inputs[0]);
        source->registry.connect(*chorus, source->synth.mainOut);
        juce::MemoryBlock block;
        source->getStateInformation(block);
        return block;
    }

    std::vector<std::weak_ptr<SynthComponent>> liveModules() const
    {
        return {processor->registry.components.begin(), processor->registry.components.end()};
    }
};

TEST_F(ReplacedPatchRelease, LoadingAPatchAHundredTimesWithNoAudioKeepsOnlyTheLastOne)
{
    const auto state = patchState();
    std::vector<std::weak_ptr<SynthComponent>> everyModuleMade;
    for (int load = 0; load < 100; ++load)
    {
        processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        for (const auto& module : liveModules())
            everyModuleMade.push_back(module);
    }

    size_t alive = 0;
    for (const auto& module : everyModuleMade)
        alive += module.expired() ? 0 : 1;
    EXPECT_EQ(alive, 2u) << "only the patch in use is alive";
    EXPECT_TRUE(processor->registry.pendingReleases.empty());
}

TEST_F(ReplacedPatchRelease, APatchReplacedDuringABlockGoesAtTheFirstPublicationAfterIt)
{
    const auto state = patchState();
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    const auto first = liveModules();

    auto block = std::make_unique<Synth::Reading>(processor->synth);
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    for (const auto& module : first)
        EXPECT_FALSE(module.expired()) << "a block in progress may still be walking it";

    block.reset();
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    for (const auto& module : first)
        EXPECT_TRUE(module.expired());
}
} // namespace

#pragma once

#include "engine/ComponentRegistry.h"
#include "engine/PresetLocation.h"
#include "engine/Synth.h"
#include "presets/PresetStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

// The plug-in (and standalone) processor: owns the engine, the patch's modules, the preset store
// and the name of the current preset for its whole life.
class AudioPluginAudioProcessor : public juce::AudioProcessor
{
  public:
    // Presets under the user's application-data folder, word lists from the installed Resources.
    AudioPluginAudioProcessor();
    // Presets in "Factory" and "User" under `presetsRoot`, word lists from `resourcesDir`: for
    // headless use and tests, which must never touch the user's own folders.
    AudioPluginAudioProcessor(const juce::File& presetsRoot, const juce::File& resourcesDir);
    ~AudioPluginAudioProcessor() override;

    const juce::String getName() const override { return "Morvane"; }
    juce::StringArray getAlternateDisplayNames() const override { return {"Morv"}; }
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void reset() override;
    // Defined with the editor, in the user interface, so the engine builds without it.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    // One program; hosts show its name, so it is not left empty.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Standalone only: enables the first MIDI input device when none is enabled. Needs the
    // standalone holder, which exists only after the processor is built.
    static void enableDefaultMidiInput();

    // The folder holding the word lists for the module file `moduleFile` (the program file, or
    // the plug-in's shared library inside its bundle).
    static juce::File resourcesFolderFor(const juce::File& moduleFile, bool standalone);

    juce::File factoryPresetDir;
    juce::File userPresetDir;
    Synth synth;
    ComponentRegistry registry{&synth};
    PresetStore presetStore;
    PresetLocation currentPreset;
    int64_t samplesSinceSync = 0;
    double ppqBase = 0.0;
    int64_t totalSamples = 0;

  private:
    void initialise(const juce::File& presetsRoot, const juce::File& resourcesDir);
    void loadStartupPreset();
    bool isStandalone() const noexcept { return wrapperType == wrapperType_Standalone; }
    void updateTransport(double processorRate) noexcept;
    void takeSidechain(const juce::AudioBuffer<float>& buffer) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioPluginAudioProcessor)
};

#pragma once

#include "engine/ComponentRegistry.h"
#include "engine/PatchChangeNotice.h"
#include "engine/PluginState.h"
#include "engine/PresetLocation.h"
#include "engine/Synth.h"
#include "presets/PresetStore.h"
#include "presets/PresetTarget.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <optional>

// What shows the patch (the editor's grids and preset bar). A state restored while it is open
// replaces the patch between the two calls, both on the message thread: it lets go of every module
// before, and builds itself anew from the registry and `currentPreset` after.
class PatchView
{
  public:
    virtual ~PatchView() = default;
    virtual void patchWillBeReplaced() = 0;
    virtual void patchReplaced() = 0;
};

// The plug-in (and standalone) processor: owns the engine, the patch's modules and the name of the
// current preset for its whole life, and shares the preset store of its folders with the other
// processors of the process.
//
// Threads: the message thread edits the patch; a host may take or restore the state from any
// other thread. Both hold the engine's patch lock (`synth.patchLock`) while they touch the patch
// model, so a state taken is never torn and never names a freed module; preparing and releasing
// the engine hold it too, so every module a restore builds runs at the rate of the latest prepare.
// The audio thread never takes it, nor does `reset`, which a host may call from its audio thread.
// A state restored off the message thread while a view is open is handed to the message thread,
// so the view never shows modules that are gone; until then it is the state taken.
class AudioPluginAudioProcessor : public juce::AudioProcessor, private juce::AsyncUpdater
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

    // Message thread. The view told of restored states; one at a time (the open editor's grid).
    // The host hears of the user's edits while it is open (see PatchChangeNotice).
    void setPatchView(PatchView* view);
    // Message thread, as the view starts to close and before it takes the patch lock: an edit the
    // host has not heard of yet is told now, on this thread.
    void patchViewClosing(PatchView* view);
    void clearPatchView(PatchView* view);

    // Replaces the patch and names the current preset, as one edit under the patch lock; a patch
    // the engine refuses leaves both as they were. False when refused. How the preset's file looked
    // is not known until setCurrentPreset says so.
    bool replacePatch(const PresetData& patch, const PresetLocation& location);
    // Names the current preset (the preset bar's loads, saves, renames and deletes), under the patch
    // lock, with the preset as this instance loaded or wrote it; none where that is not known.
    void setCurrentPreset(const PresetLocation& location, std::optional<PresetTarget> target = std::nullopt);
    // The current preset as this instance loaded, saved or edited it: its file and how that file
    // looked then, so that acting on it later acts on that version only. None where that is not
    // known (a state the host restored names the preset only). Message thread, as currentPreset.
    const std::optional<PresetTarget>& currentPresetTarget() const { return currentTarget; }
    // Counts each naming of the current preset (a load, save, edit or delete, a restored state),
    // so that what remembers a place beside it can tell that the preset changed, even back to the
    // same name. Message thread, as currentPreset.
    uint64_t currentPresetChanges() const { return presetChanges; }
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

  private:
    std::shared_ptr<PresetStore> sharedPresetStore;

  public:
    // The store of this processor's preset folders, one for every processor of the process over
    // the same folders (PresetStore::shared): read once, and kept while any of them lives.
    PresetStore& presetStore;
    PresetLocation currentPreset;
    int64_t samplesSinceSync = 0;
    double ppqBase = 0.0;
    int64_t totalSamples = 0;

  private:
    // Applies a state block's contents; the caller holds the patch lock.
    void restoreState(const PluginState& state);
    // On the message thread: the view lets go of the old modules before and rebuilds after.
    void restoreStateAndView(const PluginState& state);
    // Message thread: restores a state that another thread handed over.
    void handleAsyncUpdate() override;

    // Of currentPreset, set and cleared with it.
    std::optional<PresetTarget> currentTarget;
    uint64_t presetChanges = 0;

    PatchView* patchView = nullptr;
    // A state restored off the message thread while a view was open, not yet applied.
    std::optional<PluginState> pendingState;

    // The word lists, the preset folders (made when missing, with the factory library installed)
    // and the store of those folders.
    std::shared_ptr<PresetStore> openPresets(const juce::File& presetsRoot, const juce::File& resourcesDir);
    void loadStartupPreset();
    bool isStandalone() const noexcept { return wrapperType == wrapperType_Standalone; }
    void updateTransport(double processorRate) noexcept;
    void takeSidechain(const juce::AudioBuffer<float>& buffer) noexcept;

    // Tells the host of the user's edits. Only a host keeps the state with a song: the standalone
    // program saves its own and has none.
    std::unique_ptr<PatchChangeNotice> hostNotice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioPluginAudioProcessor)
};

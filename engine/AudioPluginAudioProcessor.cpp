#include "engine/AudioPluginAudioProcessor.h"

#include "engine/BoundedReader.h"
#include "engine/Parameter.h"
#include "engine/PluginState.h"
#include "engine/SynthRenderer.h"
#include "presets/FactoryLibraryInstaller.h"
#include "presets/Preset.h"
#include "presets/PresetFolders.h"
#include "presets/PresetOptions.h"

namespace
{
juce::File moduleFile()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile);
}

// Also true where no message thread exists at all (a bare engine in a tool or test): nothing else
// can then be editing the patch.
bool isMessageThread()
{
    const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages == nullptr || messages->isThisTheMessageThread();
}
} // namespace

AudioPluginAudioProcessor::AudioPluginAudioProcessor() : AudioPluginAudioProcessor(presetsFolder(), juce::File()) {}

AudioPluginAudioProcessor::AudioPluginAudioProcessor(const juce::File& presetsRoot, const juce::File& resourcesDir)
    : AudioProcessor(BusesProperties()
                         .withInput("Main Input", juce::AudioChannelSet::stereo(), true)
                         .withInput("Sidechain", juce::AudioChannelSet::stereo(), false)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      sharedPresetStore(openPresets(
          presetsRoot, resourcesDir == juce::File() ? resourcesFolderFor(moduleFile(), isStandalone()) : resourcesDir)),
      presetStore(*sharedPresetStore)
{
    // Hosts and the standalone wrapper build the processor on the message thread before any audio
    // runs; from here on the audio thread never takes the panels' path.
    if (juce::MessageManager::existsAndIsCurrentThread())
        setUiThread();

    loadStartupPreset();

    if (isStandalone())
    {
        synth.useHostBpm = false;
        // The holder that owns the devices is made only after this processor; its window is up
        // by the first turn of the message loop.
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            juce::MessageManager::callAsync([] { enableDefaultMidiInput(); });
    }
    else
    {
        synth.useHostBpm = true;
        hostNotice = std::make_unique<PatchChangeNotice>(
            synth, [this] { updateHostDisplay(ChangeDetails().withNonParameterStateChanged(true)); });
    }
}

AudioPluginAudioProcessor::~AudioPluginAudioProcessor() = default;

std::shared_ptr<PresetStore> AudioPluginAudioProcessor::openPresets(const juce::File& presetsRoot,
                                                                    const juce::File& resourcesDir)
{
    PresetOptions::getInstance().load(resourcesDir);

    // An application-data folder the system cannot name leaves both folders empty; the store
    // then simply finds nothing.
    if (presetsRoot != juce::File())
    {
        factoryPresetDir = presetsRoot.getChildFile("Factory");
        userPresetDir = presetsRoot.getChildFile("User");
        factoryPresetDir.createDirectory();
        userPresetDir.createDirectory();
    }
    // A user who only copied the program or the plug-in still gets the factory sounds.
    FactoryLibraryInstaller::install(resourcesDir, factoryPresetDir);
    return PresetStore::shared(factoryPresetDir, userPresetDir);
}

void AudioPluginAudioProcessor::loadStartupPreset()
{
    const auto file =
        factoryPresetDir.getChildFile("Factory.library").getChildFile("Default.bank").getChildFile("Long Flute.preset");
    if (factoryPresetDir != juce::File() && file.existsAsFile())
    {
        if (const auto xml = readBoundedXml(file))
        {
            const auto tree = juce::ValueTree::fromXml(*xml);
            // Through the store's reading, so a file of an older version is migrated as the
            // store's own copy of it is.
            if (tree.hasType("PRESET") && tree.getChildWithName("PRESET_DATA").isValid() &&
                Preset::fromValueTree(tree).data.apply(&registry, &synth))
            {
                currentPreset = PresetLocation("Factory", "Default", "Long Flute");
                return;
            }
        }
    }
    // No usable default preset, or one memory cannot hold: the empty patch.
    currentPreset.resetToInit();
    PresetData().apply(&registry, &synth);
}

juce::File AudioPluginAudioProcessor::resourcesFolderFor(const juce::File& module, bool standalone)
{
    const auto folder = module.getParentDirectory();
    return (standalone ? folder : folder.getParentDirectory()).getChildFile("Resources");
}

// Under the patch lock, which a restore holds while it builds its modules and an edit while it
// adds one: they are either among the modules reset here or built after, at the new rate. One left
// at the old rate would play wrong times and reallocate its buffers in a reset on the audio thread.
void AudioPluginAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const PatchEdit edit(&synth);
    synth.setRate(sampleRate, maximumExpectedSamplesPerBlock);
    for (SynthComponent* c : synth.activeComponents())
        c->reset();
    for (MidiComponent* m : synth.activeMidiComponents())
        m->reset();
    for (float* lanes : synth.activeInputBuffers())
        std::fill(lanes, lanes + Input::floatsPerInput, 0.0f);
    // And what is waiting for the samples of the next run.
    synth.mainOut->clearAll();
    for (SynthComponent* c : synth.activeComponents())
        for (const auto& in : c->inputs)
            in->clearAll();
    synth.allNotesOff();
}

void AudioPluginAudioProcessor::releaseResources()
{
    const PatchEdit edit(&synth);
    synth.allNotesOff();
}

// A VST3 host may stop processing, and so reset, from its audio thread, which must never take the
// patch lock: this reads the module lists as a block does.
void AudioPluginAudioProcessor::reset()
{
    const Synth::Reading reading(synth);
    synth.allNotesOff();
}

bool AudioPluginAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto disabled = juce::AudioChannelSet::disabled();

    const auto output = layouts.outputBuses.isEmpty() ? disabled : layouts.outputBuses.getReference(0);
    if (output != stereo)
        return false;

    const auto input = layouts.inputBuses.isEmpty() ? disabled : layouts.inputBuses.getReference(0);
    if (input != disabled && input != stereo)
        return false;

    if (isStandalone())
        return true;

    const auto sidechain = layouts.inputBuses.size() > 1 ? layouts.inputBuses.getReference(1) : disabled;
    return sidechain == disabled || sidechain == juce::AudioChannelSet::mono() || sidechain == stereo;
}

void AudioPluginAudioProcessor::updateTransport(double processorRate) noexcept
{
    const auto samplesPerBeat = [&]
    {
        const auto tempo = static_cast<float>(synth.useHostBpm.load() ? synth.hostBpm.load() : synth.bpm.load());
        return processorRate * 60.0 / static_cast<double>(tempo);
    };
    double perBeat = samplesPerBeat();
    const auto runningPosition = [&] { return static_cast<double>(samplesSinceSync) / perBeat + ppqBase; };

    auto* head = getPlayHead();
    if (head == nullptr)
    {
        synth.ppqPosition = runningPosition();
        if (!synth.isPlaying.load())
        {
            synth.isPlaying = true;
            synth.ppqAtPlayStart = synth.ppqPosition.load();
        }
        return;
    }

    const auto position = head->getPosition();
    if (!position.hasValue())
    {
        synth.ppqPosition = runningPosition();
        return;
    }

    if (const auto tempo = position->getBpm(); tempo.hasValue() && *tempo > 0.0)
    {
        synth.hostBpm = *tempo;
        perBeat = samplesPerBeat();
    }

    const auto beat = position->getPpqPosition();
    if (beat.hasValue())
    {
        synth.ppqPosition = *beat;
        ppqBase = *beat;
        samplesSinceSync = 0;
    }
    else
    {
        synth.ppqPosition = runningPosition();
    }

    if (position->getIsPlaying())
    {
        if (!synth.isPlaying.load())
        {
            synth.isPlaying = true;
            if (beat.hasValue())
                synth.ppqAtPlayStart = *beat;
        }
    }
    else if (synth.isPlaying.load())
    {
        synth.allNotesOff();
        synth.isPlaying = false;
    }
}

void AudioPluginAudioProcessor::takeSidechain(const juce::AudioBuffer<float>& buffer) noexcept
{
    synth.sidechainLeft = nullptr;
    synth.sidechainRight = nullptr;

    const auto* bus = getBus(true, isStandalone() ? 0 : 1);
    if (bus == nullptr || !bus->isEnabled() || bus->getNumberOfChannels() < 1)
        return;

    const int first = bus->getChannelIndexInProcessBlockBuffer(0);
    const int second = bus->getNumberOfChannels() > 1 ? bus->getChannelIndexInProcessBlockBuffer(1) : first;
    if (first < 0 || second < 0 || first >= buffer.getNumChannels() || second >= buffer.getNumChannels())
        return;
    synth.sidechainLeft = buffer.getReadPointer(first);
    synth.sidechainRight = buffer.getReadPointer(second);
}

void AudioPluginAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // Everything the block reaches of the published lists stays alive until it ends.
    const Synth::Reading block(synth);
    const int numSamples = buffer.getNumSamples();
    // Before the first prepare a host may still call with no rate set.
    const double processorRate = getSampleRate() > 0.0 ? getSampleRate() : synth.sampleRate;

    synth.handleResetRequest();
    updateTransport(processorRate);

    const double blockStart = static_cast<double>(totalSamples) / processorRate;
    for (const auto message : midiMessages)
        SynthRenderer::handleHostMessage(synth, message.data, message.numBytes,
                                         blockStart + message.samplePosition / synth.sampleRate);

    juce::ScopedNoDenormals noDenormals;

    for (int ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        if (ch < buffer.getNumChannels())
            buffer.clear(ch, 0, numSamples);

    takeSidechain(buffer);

    SynthRenderer::runMidiStage(synth, blockStart);

    if (buffer.getNumChannels() > 0)
    {
        float* left = buffer.getWritePointer(0);
        float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1) : left;
        SynthRenderer::renderSamples(synth, left, right, numSamples, blockStart);
    }

    samplesSinceSync += numSamples;
    totalSamples += numSamples;
}

void AudioPluginAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    PluginState state;
    {
        const PatchEdit edit(&synth);
        state.currentPreset = pendingState ? pendingState->currentPreset : currentPreset;
        if (pendingState && pendingState->patch)
            state.patch = pendingState->patch;
        else
            state.patch.emplace().capture(&registry);
    }

    if (const auto xml = state.toValueTree().createXml())
        copyXmlToBinary(*xml, destData);
}

void AudioPluginAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return;
    const auto xml = boundedXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return;
    auto state = PluginState::fromValueTree(juce::ValueTree::fromXml(*xml));
    if (!state)
        return;

    if (isMessageThread())
    {
        restoreStateAndView(*state);
        return;
    }

    const PatchEdit edit(&synth);
    if (patchView == nullptr)
    {
        // Nothing shows the patch, so nothing needs the message thread; a state handed over
        // while a view was open is older than this one.
        pendingState.reset();
        restoreState(*state);
        return;
    }
    pendingState = std::move(state);
    triggerAsyncUpdate();
}

void AudioPluginAudioProcessor::handleAsyncUpdate()
{
    std::optional<PluginState> state;
    {
        const PatchEdit edit(&synth);
        state.swap(pendingState);
    }
    if (state)
        restoreStateAndView(*state);
}

void AudioPluginAudioProcessor::restoreStateAndView(const PluginState& state)
{
    const PatchChangeNotice::ScopedRestore hostsOwnRestore(hostNotice.get());
    {
        // A state handed over earlier is older than this one.
        const PatchEdit edit(&synth);
        pendingState.reset();
    }
    if (patchView != nullptr)
        patchView->patchWillBeReplaced();
    {
        const PatchEdit edit(&synth);
        restoreState(state);
    }
    if (patchView != nullptr)
        patchView->patchReplaced();
}

void AudioPluginAudioProcessor::restoreState(const PluginState& state)
{
    if (state.patch)
        replacePatch(*state.patch, state.currentPreset);
    else
        setCurrentPreset(state.currentPreset);
}

bool AudioPluginAudioProcessor::replacePatch(const PresetData& patch, const PresetLocation& location)
{
    const PatchEdit edit(&synth);
    // A patch refused for want of memory keeps the running one, and its name.
    if (!patch.apply(&registry, &synth))
        return false;
    currentPreset = location;
    currentTarget.reset();
    ++presetChanges;
    return true;
}

void AudioPluginAudioProcessor::setCurrentPreset(const PresetLocation& location, std::optional<PresetTarget> target)
{
    const PatchEdit edit(&synth);
    if (location != currentPreset)
        edit.changed();
    currentPreset = location;
    currentTarget = std::move(target);
    ++presetChanges;
}

void AudioPluginAudioProcessor::setPatchView(PatchView* view)
{
    const PatchEdit edit(&synth);
    patchView = view;
    if (hostNotice != nullptr)
        hostNotice->viewOpened();
}

// Only this thread sets the view, so it reads it without the lock.
void AudioPluginAudioProcessor::patchViewClosing(PatchView* view)
{
    if (hostNotice != nullptr && patchView == view)
        hostNotice->viewClosing();
}

void AudioPluginAudioProcessor::clearPatchView(PatchView* view)
{
    const PatchEdit edit(&synth);
    if (patchView == view)
        patchView = nullptr;
}

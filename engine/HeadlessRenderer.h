#pragma once

#include "engine/AudioPluginAudioProcessor.h"
#include "engine/PresetData.h"

#include <memory>
#include <vector>

// Runs the whole synthesizer without device, window or host: a real processor, prepared once,
// fed with a patch and MIDI and rendered block by block exactly as a host would. Its presets
// live in a private temporary folder, so it never touches the user's own files.
class HeadlessRenderer
{
  public:
    struct Output
    {
        std::vector<float> left;
        std::vector<float> right;
    };

    explicit HeadlessRenderer(double sampleRate = 44100.0, int blockSize = 512);
    ~HeadlessRenderer();
    HeadlessRenderer(const HeadlessRenderer&) = delete;
    HeadlessRenderer& operator=(const HeadlessRenderer&) = delete;

    AudioPluginAudioProcessor& getProcessor() noexcept { return *processor; }

    // False when the patch is refused (see PresetData::apply) and the previous one plays on.
    bool applyPatch(const PresetData& patch);
    // Restores a plug-in state block, as a host would.
    void applyState(const juce::MemoryBlock& state);

    // Renders `numSamples` samples in blocks of the prepared size. Each MIDI event goes into the
    // block holding its sample position (counted from the start of this call).
    Output render(int numSamples, const juce::MidiBuffer& midi = {});

  private:
    juce::File folder;
    std::unique_ptr<AudioPluginAudioProcessor> processor;
    int blockSize;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer blockMidi;
};

/*
 * Wraps a real plug-in processor for offline rendering. It gives the processor a fresh temporary
 * folder and prepares it once at the fixed block size. render slices the caller's MIDI per block,
 * runs processBlock and copies both channels out. The destructor releases the processor before
 * deleting its folder.
 */
#include "engine/HeadlessRenderer.h"

#include "engine/TemporaryFolder.h"

HeadlessRenderer::HeadlessRenderer(double sampleRate, int size)
    : folder(createUniqueTemporaryFolder("MorvaneHeadless")), processor(std::make_unique<AudioPluginAudioProcessor>(
                                       folder.getChildFile("Presets"), folder.getChildFile("Resources"))),
      blockSize(size > 0 ? size : 512), buffer(2, blockSize)
{
    blockMidi.ensureSize(4096);
    processor->setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor->prepareToPlay(sampleRate, blockSize);
}

HeadlessRenderer::~HeadlessRenderer()
{
    processor->releaseResources();
    // Destroyed before the folder is deleted, since the processor was constructed with files
    // inside it.
    processor.reset();
    folder.deleteRecursively();
}

bool HeadlessRenderer::applyPatch(const PresetData& patch)
{
    return patch.apply(&processor->registry, &processor->synth);
}

void HeadlessRenderer::applyState(const juce::MemoryBlock& state)
{
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

HeadlessRenderer::Output HeadlessRenderer::render(int numSamples, const juce::MidiBuffer& midi)
{
    Output out;
    const auto total = static_cast<size_t>(juce::jmax(0, numSamples));
    out.left.resize(total);
    out.right.resize(total);

    juce::ScopedNoDenormals noDenormals;
    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin(blockSize, numSamples - done);
        // The final block may be shorter, so the buffer is resized to n while keeping its
        // allocation.
        buffer.setSize(2, n, false, false, true);
        buffer.clear();
        blockMidi.clear();
        // Keeps events at positions done .. done + n - 1 and shifts them by -done. Example: with
        // block 512, an event at sample 700 lands at 188 in the second block.
        blockMidi.addEvents(midi, done, n, -done);

        processor->processBlock(buffer, blockMidi);

        std::copy_n(buffer.getReadPointer(0), n, out.left.begin() + done);
        std::copy_n(buffer.getReadPointer(1), n, out.right.begin() + done);
        done += n;
    }
    return out;
}

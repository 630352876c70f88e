/*
 * Renders one patch through a headless renderer with a held chord and a release tail, then
 * measures the result. The measures are whether every sample is finite, the overall peak, the RMS
 * of the first second and the peak of the last half second. play() builds the MIDI, renders, and
 * fills all measures in one pass over the samples. writeWav() encodes the stored audio to WAV in
 * memory and then writes it to the file in one step.
 */
#include "tools/factory/Audition.h"

#include "engine/CheckedFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
// Converts seconds to samples at the audition rate, truncating: 2.0 s is 88200 samples and 0.5 s
// is 22050.
int samplesFor(double seconds)
{
    return static_cast<int>(seconds * Audition::sampleRate);
}
} // namespace

Audition Audition::play(const PresetData& patch)
{
    HeadlessRenderer renderer(sampleRate, 512);
    // The patch is applied before any audio is rendered.
    renderer.applyPatch(patch);

    const int releaseAt = samplesFor(holdSeconds);
    juce::MidiBuffer midi;
    // All four notes start at sample 0 with velocity 100 on channel 1 and stop together at
    // releaseAt.
    for (int note : {48, 55, 60, 64})
    {
        midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
        midi.addEvent(juce::MidiMessage::noteOff(1, note), releaseAt);
    }

    Audition result;
    // The render covers hold plus tail: 88200 + 176400 = 264600 samples, six seconds.
    result.audio = renderer.render(releaseAt + samplesFor(tailSeconds), midi);

    const auto& left = result.audio.left;
    const auto& right = result.audio.right;
    // soundingTo is 44100, the end of the first second, and finalFrom is where the last 22050
    // samples begin.
    const size_t soundingTo = static_cast<size_t>(samplesFor(1.0));
    const size_t finalFrom = left.size() - static_cast<size_t>(samplesFor(0.5));
    double soundingSquares = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        const float l = left[i], r = right[i];
        // A non-finite sample marks the audition and is skipped, so it cannot carry NaN or
        // infinity into the peak or the RMS.
        if (!std::isfinite(l) || !std::isfinite(r))
        {
            result.finite = false;
            continue;
        }
        // The louder channel sets the level, so a hard-panned sound still counts at full height.
        const float level = std::max(std::abs(l), std::abs(r));
        result.peak = std::max(result.peak, level);
        if (i < soundingTo)
            soundingSquares += 0.5 * (static_cast<double>(l) * l + static_cast<double>(r) * r);
        if (i >= finalFrom)
            result.finalPeak = std::max(result.finalPeak, level);
    }
    // The divisor is the full second even when samples were skipped.
    result.soundingRms = static_cast<float>(std::sqrt(soundingSquares / static_cast<double>(soundingTo)));
    return result;
}

bool Audition::writeWav(const juce::File& file) const
{
    juce::MemoryBlock bytes;
    {
        // With false, writing starts at the beginning of the block instead of appending to its
        // contents.
        auto stream = std::make_unique<juce::MemoryOutputStream>(bytes, false);
        juce::WavAudioFormat wav;
        // The writer is set up for 24-bit stereo at the audition rate with no metadata. If it
        // cannot be created, the stream is still held by its unique_ptr and is freed on return.
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), sampleRate, 2, 24, {}, 0));
        if (writer == nullptr)
            return false;
        // The stream is released only once the writer exists, since from then on the writer
        // deletes it.
        stream.release(); // the writer owns it now

        const float* channels[] = {audio.left.data(), audio.right.data()};
        // The frame count comes from the left channel, and the right channel is read for the same
        // number of frames.
        if (!writer->writeFromFloatArrays(channels, 2, static_cast<int>(audio.left.size())))
            return false;
    } // the writer completes the header as it goes
    // The writer was destroyed at the closing brace, so the block holds the finished file before
    // it is written to disk.
    return writeFileChecked(file, bytes.getData(), bytes.getSize());
}

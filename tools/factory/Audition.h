#pragma once

#include "engine/HeadlessRenderer.h"

// Plays one patch the way a listener would first try it: a four-note chord held for two seconds,
// then released, with time for the sound to die away, rendered through a real processor.
struct Audition
{
    static constexpr double sampleRate = 44100.0;
    static constexpr double holdSeconds = 2.0;
    static constexpr double tailSeconds = 4.0;

    HeadlessRenderer::Output audio;
    bool finite = true;
    float peak = 0.0f;        // largest sample, either channel
    float soundingRms = 0.0f; // over the first second
    float finalPeak = 0.0f;   // largest sample in the last half second

    static Audition play(const PresetData& patch);

    // Writes the audio as a 24-bit stereo WAV file.
    bool writeWav(const juce::File& file) const;
};

#pragma once

#include <cstdint>
#include <vector>

struct StereoSample
{
    float left = 0.0f;
    float right = 0.0f;
};

// A stereo delay line with a fractional, linearly interpolated read, measured from the next
// write position: a delay of d sample periods returns the signal d - 1 samples old, and one
// below a sample period mixes the newest and the oldest sample of the line.
class ModulatedDelayLine
{
  public:
    float delayTime = 0.0f; // seconds; the owner writes it before each process()
    float sampleRate = 44100.0f;
    int32_t writeIndex = 0;

    // Owners construct their lines in arrays, then give each its longest delay: that sizes the
    // line for 44100 Hz, all zeros.
    void initialise(float maxDelaySeconds);

    // 2 + trunc(sampleRate * maxDelay), the product in float; at least 2.
    static int32_t lengthFor(float sampleRate, float maxDelay) noexcept;

    // Takes the rate, rewinds the write index and resizes the line, keeping the samples already
    // present and zero-filling added positions. Storage only grows when the rate rises above every
    // rate seen before, which happens when processing is prepared, never in an audio-thread reset.
    void prepare(float newSampleRate);

    StereoSample process(StereoSample in) noexcept;

    int32_t length() const noexcept { return size; }
    // The delay in samples that process() reads with: delayTime * sampleRate kept inside the line
    // (a non-finite time reads as 0), so the read position wraps at most once.
    float delayInSamples() const noexcept;
    const StereoSample* data() const noexcept { return buffer.data(); }

    // Moves the write position as `count` calls of process() with silence would on a silent line.
    void skip(int32_t count) noexcept { writeIndex = (writeIndex + count) % size; }

    // Every position holds +0 (the last `length()` frames written were +0).
    bool isSilent() const noexcept { return zeroRun >= size; }

  private:
    float maxDelay = 0.0f;
    int32_t size = 0;
    // Frames of +0 written in a row, up to the length.
    int32_t zeroRun = 0;
    std::vector<StereoSample> buffer;
};

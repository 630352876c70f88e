#pragma once

#include "modules/TempoSync.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

    // The line's state in locals, for an owner's loop over a run: step() is process() at the delay
    // time it is given; store() writes the position and the silence count back to the line.
    struct Cursor
    {
        StereoSample* buffer;
        float sampleRate;
        int32_t size;
        int32_t writeIndex;
        int32_t zeroRun;

        bool isSilent() const noexcept { return zeroRun >= size; }
        inline StereoSample step(StereoSample in, float delayTime) noexcept;
    };
    Cursor cursor() noexcept { return {buffer.data(), sampleRate, size, writeIndex, zeroRun}; }
    void store(const Cursor& c) noexcept
    {
        writeIndex = c.writeIndex;
        zeroRun = c.zeroRun;
    }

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

StereoSample ModulatedDelayLine::Cursor::step(StereoSample in, float delayTime) noexcept
{
    // A non-finite sample would stay in the ring for good: it is written as silence.
    const StereoSample written{std::isfinite(in.left) ? in.left : 0.0f, std::isfinite(in.right) ? in.right : 0.0f};
    uint32_t leftBits, rightBits;
    std::memcpy(&leftBits, &written.left, sizeof(leftBits));
    std::memcpy(&rightBits, &written.right, sizeof(rightBits));
    const bool zero = (leftBits | rightBits) == 0;

    // Silence into a line holding only +0 reads +0 whatever the delay: only the position moves.
    if (zero && isSilent())
    {
        if (++writeIndex >= size)
            writeIndex = 0;
        return {};
    }
    zeroRun = zero ? (zeroRun < size ? zeroRun + 1 : size) : 0;

    buffer[writeIndex] = written;
    if (++writeIndex >= size)
        writeIndex = 0;

    const float length = static_cast<float>(size);
    float r = static_cast<float>(writeIndex) - clampFinite(sampleRate * delayTime, 0.0f, length);
    if (r < 0.0f)
        r += length;
    if (r >= length)
        r -= length;

    const int32_t i0 = std::min(static_cast<int32_t>(r), size - 1);
    const int32_t i1 = static_cast<float>(i0 + 1) >= length ? 0 : i0 + 1;
    const float f = r - static_cast<float>(i0);
    const float g = static_cast<float>(1.0 - static_cast<double>(f));
    // A reverb in Poly runs over 500 lines a sample, far more streams than the hardware
    // prefetcher follows: ask for the cache lines both ends reach 16 samples from now.
    if (size > 64)
    {
        __builtin_prefetch(&buffer[writeIndex + 16 < size ? writeIndex + 16 : writeIndex + 16 - size], 1);
        __builtin_prefetch(&buffer[i0 + 16 < size ? i0 + 16 : i0 + 16 - size], 0);
    }
    const StereoSample a = buffer[i0];
    const StereoSample b = buffer[i1];
    return {g * a.left + f * b.left, g * a.right + f * b.right};
}

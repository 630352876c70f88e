/*
 * Sizes, resizes and steps the delay line. process loads the line into a Cursor, runs one step at
 * the current delayTime and stores the position and silence count back.
 */
#include "modules/ModulatedDelayLine.h"

#include <algorithm>

void ModulatedDelayLine::initialise(float maxDelaySeconds)
{
    maxDelay = maxDelaySeconds;
    sampleRate = 44100.0f;
    writeIndex = 0;
    size = lengthFor(sampleRate, maxDelay);
    buffer.assign(static_cast<size_t>(size), StereoSample{});
    // zeroRun equal to size marks the fresh line as silent, so step skips both writes and reads
    // until a non-zero sample arrives.
    zeroRun = size;
}

int32_t ModulatedDelayLine::lengthFor(float rate, float maxDelaySeconds) noexcept
{
    const float product = rate * maxDelaySeconds;
    // The test !(product > 0) sends zero, negative and NaN products to the minimum length of 2.
    // The cap keeps the int conversion in range. For example, 48000 * 2 gives 96002.
    if (!(product > 0.0f))
        return 2;
    if (product > 1.0e8f)
        return 100000002;
    return 2 + static_cast<int32_t>(product);
}

void ModulatedDelayLine::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    writeIndex = 0;
    // Silence is judged against the old size. The added positions are zero-filled, so a silent
    // line stays silent at the new length.
    const bool silent = isSilent();
    const int32_t newSize = lengthFor(newSampleRate, maxDelay);
    // The vector never shrinks. A later larger size can reuse stale positions beyond the old size,
    // which the fill below clears.
    if (static_cast<size_t>(newSize) > buffer.size())
        buffer.resize(static_cast<size_t>(newSize));
    if (newSize > size)
        std::fill(buffer.begin() + size, buffer.begin() + newSize, StereoSample{});
    size = newSize;
    zeroRun = silent ? size : 0;
}

float ModulatedDelayLine::delayInSamples() const noexcept
{
    return clampFinite(sampleRate * delayTime, 0.0f, static_cast<float>(size));
}

StereoSample ModulatedDelayLine::process(StereoSample in) noexcept
{
    Cursor c = cursor();
    const StereoSample y = c.step(in, delayTime);
    store(c);
    return y;
}

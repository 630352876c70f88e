#include "modules/ModulatedDelayLine.h"

#include "modules/TempoSync.h"

#include <algorithm>
#include <cmath>

void ModulatedDelayLine::initialise(float maxDelaySeconds)
{
    maxDelay = maxDelaySeconds;
    sampleRate = 44100.0f;
    writeIndex = 0;
    size = lengthFor(sampleRate, maxDelay);
    buffer.assign(static_cast<size_t>(size), StereoSample{});
}

int32_t ModulatedDelayLine::lengthFor(float rate, float maxDelaySeconds) noexcept
{
    const float product = rate * maxDelaySeconds;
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
    const int32_t newSize = lengthFor(newSampleRate, maxDelay);
    if (static_cast<size_t>(newSize) > buffer.size())
        buffer.resize(static_cast<size_t>(newSize));
    if (newSize > size)
        std::fill(buffer.begin() + size, buffer.begin() + newSize, StereoSample{});
    size = newSize;
}

float ModulatedDelayLine::delayInSamples() const noexcept
{
    return clampFinite(sampleRate * delayTime, 0.0f, static_cast<float>(size));
}

StereoSample ModulatedDelayLine::process(StereoSample in) noexcept
{
    // A non-finite sample would stay in the ring for good: it is written as silence.
    buffer[static_cast<size_t>(writeIndex)] = {std::isfinite(in.left) ? in.left : 0.0f,
                                               std::isfinite(in.right) ? in.right : 0.0f};
    if (++writeIndex >= size)
        writeIndex = 0;

    const float length = static_cast<float>(size);
    float r = static_cast<float>(writeIndex) - delayInSamples();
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
        __builtin_prefetch(
            &buffer[static_cast<size_t>(writeIndex + 16 < size ? writeIndex + 16 : writeIndex + 16 - size)], 1);
        __builtin_prefetch(&buffer[static_cast<size_t>(i0 + 16 < size ? i0 + 16 : i0 + 16 - size)], 0);
    }
    const StereoSample a = buffer[static_cast<size_t>(i0)];
    const StereoSample b = buffer[static_cast<size_t>(i1)];
    return {g * a.left + f * b.left, g * a.right + f * b.right};
}

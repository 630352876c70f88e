#pragma once

#include <cmath>

// Sine oscillator of the modulation effects; its output belongs to the phase before the step.
struct SineLFO
{
    float sampleRate = 44100.0f;
    float rate = 1.0f;
    float phase = 0.0f;

    float step() noexcept
    {
        const float s = static_cast<float>(std::sin(2.0 * 3.141592653589793 * static_cast<double>(phase)));
        float inc = rate / sampleRate;
        // A rate at or above the sample rate freezes the phase; one below 0 (or NaN) holds it.
        inc = inc <= 1.0f ? (inc > 0.0f ? inc : 0.0f) : 1.0f;
        const float p = phase + inc;
        phase = p - std::floor(p);
        return s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
    }
};

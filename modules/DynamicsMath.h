#pragma once

#include <cmath>

// Gain factor of a level in decibels: e^(dB · ln 10 / 20).
inline float decibelsToGain(double decibels) noexcept
{
    return static_cast<float>(std::exp(decibels * 0.1151292546));
}

// Coefficient of a one-pole follower with the given time constant; 0 (jump at once) for t <= 0.
inline float timeConstantCoefficient(double seconds, double sampleRate) noexcept
{
    if (!(seconds > 0.0))
        return 0.0f;
    return static_cast<float>(std::exp(-1.0 / (seconds * sampleRate)));
}

// One step of a one-pole follower towards x.
inline float onePoleStep(float x, float state, float coefficient) noexcept
{
    return (1.0f - coefficient) * x + coefficient * state;
}

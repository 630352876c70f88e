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

// std::max(0.0f, t): a NaN time counts as 0.
inline float nonNegative(float t) noexcept
{
    return 0.0f < t ? t : 0.0f;
}

// One step of a one-pole follower towards x.
inline float onePoleStep(float x, float state, float coefficient) noexcept
{
    return (1.0f - coefficient) * x + coefficient * state;
}

// One step of a level follower: the attack coefficient while x lies above the state, the release
// coefficient otherwise. An infinite or NaN result restarts from 0, so one bad sample does not
// leave the follower stuck until the next reset.
inline float followStep(float x, float state, float attack, float release) noexcept
{
    const float next = onePoleStep(x, state, x > state ? attack : release);
    return (next - next) == 0.0f ? next : 0.0f;
}

// Gain reduction in decibels (0 or more for a ratio above 1) of a soft-knee gain computer: no
// reduction below the knee, the ratio's slope above it, a quadratic blend across its width.
inline float gainReduction(float level, float thresholdDb, float ratio, float kneeWidth) noexcept
{
    // Silence (and anything below 1e-20) counts as -400 dB without a logarithm: idle voice lanes
    // are the common case.
    const float levelDb = level > 1.0e-20f ? 20.0f * std::log10(level) : -400.0f;
    const float over = levelDb - thresholdDb;
    const float slope = 1.0f - 1.0f / ratio;
    if (over <= -kneeWidth / 2.0f)
        return 0.0f;
    if (over > kneeWidth / 2.0f)
        return slope * over;
    const float inside = over + kneeWidth / 2.0f;
    return inside * inside / (2.0f * kneeWidth) * slope;
}

// A level (0 or more) at or below which gainReduction gives 0 for these settings, so the logarithm
// can be skipped; -1 when there is none. The bound sits 0.01 dB under the knee, far more than the
// rounding of log10f and of the decibel arithmetic, so no level it admits would have been reduced.
inline float unreducedLevelBound(float thresholdDb, float kneeWidth) noexcept
{
    if (!(std::isfinite(thresholdDb) && std::isfinite(kneeWidth)))
        return -1.0f;
    // Levels under 1e-20 take the -400 dB branch, which must give 0 as well.
    const float silenceOver = -400.0f - thresholdDb;
    if (!(silenceOver <= -kneeWidth / 2.0f))
        return -1.0f;
    return static_cast<float>(std::pow(10.0, (static_cast<double>(thresholdDb) - kneeWidth / 2.0) / 20.0) * 0.99885);
}

// The gain factor a reduction in decibels asks for.
inline float gainTarget(float reduction) noexcept
{
    // std::max(NaN, 0) would keep the NaN: a reduction that is not a number counts as 0.
    const float decibels = reduction > 0.0f ? reduction : 0.0f;
    return decibels == 0.0f ? 1.0f : decibelsToGain(-static_cast<double>(decibels));
}

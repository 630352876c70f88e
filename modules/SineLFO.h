#pragma once

#include "modules/SameBits.h"

#include <cmath>
#include <cstdint>

// Sine oscillator of the modulation effects; its output belongs to the phase before the step.
struct SineLFO
{
    float sampleRate = 44100.0f;
    float rate = 1.0f;
    float phase = 0.0f;

    float step() noexcept
    {
        const float s = static_cast<float>(std::sin(2.0 * 3.141592653589793 * static_cast<double>(phase)));
        advance();
        return s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
    }

    // The phase step alone, for owners that only read the phase.
    void advance() noexcept
    {
        float inc = rate / sampleRate;
        // A rate at or above the sample rate freezes the phase; one below 0 (or NaN) holds it.
        inc = inc <= 1.0f ? (inc > 0.0f ? inc : 0.0f) : 1.0f;
        const float p = phase + inc;
        phase = p - std::floor(p);
    }

    // Bit for bit, field by field (one wide compare would wait on the rate just stored).
    bool sameState(const SineLFO& other) const noexcept
    {
        return sameBits(sampleRate, other.sampleRate) && sameBits(rate, other.rate) && sameBits(phase, other.phase);
    }
};

// Steps the LFOs of many lanes, computing the sine once for a run of lanes in the same state: a
// step is a pure function of the state, so a lane in the state the last computed one had takes
// its value and its next phase.
struct SharedSineLFOStep
{
    SineLFO before;
    float value = 0.0f;
    float nextPhase = 0.0f;
    bool valid = false;

    float step(SineLFO& lfo) noexcept
    {
        if (valid && lfo.sameState(before))
        {
            lfo.phase = nextPhase;
            return value;
        }
        before = lfo;
        value = lfo.step();
        nextPhase = lfo.phase;
        valid = true;
        return value;
    }
};

#pragma once

#include "engine/Input.h"
#include "modules/SameBits.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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

    // step() at each sample of a run, the rate set to rates[f] before step f; the values into out.
    void stepThrough(const float* rates, int count, float* out) noexcept
    {
        // A copy in registers: `out` could alias the fields.
        SineLFO lfo = *this;
        for (int f = 0; f < count; ++f)
        {
            lfo.rate = rates[f];
            out[f] = lfo.step();
        }
        *this = lfo;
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

// Runs many lanes' LFOs through a run of samples, once for all LFOs that start in the same state
// and take the same rate at every sample: a step is a pure function of the state, so they go
// through the same values and end in the same state.
class SharedSineLFORun
{
  public:
    // Forgets the LFOs run so far (a new run begins).
    void clear() noexcept { used = 0; }

    // Runs `lfo` through the `count` samples of the run by `runThrough(lfo, out)` (which writes
    // the run's values into `out`), unless an LFO run before it started in the same state with the
    // same `rates` (the row of per-sample rates the run takes): then `lfo` takes that one's end
    // state, and its values are returned (they stay valid as long as that LFO's `out`).
    template <typename RunThrough>
    const float* run(SineLFO& lfo, const float* rates, int count, float* out, RunThrough&& runThrough) noexcept
    {
        for (int i = 0; i < used; ++i)
        {
            const Entry& e = entries[i];
            if (lfo.sameState({e.sampleRate, e.startRate, e.startPhase}) &&
                (e.rates == rates || std::memcmp(e.rates, rates, static_cast<size_t>(count) * sizeof(float)) == 0))
            {
                lfo.rate = e.endRate;
                lfo.phase = e.endPhase;
                return e.values;
            }
        }
        const SineLFO start = lfo;
        runThrough(lfo, out);
        if (used < numLanes)
            entries[used++] = {start.sampleRate, start.rate, start.phase, lfo.rate, lfo.phase, rates, out};
        return out;
    }

    // stepThrough for every LFO, shared.
    const float* step(SineLFO& lfo, const float* rates, int count, float* out) noexcept
    {
        return run(lfo, rates, count, out, [rates, count](SineLFO& l, float* o) { l.stepThrough(rates, count, o); });
    }

  private:
    // Plain fields, so the table costs nothing to set up.
    struct Entry
    {
        float sampleRate;
        float startRate;
        float startPhase;
        float endRate;
        float endPhase;
        const float* rates;
        const float* values;
    };
    Entry entries[numLanes];
    int used = 0;
};

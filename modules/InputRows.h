#pragma once

#include "engine/Input.h"
#include "engine/SynthComponent.h"
#include "modules/RunLanes.h"

#include <cstdint>

// An input's left channel over a run, lane by lane, as getValue(base, lane, 0) reads it at each
// frame (the global lane merged in where the input merges). Lanes it cannot reach read base + 0
// throughout and share one row.
class InputRows
{
  public:
    InputRows() = default;
    InputRows(const Input& input, float value, const SampleRun& run) noexcept { begin(input, value, run); }

    void begin(const Input& input, float b, const SampleRun& run) noexcept
    {
        in = &input;
        base = b;
        first = run.first;
        count = run.count;
        reached = input.lanesReached();
        const float value = base + 0.0f;
        for (int f = 0; f < count; ++f)
            flat[f] = value;
    }

    bool reaches(int lane) const noexcept { return ((reached >> lane) & 1u) != 0; }

    // The shared row of the lanes the input does not reach.
    const float* unreached() const noexcept { return flat; }

    // The row of `lane`: written into `row`, or the shared row for a lane the input does not reach.
    const float* lane(int lane, float* row) const noexcept
    {
        if (!reaches(lane))
            return flat;
        for (int f = 0; f < count; ++f)
            row[f] = base + in->read(first + f, lane, 0);
        return row;
    }

  private:
    const Input* in = nullptr;
    float base = 0.0f;
    int first = 0;
    int count = 0;
    uint32_t reached = 0;
    alignas(16) float flat[maxRunLength];
};

// Whether every value of a row is finite.
inline bool allFinite(const float* row, int count) noexcept
{
    bool finite = true;
    for (int f = 0; f < count; ++f)
        finite = finite && (row[f] - row[f]) == 0.0f;
    return finite;
}

// One lane of a modulation effect's main input over a run: the lane as getStereoValue({}, lane)
// reads it (in Poly), or the sum of all lanes as getSum(0, channel) reads it. The lane is marked
// in `out`; a bypassed effect passes it through there.
struct LaneInput
{
    alignas(16) float left[maxRunLength];
    alignas(16) float right[maxRunLength];

    LaneInput(const Input& in, const SampleRun& run, int lane, bool poly, bool bypassed, RunOutput& out) noexcept
    {
        for (int f = 0; f < run.count; ++f)
        {
            const float* p = in.frame(run.first + f);
            left[f] = 0.0f + (poly ? p[2 * lane] : Input::sumOfLanes(p, 0));
            right[f] = 0.0f + (poly ? p[2 * lane + 1] : Input::sumOfLanes(p, 1));
        }
        out.lanes |= 1u << lane;
        if (bypassed)
            for (int f = 0; f < run.count; ++f)
            {
                out.frame(f)[2 * lane] = left[f];
                out.frame(f)[2 * lane + 1] = right[f];
            }
    }
};

// What a modulation effect reads once a run: its settings, the lanes it computes (all in Poly,
// the global lane in Legato and Mono) and the lanes its main input can sound on (those it reaches
// in Poly, the global lane, the sum of all, when anything was written).
struct EffectRun
{
    int count;
    bool bypassed;
    bool poly;
    int firstLane;
    uint32_t sounding;

    EffectRun(const SynthComponent& effect, const Input& main, const SampleRun& run) noexcept
        : count(run.count), bypassed(effect.isBypassed()), poly(effect.isPoly()), firstLane(poly ? 0 : globalLane),
          sounding(poly ? main.lanesReached() : (main.isWritten() ? 1u << globalLane : 0u))
    {
    }

    bool reaches(int lane) const noexcept { return ((sounding >> lane) & 1u) != 0; }
};

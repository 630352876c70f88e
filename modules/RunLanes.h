#pragma once

#include "engine/SynthComponent.h"

#include <algorithm>
#include <cstdint>

// The lanes on which Input::read can give something other than zero this run: the lanes reached,
// and the global lane of a merging input whenever anything was written (it reads the sum of all
// lanes).
inline uint32_t lanesRead(const Input& in) noexcept
{
    const uint32_t reached = in.lanesReached();
    return in.mergeMono && in.isWritten() ? reached | (1u << globalLane) : reached;
}

// A bypassed effect's run: Main as it is in Poly, its sum in the global lane in Legato and Mono.
inline void passThrough(const Input& main, bool poly, const SampleRun& run, RunOutput& out) noexcept
{
    constexpr uint32_t global = 1u << globalLane;
    out.lanes = poly ? main.lanesReached() : (main.isWritten() ? global : 0u);
    for (int f = 0; f < run.count; ++f)
    {
        const float* m = main.frame(run.first + f);
        float* o = out.frame(f);
        if (poly)
            std::copy(m, m + Input::floatsPerInput, o);
        else
        {
            o[2 * globalLane] = Input::sumOfLanes(m, 0);
            o[2 * globalLane + 1] = Input::sumOfLanes(m, 1);
        }
    }
}

#pragma once

#include "modules/MergedLanes.h"

#include <cstdint>
#include <cstring>

// True when every lane and channel of the input holds +0, as an input nothing is routed to does
// after its clear: one pass of bit tests.
inline bool holdsOnlyZeros(const Input& in) noexcept
{
    uint32_t bits[Input::floatsPerInput];
    std::memcpy(bits, &in.lanes[0][0], sizeof(bits));
    uint32_t any = 0;
    for (int i = 0; i < Input::floatsPerInput; ++i)
        any |= bits[i];
    return any == 0;
}

// mergedLanes and mergedLeftLanes with the common case of a silent input taken in one fill: every
// merged sum of +0 adds +0 to the base, so each value is base + 0.
inline void modulatedLanes(const Input& in, float base, float* __restrict out) noexcept
{
    if (!holdsOnlyZeros(in))
    {
        mergedLanes(in, base, out);
        return;
    }
    const float value = base + 0.0f;
    for (int i = 0; i < Input::floatsPerInput; ++i)
        out[i] = value;
}

inline void modulatedLeftLanes(const Input& in, float base, float* __restrict out) noexcept
{
    if (!holdsOnlyZeros(in))
    {
        mergedLeftLanes(in, base, out);
        return;
    }
    const float value = base + 0.0f;
    for (int v = 0; v < numLanes; ++v)
        out[v] = value;
}

// Input::getValue(base, lane, channel), a silent input answering without summing its lanes.
inline float modulatedValue(const Input& in, float base, int lane, int channel) noexcept
{
    return holdsOnlyZeros(in) ? base + 0.0f : in.getValue(base, lane, channel);
}

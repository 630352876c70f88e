#pragma once

#include "engine/Input.h"

// The value of a merging input on every lane and channel at once, as Input::getValue gives it
// (base + voice lane + global lane; on the global lane, base + the sum of all lanes), at index
// 2 * lane + channel. One vectorisable pass in place of 34 branching reads.
inline void mergedLanes(const Input& in, float base, float* __restrict out) noexcept
{
    const float* __restrict x = &in.lanes[0][0];
    const float globalLeft = x[2 * globalLane];
    const float globalRight = x[2 * globalLane + 1];
    for (int i = 0; i < 2 * globalLane; i += 2)
    {
        out[i] = base + (x[i] + globalLeft);
        out[i + 1] = base + (x[i + 1] + globalRight);
    }
    out[2 * globalLane] = in.getSum(base, 0);
    out[2 * globalLane + 1] = in.getSum(base, 1);
}

// The left channel of a merging input on every lane, as Input::getValue(base, lane, 0) gives it.
inline void mergedLeftLanes(const Input& in, float base, float* __restrict out) noexcept
{
    const float globalLeft = in.lanes[globalLane][0];
    for (int v = 0; v < globalLane; ++v)
        out[v] = base + (in.lanes[v][0] + globalLeft);
    out[globalLane] = in.getSum(base, 0);
}

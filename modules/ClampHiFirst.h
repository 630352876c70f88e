#pragma once

// Clamps x to [lo, hi], testing the upper bound first, so a NaN passes through unchanged. Both
// comparisons are made unconditionally, so loops over lanes can turn them into selects.
inline float clampHiFirst(float x, float lo, float hi) noexcept
{
    const bool above = x > hi;
    const bool below = x < lo;
    return above ? hi : (below ? lo : x);
}

#pragma once

// Floating-point selects become vector blends only when comparisons may be evaluated
// unconditionally; that assumption changes no result, it only lets GCC vectorise the lane passes.
#if defined(__GNUC__) && !defined(__clang__)
#define MORVANE_LANE_SELECTS __attribute__((optimize("no-trapping-math")))
#else
#define MORVANE_LANE_SELECTS
#endif

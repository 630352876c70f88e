#pragma once

#include <cstdint>
#include <cstring>

// Bit-for-bit equality: a NaN equals its own bits, and 0 and -0 differ. What caches keyed on
// float settings need, where == would miss a repeated NaN or merge the two zeros.
inline bool sameBits(float a, float b) noexcept
{
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof(x));
    std::memcpy(&y, &b, sizeof(y));
    return x == y;
}

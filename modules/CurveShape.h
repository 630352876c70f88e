#pragma once

#include <cmath>

// The exponential segment shape (e^(k x) - 1) / (e^k - 1): 0 -> 0 and 1 -> 1; a negative k rises
// fast and flattens, a positive k starts slowly. Computed with expm1, and straight for amounts so
// small that the ratio would lose all precision, so no amount ever yields NaN.
inline double envelopeCurve(double x, double k) noexcept
{
    if (std::abs(k) < 1.0e-6)
        return x;
    return std::expm1(k * x) / std::expm1(k);
}

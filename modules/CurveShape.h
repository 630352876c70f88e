#pragma once

#include <cmath>

// The exponential segment shape (e^(k x) - 1) / (e^k - 1): 0 -> 0 and 1 -> 1; a negative k rises
// fast and flattens, a positive k starts slowly. Computed with expm1, and straight for amounts so
// small that the ratio would lose all precision, so no amount ever yields NaN.
struct CurveShape
{
    explicit CurveShape(double amount) noexcept
        : k(amount), straight(std::abs(amount) < 1.0e-6), scale(straight ? 1.0 : std::expm1(amount))
    {
    }

    // The denominator is taken once per amount: a loop over many x pays one expm1 per x.
    double operator()(double x) const noexcept { return straight ? x : std::expm1(k * x) / scale; }

    double k;
    bool straight;
    double scale;
};

inline double envelopeCurve(double x, double k) noexcept
{
    return CurveShape(k)(x);
}

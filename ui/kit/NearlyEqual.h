#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

// Float comparison with JUCE's default tolerance: equal within the smallest normal float, or
// within one epsilon relative to the larger magnitude. Values that are not finite are equal
// only when they are identical.
inline bool nearlyEqual(float a, float b) noexcept
{
    if (!(std::isfinite(a) && std::isfinite(b)))
        return a == b;

    const float difference = std::abs(a - b);
    return difference <= std::numeric_limits<float>::min() ||
           difference <= std::numeric_limits<float>::epsilon() * std::max(std::abs(a), std::abs(b));
}

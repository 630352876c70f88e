#pragma once

#include <limits>

// Keeps the result of an expensive conversion (exp, log) for the last input, so a value that only
// moves when a knob or a modulation signal moves costs one comparison per sample.
class CachedConversion
{
  public:
    template <typename Convert> float get(float x, Convert&& convert) noexcept
    {
        if (!(x == input))
        {
            input = x;
            output = convert(x);
        }
        return output;
    }

    void invalidate() noexcept { input = std::numeric_limits<float>::quiet_NaN(); }

  private:
    float input = std::numeric_limits<float>::quiet_NaN();
    float output = 0.0f;
};

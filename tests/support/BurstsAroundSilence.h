#pragma once

#include "engine/SynthComponent.h"

#include <cmath>
#include <cstdint>

// A LaneSource generator for rest-and-wake tests: a loud burst on voice lane 2, silence from
// sample 2000 to `secondBurst`, then a second burst of 1000 samples. Kept awake, the silence is -0 on every lane, which
// leaves every sum as it is but makes every lane of the fed input written, so nothing can rest.
inline auto burstsAroundSilence(bool keptAwake, int64_t secondBurst = 45000)
{
    return [keptAwake, secondBurst](int64_t n, StereoLanes& out)
    {
        for (auto& lane : out)
            lane[0] = lane[1] = keptAwake ? -0.0f : 0.0f;
        if (n < 2000 || (n >= secondBurst && n < secondBurst + 1000))
        {
            const auto x = static_cast<float>(0.9 * std::sin(0.05 * static_cast<double>(n)));
            out[2][0] = x;
            out[2][1] = -0.5f * x;
        }
    };
}

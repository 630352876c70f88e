#pragma once

#include "engine/SynthComponent.h"

#include <cmath>
#include <cstdint>

// A LaneSource generator for rest-and-wake tests: a loud burst on voice lane 2, silence from
// sample 2000 to 45000, then a second burst. Kept awake, the silence is -0 on every lane, which
// leaves every sum as it is but makes every lane of the fed input written, so nothing can rest.
inline auto burstsAroundSilence(bool keptAwake)
{
    return [keptAwake](int64_t n, StereoLanes& out)
    {
        for (auto& lane : out)
            lane[0] = lane[1] = keptAwake ? -0.0f : 0.0f;
        if (n < 2000 || (n >= 45000 && n < 46000))
        {
            const auto x = static_cast<float>(0.9 * std::sin(0.05 * static_cast<double>(n)));
            out[2][0] = x;
            out[2][1] = -0.5f * x;
        }
    };
}

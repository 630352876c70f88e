#pragma once

#include "engine/SynthComponent.h"

// What getSum(0.0f, c) reads at each sample of a run, at out[2 * f + c]: an input's lanes summed
// into one stereo value, as a module in Legato or Mono hears its Main input.
inline void sumLanesOverRun(const Input& in, const SampleRun& run, float* out) noexcept
{
    for (int f = 0; f < run.count; ++f)
    {
        const float* frame = in.frame(run.first + f);
        out[2 * f] = 0.0f + Input::sumOfLanes(frame, 0);
        out[2 * f + 1] = 0.0f + Input::sumOfLanes(frame, 1);
    }
}

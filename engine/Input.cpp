/*
 * Holds the out-of-line parts of an input's frame bookkeeping. Construction allocates maxRunLength
 * + 1 zeroed frames. zeroLanes clears chosen lanes from a frame onward and drops them from the
 * leftovers. endRun turns the run's written lanes into leftovers and carries late lanes into frame
 * 0.
 */
#include "engine/Input.h"

#include <algorithm>

Input::Input(std::string n, std::string sn, bool merge, SynthComponent* o)
    : name(std::move(n)), shortName(std::move(sn)), owner(o), mergeMono(merge),
      frames(new float[static_cast<size_t>((maxRunLength + 1) * frameStride)]())
{
}

void Input::clearAll() noexcept
{
    clear();
    std::fill(frames.get(), frames.get() + (maxRunLength + 1) * frameStride, 0.0f);
    writtenLanes = 0;
    lateLanes = 0;
    leftoverLanes = 0;
}

void Input::zeroLanes(uint32_t laneMask, int from) noexcept
{
    if (laneMask == allLanes)
    {
        // For all lanes, one contiguous fill from frame `from` through maxRunLength, which also
        // clears each frame's padding floats.
        std::fill(frameData(from), frameData(maxRunLength + 1), 0.0f);
    }
    else
    {
        for (int f = from; f <= maxRunLength; ++f)
        {
            float* p = frameData(f);
            // Each pass clears the lowest set bit, and __builtin_ctz gives that lane's index.
            for (uint32_t rest = laneMask; rest != 0; rest &= rest - 1)
            {
                const int lane = __builtin_ctz(rest);
                p[2 * lane] = 0.0f;
                p[2 * lane + 1] = 0.0f;
            }
        }
    }
    leftoverLanes &= ~laneMask;
}

void Input::endRun(int count) noexcept
{
    leftoverLanes |= writtenLanes;
    // Late lanes count as written in the next run, so its first writer adds to the carried value
    // instead of zeroing it.
    writtenLanes = lateLanes;
    if (lateLanes == 0)
        return;
    // The late lanes open the next run: their sum so far in frame 0, zeros after it.
    const float* src = frameData(count);
    float* dst = frameData(0);
    for (uint32_t rest = lateLanes; rest != 0; rest &= rest - 1)
    {
        const int lane = __builtin_ctz(rest);
        dst[2 * lane] = src[2 * lane];
        dst[2 * lane + 1] = src[2 * lane + 1];
    }
    // This also removes the late lanes from the leftovers set just above, because their frames now
    // hold only the carried value.
    zeroLanes(lateLanes, 1);
    lateLanes = 0;
}

std::shared_ptr<Input> makeInput(const char* name, const char* shortName, bool mergeMono, SynthComponent* owner)
{
    return std::make_shared<Input>(name, shortName, mergeMono, owner);
}

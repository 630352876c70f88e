#pragma once

#include <cstdint>
#include <cstring>

// Four floats of a lane array computed at once (two stereo lanes, or four lanes of one channel),
// with GCC's vector extensions: plain IEEE operations element by element, so a loop over lanes
// written with them gives the same bits as one written lane by lane; comparisons give a mask.
using Lanes4 = float __attribute__((vector_size(16)));
using LaneMask4 = int32_t __attribute__((vector_size(16)));

inline Lanes4 loadLanes(const float* p) noexcept
{
    Lanes4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void storeLanes(float* p, Lanes4 v) noexcept
{
    std::memcpy(p, &v, sizeof(v));
}

// |x| of each value (the sign bit cleared).
inline Lanes4 magnitudeOf(Lanes4 x) noexcept
{
    const LaneMask4 noSign = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
    return reinterpret_cast<Lanes4>(reinterpret_cast<LaneMask4>(x) & noSign);
}

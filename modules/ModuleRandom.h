#pragma once

#include <cstdint>

// Per-module pseudo-random source over 0..32767: allocation-free, lock-free and cheap enough to
// draw per lane per sample (the C library's rand() takes a lock and has a wider range).
class ModuleRandom
{
public:
    static constexpr int maxValue = 32767;

    explicit ModuleRandom(uint32_t seed = 0x9E3779B9u) noexcept : state(seed != 0 ? seed : 1u) {}

    int next() noexcept
    {
        // xorshift32: full period over the non-zero 32-bit states.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<int>(state >> 17);
    }

    // A value in [-1, 1]: 2 r / 32767 - 1.
    float nextBipolar() noexcept { return 2.0f * static_cast<float>(next()) / static_cast<float>(maxValue) - 1.0f; }

private:
    uint32_t state;
};

#pragma once

#include "engine/Input.h"

#include <cstdint>

// The voice lanes holding a note, oldest first: when the newest is released, mono and legato
// modules fall back to the newest one still held.
struct HeldVoices
{
    int32_t voices[numVoices] = {};
    int32_t count = 0;

    void clear() noexcept
    {
        for (auto& v : voices)
            v = 0;
        count = 0;
    }

    void add(int32_t v) noexcept
    {
        if (count < numVoices)
            voices[count++] = v;
    }

    // Removes `v` if it is held; the order of the others stays.
    void remove(int32_t v) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            if (voices[i] != v)
                continue;
            for (int j = i + 1; j < count; ++j)
                voices[j - 1] = voices[j];
            --count;
            break;
        }
    }

    int32_t newest() const noexcept { return voices[count - 1]; }
};

#pragma once

#include <array>

// The 16 tempo divisions shared by the tempo-synced modules and their dials, ordered by length.
// A division lasts 60 x beats / bpm seconds.
inline constexpr std::array<float, 16> noteDivisionBeats{
    1.0f / 8.0f, 1.0f / 6.0f, 1.0f / 4.0f, 1.0f / 3.0f, 3.0f / 8.0f, 1.0f / 2.0f, 2.0f / 3.0f, 3.0f / 4.0f,
    1.0f,        4.0f / 3.0f, 3.0f / 2.0f, 2.0f,        8.0f / 3.0f, 3.0f,        4.0f,        8.0f};

inline constexpr std::array<const char*, 16> noteDivisionNames{"1/32", "1/16T", "1/16", "1/8T", "1/16.", "1/8",
                                                               "1/4T", "1/8.",  "1/4",  "1/2T", "1/4.",  "1/2",
                                                               "1/1T", "1/2.",  "1/1",  "2/1"};

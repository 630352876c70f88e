#pragma once

#include <array>
#include <string_view>

// The name of an enumeration value from its table of names; "UNKNOWN" for a value outside it.
template <size_t N> constexpr std::string_view nameOrUnknown(const std::array<std::string_view, N>& names, int value)
{
    return value >= 0 && value < (int)N ? names[(size_t)value] : std::string_view("UNKNOWN");
}

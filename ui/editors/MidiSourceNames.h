#pragma once

#include <string>
#include <string_view>

// Texts of MIDI route sources and controller numbers, as the route rows, the source menu and the
// sequencer's controller selectors show them.

// The standard name of controller `number`; "Undefined" for unnamed numbers and any number
// outside 0..127.
std::string_view midiCcName(int number) noexcept;

// The name of a controller followed by its number, "Mod Wheel (1)"; "Undefined" without number
// for a controller that has no name.
std::string midiCcNameWithNumber(int number);

// The controller menus' titles: the name and the number as "Mod Wheel (CC1)".
std::string midiCcMenuTitle(int number);

// The text of a route source: "Pitch Bend", "Keytrack", "Velocity", "Aftertouch" (whole per-voice
// ranges), "Channel Pressure", a controller as its menu title, or "Unknown MIDI Source".
std::string midiSourceName(int source);

#pragma once

namespace juce
{
class Component;
}

// Keys typed into real windows through the X server, for the tests and the host check.
namespace uitest
{
// The X key symbols of the right arrow and Return keys. A Latin-1 character's key symbol is its code.
constexpr unsigned long rightArrowKeySymbol = 0xff53;
constexpr unsigned long returnKeySymbol = 0xff0d;

// Sends a press and a release of the key of `keySymbol` to the X window of `window`'s peer and,
// with `toWindowsInside`, to every X window inside it (a plug-in's editor is embedded in one), as
// the X server delivers a key the user presses there. Message thread; false for a window not on an
// X display.
bool sendKey(juce::Component& window, unsigned long keySymbol, bool toWindowsInside);

// Sends a press and a release of the key of the Latin-1 `character` to `window`, then waits for
// the X server's answer to a request of its own, as JUCE does whenever it asks the server
// something: Xlib reads the two key events into its queue while it waits, and the socket JUCE
// watches for events is empty again. True if the events now wait in that queue, as such events do
// until something reads them.
bool queueKeyInXlib(juce::Component& window, char character);
} // namespace uitest

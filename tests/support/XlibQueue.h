#pragma once

namespace juce
{
class Component;
}

namespace uitest
{
// Sends a press and a release of the key of the Latin-1 `character` to the window of
// `window`'s peer, then waits for the X server's answer to a request of its own, as JUCE does
// whenever it asks the server something: Xlib reads the two key events into its queue while it
// waits, and the socket JUCE watches for events is empty again. True if the events now wait in
// that queue, as such events do until something reads them.
bool queueKeyInXlib(juce::Component& window, char character);
} // namespace uitest

/*
 * Keys are typed into JUCE's X11 windows by sending key events straight to the X server. sendKey
 * takes the peer's native window, optionally walks the windows beneath it with XQueryTree, and
 * sends each a press then a release under JUCE's X lock before flushing. queueKeyInXlib sends to
 * the top window alone, then syncs so that Xlib pulls the events into its local queue and counts
 * them there. On other platforms both return false.
 */
#include "XlibKeys.h"

// The X headers come with JUCE's window system only on request; they define macros (None, Bool)
// that clash with other headers, so this file includes nothing else.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// X's event types, whose macros JUCE's headers take away again (one clashes with juce::KeyPress).
constexpr int keyPressType = 2;
constexpr int keyReleaseType = 3;

// Depth first: a window is added before its children, so the target window is always first in
// found.
void collectWindows(::Display* display, ::Window window, juce::Array<::Window>& found)
{
    found.add(window);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    auto* x = juce::X11Symbols::getInstance();
    // On a failed query the window stays in found, but nothing beneath it is searched.
    if (x->xQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
        collectWindows(display, children[i], found);
    // Xlib allocates the children array; it is freed once the recursion has used it.
    if (children != nullptr)
        x->xFree(children);
}

void sendKeyEvent(::Display* display, ::Window window, int type, unsigned int keycode)
{
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = CurrentTime;
    event.xkey.x = event.xkey.y = event.xkey.x_root = event.xkey.y_root = 1;
    event.xkey.keycode = keycode;
    event.xkey.same_screen = True;
    // With propagate False, only clients that selected the matching press or release mask on that
    // window receive the event.
    juce::X11Symbols::getInstance()->xSendEvent(display, window, False,
                                                type == keyPressType ? KeyPressMask : KeyReleaseMask, &event);
}
} // namespace
#endif

bool sendKey(juce::Component& window, unsigned long keySymbol, bool toWindowsInside)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = window.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return false;

    auto* x = juce::X11Symbols::getInstance();
    // The lock spans collecting and sending, so no other JUCE thread uses the display in between.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto target = (::Window)peer->getNativeHandle();
    juce::Array<::Window> windows;
    if (toWindowsInside)
        collectWindows(display, target, windows);
    else
        windows.add(target);
    // One keycode serves every window; a symbol with no key on the keyboard maps to 0.
    const auto keycode = x->xKeysymToKeycode(display, (KeySym)keySymbol);
    for (const auto w : windows)
    {
        sendKeyEvent(display, w, keyPressType, keycode);
        sendKeyEvent(display, w, keyReleaseType, keycode);
    }
    // Flushing writes the requests out without waiting for the server's reply.
    x->xFlush(display);
    return true;
#else
    juce::ignoreUnused(window, keySymbol, toWindowsInside);
    return false;
#endif
}

bool queueKeyInXlib(juce::Component& window, char character)
{
#if JUCE_LINUX || JUCE_BSD
    // Going through unsigned char keeps codes above 127 positive, so char -23 becomes key symbol
    // 233 rather than a sign-extended value.
    if (!sendKey(window, (unsigned char)character, false))
        return false;
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    // XSync waits for a round trip, during which Xlib reads incoming events into its queue.
    x->xSync(display, False);
    // QueuedAlready counts without reading the socket again; at least two means the press and the
    // release both arrived.
    return x->xEventsQueued(display, QueuedAlready) >= 2;
#else
    juce::ignoreUnused(window, character);
    return false;
#endif
}
} // namespace uitest

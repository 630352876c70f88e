#include "HostKeys.h"

// The X headers come with JUCE's window system only on request; they define macros (None, Bool)
// that clash with other headers, so this file includes nothing else.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
#if JUCE_LINUX || JUCE_BSD
// X's event types, whose macros JUCE's headers take away again (one clashes with juce::KeyPress).
constexpr int keyPressType = 2;
constexpr int keyReleaseType = 3;

void collectWindows(::Display* display, ::Window window, juce::Array<::Window>& found)
{
    found.add(window);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    auto* x = juce::X11Symbols::getInstance();
    if (x->xQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
        collectWindows(display, children[i], found);
    if (children != nullptr)
        x->xFree(children);
}

void sendKey(::Display* display, ::Window window, int type, long mask, unsigned int keycode)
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
    juce::X11Symbols::getInstance()->xSendEvent(display, window, False, mask, &event);
}
#endif
} // namespace

void pressRightArrowInside(juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = window.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::Array<::Window> windows;
    collectWindows(display, (::Window)peer->getNativeHandle(), windows);
    const auto keycode = x->xKeysymToKeycode(display, XK_Right);
    for (const auto w : windows)
    {
        sendKey(display, w, keyPressType, KeyPressMask, keycode);
        sendKey(display, w, keyReleaseType, KeyReleaseMask, keycode);
    }
    x->xFlush(display);
#else
    juce::ignoreUnused(window);
#endif
}

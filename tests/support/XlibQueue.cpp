#include "support/XlibQueue.h"

// The X headers come with JUCE's window system only on request; they define macros (None, Bool)
// that clash with other headers, so this file includes nothing else.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{
namespace
{
// X's event types, whose macros JUCE's headers take away again (one clashes with juce::KeyPress).
constexpr int keyPressType = 2;
constexpr int keyReleaseType = 3;
} // namespace

bool queueKeyInXlib(juce::Component& window, char character)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = window.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return false;

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto target = (::Window)peer->getNativeHandle();
    // A Latin-1 character's key symbol is its code.
    const auto keycode = x->xKeysymToKeycode(display, (KeySym)(unsigned char)character);
    for (const int type : {keyPressType, keyReleaseType})
    {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = target;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = CurrentTime;
        event.xkey.keycode = keycode;
        event.xkey.same_screen = True;
        x->xSendEvent(display, target, False, type == keyPressType ? KeyPressMask : KeyReleaseMask, &event);
    }
    x->xSync(display, False);
    return x->xEventsQueued(display, QueuedAlready) >= 2;
#else
    juce::ignoreUnused(window, character);
    return false;
#endif
}
} // namespace uitest

#include "ShownPixels.h"

// The X headers come with JUCE's window system only on request; they define macros (None, Bool)
// that clash with other headers, so this file includes nothing else of the host check.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

juce::MemoryBlock shownPixels(juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = window.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return {};

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto target = (::Window)peer->getNativeHandle();
    const auto root = DefaultRootWindow(display);
    XWindowAttributes attributes{}, screen{};
    ::Window child = 0;
    int left = 0, top = 0;
    if (x->xGetWindowAttributes(display, target, &attributes) == 0 ||
        x->xGetWindowAttributes(display, root, &screen) == 0 ||
        x->xTranslateCoordinates(display, target, root, 0, 0, &left, &top, &child) == 0)
        return {};

    // The root window, not the peer's: it is always viewable, so no part of the window off the
    // screen or unmapped makes the request fail (an X error ends a host with no handler).
    const auto area = juce::Rectangle<int>(left, top, attributes.width, attributes.height)
                          .getIntersection({0, 0, screen.width, screen.height});
    if (area.isEmpty())
        return {};
    auto* image = x->xGetImage(display, root, area.getX(), area.getY(), (unsigned int)area.getWidth(),
                               (unsigned int)area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    juce::MemoryBlock pixels(image->data, (size_t)image->bytes_per_line * (size_t)image->height);
    x->xDestroyImage(image);
    return pixels;
#else
    juce::ignoreUnused(window);
    return {};
#endif
}

#include "ui/editor/QueuedWindowEvents.h"

// The X headers come with JUCE's window system only on request; they define macros (None, Bool)
// that clash with other headers, so this file includes nothing else of ours.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
// The event loop's way to run the reading JUCE registered for a file descriptor, which JUCE's VST3
// wrapper uses to pass a host's run loop on.
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace
{
// Short enough that a key or click is never felt to wait.
constexpr int lookEveryMs = 10;
} // namespace

QueuedWindowEvents::QueuedWindowEvents()
{
#if JUCE_LINUX || JUCE_BSD
    if (juce::XWindowSystem::getInstance()->getDisplay() != nullptr)
        startTimer(lookEveryMs);
#endif
}

QueuedWindowEvents::~QueuedWindowEvents()
{
    stopTimer();
}

void QueuedWindowEvents::timerCallback()
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    int connection = -1;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        if (x->xEventsQueued(display, QueuedAlready) == 0)
            return;
        connection = x->xConnectionNumber(display);
    }
    // Outside the lock: the reading takes it for each event, and an event may open a window.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(connection);
#endif
}

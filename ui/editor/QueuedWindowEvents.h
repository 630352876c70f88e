#pragma once

#include <juce_events/juce_events.h>

// JUCE reads window events only when the X connection's socket has data, and then takes all that
// Xlib has queued. But each request that waits for the X server's answer (a repaint, a window's
// property read) makes Xlib read the events that arrived meanwhile into its queue, and the socket
// is empty again: a key typed or a click made in the editor then does nothing until the next
// event, a mouse move, arrives. While it exists, this looks at Xlib's queue on the message thread
// every few milliseconds and has JUCE's own event reading take what waits there. Without an X
// display it does nothing.
class QueuedWindowEvents : private juce::Timer
{
  public:
    QueuedWindowEvents();
    ~QueuedWindowEvents() override;
    QueuedWindowEvents(const QueuedWindowEvents&) = delete;
    QueuedWindowEvents& operator=(const QueuedWindowEvents&) = delete;

  private:
    void timerCallback() override;
};

/*
 * Moves MIDI events from one producer to one consumer through a ring of 1024 slots, one kept empty
 * to tell full from empty. Each side rereads the other's index only when its cached copy says full
 * or empty. It publishes its own index with a release store after touching the slot.
 */
#include "engine/EventQueue.h"

#include <thread>

EventQueue::EventQueue() : slots(new MidiEvent[slotCount]) {}

bool EventQueue::tryEnqueue(const MidiEvent& event) noexcept
{
    const size_t t = tail.load(std::memory_order_relaxed);
    // Example: at t = 1023 the mask wraps next to 0.
    const size_t next = (t + 1) & mask;
    if (next == cachedFront)
    {
        cachedFront = front.load(std::memory_order_acquire);
        if (next == cachedFront)
            return false;
    }
    slots[t] = event;
    tail.store(next, std::memory_order_release);
    return true;
}

bool EventQueue::tryDequeue(MidiEvent& event) noexcept
{
    const size_t f = front.load(std::memory_order_relaxed);
    if (f == cachedTail)
    {
        cachedTail = tail.load(std::memory_order_acquire);
        if (f == cachedTail)
            return false;
    }
    event = slots[f];
    front.store((f + 1) & mask, std::memory_order_release);
    return true;
}

void EventQueue::clear() noexcept
{
    MidiEvent e;
    while (tryDequeue(e)) {}
}

void pushOrYieldOnce(EventQueue& queue, const MidiEvent& event) noexcept
{
    if (!queue.tryEnqueue(event))
        std::this_thread::yield();
}

#pragma once

#include "engine/MidiEvent.h"

#include <atomic>
#include <cstddef>
#include <memory>

// Bounded single-producer single-consumer lock-free ring of MidiEvents. Made once with its owner
// and never resized, so moving MIDI on the audio thread never touches the heap.
class EventQueue
{
public:
    // Usable entries of every queue: room for a chord release plus a controller stream in one block.
    static constexpr size_t capacity = 1023;

    EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Producer side; false (and nothing changed) when the queue is full.
    bool tryEnqueue(const MidiEvent& event) noexcept;
    // Consumer side; false when the queue is empty.
    bool tryDequeue(MidiEvent& event) noexcept;

    // Consumer side: drops everything queued.
    void clear() noexcept;

private:
    static constexpr size_t slotCount = 1024;
    static_assert((slotCount & (slotCount - 1)) == 0 && slotCount == capacity + 1);

    alignas(64) std::atomic<size_t> front { 0 };
    size_t cachedTail = 0;
    alignas(64) std::atomic<size_t> tail { 0 };
    size_t cachedFront = 0;
    alignas(64) std::unique_ptr<MidiEvent[]> slots;
    static constexpr size_t mask = slotCount - 1;
};

// Pushes onto a pass-on queue: when it is full, yields the thread once and drops the event.
void pushOrYieldOnce(EventQueue& queue, const MidiEvent& event) noexcept;

/*
 * Tests MIDI byte decoding and the event queue. fromBytes turns a status byte and its data bytes
 * into a type, a 1-based channel and data values. It stores the given time and leaves voiceIndex
 * and pitchOffset at zero. The queue is a fixed-capacity FIFO, and pushOrYieldOnce drops events
 * once the queue is full.
 */
#include "engine/EventQueue.h"
#include "engine/MidiEvent.h"

#include <gtest/gtest.h>
#include <vector>

struct DecodeCase
{
    std::vector<uint8_t> bytes;
    int type;
    int channel;
    int data1;
    int data2;
};

TEST(MidiEventDecode, ChannelMessagesFollowTheTable)
{
    // A note-on with velocity 0 decodes as note-off. Program change and channel pressure take one
    // data byte and zero data2, whether a third byte is present or not. Pitch bend keeps the low
    // byte in data1 and the high byte in data2, and status 0xBF is channel 16.
    const DecodeCase cases[] = {
        { { 0x80, 60, 40 }, noteOff, 1, 60, 40 },
        { { 0x93, 61, 100 }, noteOn, 4, 61, 100 },
        { { 0x90, 62, 0 }, noteOff, 1, 62, 0 },
        { { 0xA1, 63, 70 }, polyAftertouch, 2, 63, 70 },
        { { 0xBF, 7, 100 }, controller, 16, 7, 100 },
        { { 0xC0, 5, 99 }, programChange, 1, 5, 0 },
        { { 0xC0, 5 }, programChange, 1, 5, 0 },
        { { 0xD2, 90, 12 }, channelPressure, 3, 90, 0 },
        { { 0xE0, 0x00, 0x40 }, pitchBend, 1, 0, 64 },
        { { 0xE0, 0x7F, 0x7F }, pitchBend, 1, 127, 127 },
        // Malformed data bytes with the top bit set are masked, never out of range.
        { { 0x90, 0xFF, 0xFF }, noteOn, 1, 127, 127 },
        { { 0xB0, 0x85, 0x00 }, controller, 1, 5, 0 },
    };
    for (const auto& c : cases)
    {
        MidiEvent e;
        ASSERT_TRUE(MidiEvent::fromBytes(c.bytes.data(), static_cast<int>(c.bytes.size()), 1.5, e));
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.channel, c.channel);
        EXPECT_EQ(e.data1, c.data1);
        EXPECT_EQ(e.data2, c.data2);
        EXPECT_EQ(e.voiceIndex, 0);
        EXPECT_EQ(e.pitchOffset, 0.0f);
        EXPECT_DOUBLE_EQ(e.time, 1.5);
    }
}

TEST(MidiEventDecode, SystemMessagesAndGarbage)
{
    const uint8_t reset[] = { 0xFF };
    const uint8_t clock[] = { 0xF8 };
    const uint8_t dataOnly[] = { 0x40, 0x40 };
    MidiEvent e;
    // The bytes 0xFF and 0xF8 decode as systemMessage. A buffer that starts with a data byte, or
    // an empty null buffer, is refused.
    ASSERT_TRUE(MidiEvent::fromBytes(reset, 1, 0.0, e));
    EXPECT_EQ(e.type, systemMessage);
    ASSERT_TRUE(MidiEvent::fromBytes(clock, 1, 0.0, e));
    EXPECT_EQ(e.type, systemMessage);
    EXPECT_FALSE(MidiEvent::fromBytes(dataOnly, 2, 0.0, e));
    EXPECT_FALSE(MidiEvent::fromBytes(nullptr, 0, 0.0, e));
}

TEST(EventQueue, KeepsOrderAndHoldsExactlyItsCapacity)
{
    EventQueue q;
    MidiEvent e;
    EXPECT_FALSE(q.tryDequeue(e));

    // Fills the queue to exactly its capacity, in order, so that the next enqueue must fail.
    for (size_t i = 0; i < EventQueue::capacity; ++i)
    {
        e.data1 = static_cast<uint8_t>(i & 0x7F);
        e.voiceIndex = static_cast<int32_t>(i);
        ASSERT_TRUE(q.tryEnqueue(e)) << i;
    }
    EXPECT_FALSE(q.tryEnqueue(e)) << "a full queue refuses";

    for (size_t i = 0; i < EventQueue::capacity; ++i)
    {
        ASSERT_TRUE(q.tryDequeue(e));
        EXPECT_EQ(e.voiceIndex, static_cast<int32_t>(i));
    }
    EXPECT_FALSE(q.tryDequeue(e));
}

TEST(EventQueue, WrapsAroundManyTimes)
{
    EventQueue q;
    MidiEvent e;
    // At most three events are queued while 15000 pass through, so the read and write positions
    // wrap whenever the capacity is smaller than that.
    for (int round = 0; round < 5000; ++round)
    {
        for (int k = 0; k < 3; ++k)
        {
            e.voiceIndex = round * 3 + k;
            ASSERT_TRUE(q.tryEnqueue(e));
        }
        for (int k = 0; k < 3; ++k)
        {
            ASSERT_TRUE(q.tryDequeue(e));
            ASSERT_EQ(e.voiceIndex, round * 3 + k);
        }
    }
}

TEST(EventQueue, PassOnPushDropsWhenFull)
{
    EventQueue q;
    MidiEvent e;
    // Pushes capacity + 5 events. The first `capacity` of them survive in order and the last five
    // are dropped, while the call still returns for each one.
    for (size_t i = 0; i < EventQueue::capacity + 5; ++i)
    {
        e.voiceIndex = static_cast<int32_t>(i);
        pushOrYieldOnce(q, e);
    }
    size_t n = 0;
    while (q.tryDequeue(e))
        EXPECT_EQ(e.voiceIndex, static_cast<int32_t>(n++));
    EXPECT_EQ(n, EventQueue::capacity);
}

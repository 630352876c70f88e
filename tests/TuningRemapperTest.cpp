#include "modules/TuningRemapper.h"
#include "MidiChainFixture.h"
#include "modules/Transposer.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{
struct TuningCase
{
    float system, key, baseMode, baseKey;
    int note;
    float expected;
};

float offsetOfNoteOn(const TuningCase& c)
{
    MidiChainFixture chain;
    auto r = chain.addMidi(std::make_shared<TuningRemapper>(), 0);
    r->tuningSystem.setValue(c.system);
    r->key.setValue(c.key);
    r->baseFrequencyMode.setValue(c.baseMode);
    r->baseFrequencyKey.setValue(c.baseKey);
    chain.harness.noteOn(c.note);
    const auto events = chain.block();
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(events.at(0).data1, c.note);
    return events.at(0).pitchOffset;
}
} // namespace

TEST(TuningRemapper, RetunesNoteOnsByScaleDegreeAboveTheKey)
{
    const TuningCase cases[] = {
        {0, 0, 0, 0, 67, 0.0f},      // equal temperament changes nothing
        {0, 0, 1, 0, 67, 0.0f},      // ... not even with the base-frequency correction on
        {1, 0, 0, 0, 60, 0.0f},      // the tonic
        {1, 0, 0, 0, 62, 0.0391f},   // D 9/8
        {1, 0, 0, 0, 64, -0.13683f}, // E 5/4
        {1, 0, 0, 0, 67, 0.01955f},  // G 3/2
        {1, 7, 0, 0, 74, 0.01955f},  // D is the fifth above G
        {1, 5, 0, 0, 0, 0.01955f},   // below the key: degree counted upward from an octave lower
        {1, 0, 1, 13, 67, 0.01955f}, // base on A adds nothing
        {1, 0, 1, 0, 60, -0.15641f}, // base on C: every note-on gets A's correction
        {1, 0, 1, 0, 67, -0.15641f + 0.01955f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(offsetOfNoteOn(c), c.expected) << "system " << c.system << " key " << c.key << " base "
                                                       << c.baseMode << "/" << c.baseKey << " note " << c.note;
}

TEST(TuningRemapper, EveryDegreeUsesItsSpelledNote)
{
    // C, C#, D, Eb, E, F, F#, G, Ab, A, Bb, B above the key, as just ratios against equal steps.
    const float expected[12] = {0.0f,      -0.29328f, 0.0391f,  0.15641f,  -0.13683f, -0.01955f,
                                -0.09776f, 0.01955f,  0.13686f, -0.15641f, 0.17596f,  -0.11731f};
    for (int degree = 0; degree < 12; ++degree)
        EXPECT_EQ(offsetOfNoteOn({1, 3, 0, 0, 3 + 24 + degree, 0.0f}), expected[degree]) << "degree " << degree;
}

TEST(TuningRemapper, LeavesNoteOffsAndOtherEventsAsTheyArrive)
{
    MidiChainFixture chain;
    auto transposer = chain.addMidi(std::make_shared<Transposer>(), 0);
    transposer->transposeCents.setValue(50.0f);
    auto remapper = chain.addMidi(std::make_shared<TuningRemapper>(), 1);
    remapper->tuningSystem.setValue(1.0f);

    chain.harness.noteOn(64);
    chain.harness.controller(1, 10);
    chain.harness.noteOff(64);
    const auto events = chain.block();

    ASSERT_EQ(events.size(), 3u);
    EXPECT_FLOAT_EQ(events[0].pitchOffset, 0.5f - 0.13683f);
    EXPECT_EQ(events[1].pitchOffset, 0.0f);
    EXPECT_FLOAT_EQ(events[2].pitchOffset, 0.5f) << "a note-off keeps the offset it arrived with";
    EXPECT_FALSE(chain.anyVoiceActive());
}

// Values that reach the table lookups without the Parameter's clamp still index inside the table.
TEST(TuningRemapper, OutOfRangeIndicesAreClampedBeforeUse)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float key, baseKey;
        int note;
        float expected;
    };
    const Case cases[] = {
        {99.0f, 1.0e9f, 71, 0.0391f},   // key 11 (B), base key 16: |16 - 13| picks D
        {-40.0f, -7.0f, 60, -0.15641f}, // key 0, base key 0: A's correction
        {nan, nan, 67, -0.15641f + 0.01955f},
    };
    for (const auto& c : cases)
    {
        MidiChainFixture chain;
        auto r = chain.addMidi(std::make_shared<TuningRemapper>(), 0);
        r->tuningSystem.value.store(5.0f);
        r->baseFrequencyMode.value.store(1.0f);
        r->key.value.store(c.key);
        r->baseFrequencyKey.value.store(c.baseKey);
        chain.harness.noteOn(c.note);
        const auto events = chain.block();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_FLOAT_EQ(events[0].pitchOffset, c.expected) << "key " << c.key << " base key " << c.baseKey;
    }
}

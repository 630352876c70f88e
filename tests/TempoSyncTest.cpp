/*
 * Tests the tempo-sync helpers and two modulation building blocks: the note-division table, the
 * conversion from division and tempo to a rate, SineLFO stepping, ModulatedDelayLine sizing,
 * reading, clamping and resizing, and the HeldNotes restart callbacks. The delay-line tests share
 * impulseResponse, which drives a line one sample at a time. The HeldNotes test uses push and run,
 * which queue events and count what handle reports through its two callbacks. That test reuses one
 * queue and one HeldNotes across its steps, so the held count carries over from step to step.
 */
#include <gtest/gtest.h>

#include "engine/Synth.h"
#include "modules/HeldNotes.h"
#include "modules/ModulatedDelayLine.h"
#include "modules/SineLFO.h"
#include "modules/TempoSync.h"

#include <cmath>
#include <string>

TEST(NoteDivisions, TableRunsFromThirtySecondToTwoBars)
{
    struct Row
    {
        size_t index;
        const char* name;
        float beats;
    };
    // Beats are counted in quarter notes, so 1/4 is one beat. A triplet is two thirds of the plain
    // value (1/16T = 0.25 × 2/3 = 1/6), a dotted value is one and a half times it (1/16. = 0.375),
    // and 1/1T = 4 × 2/3 = 8/3.
    const Row rows[] = {{0, "1/32", 0.125f}, {1, "1/16T", 1.0f / 6.0f}, {4, "1/16.", 0.375f},
                        {8, "1/4", 1.0f},    {12, "1/1T", 8.0f / 3.0f}, {15, "2/1", 8.0f}};
    for (const auto& r : rows)
    {
        EXPECT_STREQ(noteDivisionNames[r.index], r.name);
        EXPECT_FLOAT_EQ(noteDivisionBeats[r.index], r.beats) << r.name;
    }
    // Strictly increasing lengths mean that a higher division index always gives a slower synced
    // rate.
    for (size_t i = 1; i < noteDivisionBeats.size(); ++i)
        EXPECT_LT(noteDivisionBeats[i - 1], noteDivisionBeats[i]) << "ordered by length at " << i;
}

TEST(TempoSyncedRate, FollowsTheEngineTempoOnly)
{
    Synth synth;
    struct Case
    {
        double bpm;
        int division;
        float hz;
    };
    // The rate is the tempo in beats per second divided by the division's length in beats. At 120
    // BPM (2 beats/s), 1/4 (1 beat) gives 2 Hz, 1/32 (0.125 beat) gives 16 Hz and 2/1 (8 beats)
    // gives 0.25 Hz. At 90 BPM, one beat gives 1.5 Hz.
    const Case cases[] = {
        {120.0, 8, 2.0f},   {120.0, 0, 16.0f},  {120.0, 15, 0.25f},
        {90.0, 8, 1.5f},    {0.0, 8, 2.0f},     {-40.0, 0, 16.0f}, // a tempo that is not positive counts as 120
        {120.0, -3, 16.0f}, {120.0, 40, 0.25f},                    // out-of-range divisions use the nearest row
    };
    for (const auto& c : cases)
    {
        synth.bpm.store(c.bpm);
        EXPECT_FLOAT_EQ(tempoSyncedRate(true, c.division, 7.0f, effectBpm(&synth)), c.hz)
            << c.bpm << " BPM, division " << c.division;
    }
    // With sync off, the free rate is returned unchanged and the division and tempo are ignored.
    EXPECT_FLOAT_EQ(tempoSyncedRate(false, 0, 7.0f, 120.0f), 7.0f);
    // Without a synth, the tempo falls back to 120 BPM.
    EXPECT_FLOAT_EQ(effectBpm(nullptr), 120.0f);

    // Even with the host-tempo flag set and a different host tempo, effectBpm reads only
    // synth.bpm.
    synth.bpm.store(100.0);
    synth.useHostBpm.store(true);
    synth.hostBpm.store(140.0);
    EXPECT_FLOAT_EQ(effectBpm(&synth), 100.0f);
}

TEST(SineLFO, StepsFromItsPhaseAndHoldsOutsideItsRange)
{
    // A sample rate of 100 and a rate of 25 Hz advance the phase by a quarter cycle per step. Each
    // step returns the sine of the phase before advancing, giving 0, 1, 0, −1, and after four
    // steps the phase wraps back to 0.
    SineLFO lfo{100.0f, 25.0f, 0.0f};
    EXPECT_NEAR(lfo.step(), 0.0f, 1e-6f);
    EXPECT_NEAR(lfo.step(), 1.0f, 1e-6f);
    EXPECT_NEAR(lfo.step(), 0.0f, 1e-6f);
    EXPECT_NEAR(lfo.step(), -1.0f, 1e-6f);
    EXPECT_NEAR(lfo.phase, 0.0f, 1e-6f);

    // Zero, negative, sample-rate, huge and NaN rates all leave the phase where it started.
    for (float rate : {0.0f, -5.0f, 100.0f, 1e9f, std::nanf("")})
    {
        SineLFO held{100.0f, rate, 0.25f};
        held.step();
        held.step();
        EXPECT_FLOAT_EQ(held.phase, 0.25f) << "rate " << rate;
    }
}

TEST(ModulatedDelayLine, LengthsFollowTheRateAsAFloatProduct)
{
    struct Case
    {
        float rate;
        float maxDelay;
        int32_t length;
    };
    // The expected length is the float product rate × maxDelay rounded down, plus two: 44100 ×
    // 0.004 = 176.4 gives 178, and 48000 × 0.04 = 1920 gives 1922. In float, 44100 × 0.03 rounds
    // to exactly 1323, giving 1325. A rate that is not positive gives the minimum of 2.
    const Case cases[] = {{44100.0f, 0.004f, 178}, {48000.0f, 0.004f, 194}, {44100.0f, 0.04f, 1766},
                          {48000.0f, 0.04f, 1922}, {44100.0f, 0.12f, 5294}, {44100.0f, 0.03f, 1325},
                          {0.0f, 0.04f, 2},        {-48000.0f, 0.04f, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(ModulatedDelayLine::lengthFor(c.rate, c.maxDelay), c.length)
            << c.rate << " Hz, " << c.maxDelay << " s";
}

namespace
{
// Feeds an impulse and returns the outputs of `n` samples.
std::vector<float> impulseResponse(ModulatedDelayLine& line, int n)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
        out.push_back(line.process({i == 0 ? 1.0f : 0.0f, 0.0f}).left);
    return out;
}
} // namespace

TEST(ModulatedDelayLine, DelayOfDSamplesReturnsTheInputDMinusOneSamplesOld)
{
    ModulatedDelayLine line;
    line.initialise(0.004f);
    // The delay times divide by 44100 because that is the rate the line runs at after initialise.
    line.delayTime = 10.0f / 44100.0f;
    auto out = impulseResponse(line, 20);
    // The impulse goes in at output 0, so a 10-sample delay shows it at output 9, one sample
    // earlier than the nominal delay.
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(out[static_cast<size_t>(i)], i == 9 ? 1.0f : 0.0f, 1e-5f) << i;

    // 10.25 samples: three quarters at 9, a quarter at 10.
    line.initialise(0.004f);
    line.delayTime = 10.25f / 44100.0f;
    out = impulseResponse(line, 20);
    EXPECT_NEAR(out[9], 0.75f, 1e-3f);
    EXPECT_NEAR(out[10], 0.25f, 1e-3f);
}

TEST(ModulatedDelayLine, BelowOneSampleMixesTheNewestAndTheOldest)
{
    ModulatedDelayLine line;
    line.initialise(0.004f); // 178 positions
    line.delayTime = 0.0f;
    // The impulse is the first of 177 writes, so the write in the next process call is the 178th
    // and fills the line.
    line.process({1.0f, 0.0f});
    for (int i = 1; i < 177; ++i)
        line.process({});
    // After the next write the impulse is the oldest sample of the line.
    line.delayTime = 0.5f / 44100.0f;
    const auto y = line.process({0.0f, 2.0f});
    EXPECT_NEAR(y.left, 0.5f, 1e-6f);  // half of the oldest
    EXPECT_NEAR(y.right, 1.0f, 1e-6f); // half of the newest
}

TEST(ModulatedDelayLine, WildDelayTimesAndSamplesStayInsideTheLine)
{
    // These are huge, infinite, NaN and negative delays, plus delays below one sample. Running 400
    // samples wraps the 178-slot line more than twice.
    for (float t : {1e30f, -1e30f, INFINITY, -INFINITY, std::nanf(""), 0.5f, -0.001f})
    {
        ModulatedDelayLine line;
        line.initialise(0.004f);
        line.delayTime = t;
        for (int i = 0; i < 400; ++i)
        {
            const auto y = line.process({1.0f, -1.0f});
            ASSERT_TRUE(std::isfinite(y.left) && std::isfinite(y.right)) << "delay " << t;
        }
        // Whatever delay was set, the delay actually used stays between 0 and the line length.
        EXPECT_GE(line.delayInSamples(), 0.0f);
        EXPECT_LE(line.delayInSamples(), static_cast<float>(line.length()));
    }

    ModulatedDelayLine line;
    line.initialise(0.004f);
    // A two-sample delay reads the sample written one call earlier, here the NaN and the infinity,
    // and both must come out as zeros.
    line.delayTime = 2.0f / 44100.0f;
    line.process({std::nanf(""), INFINITY});
    const auto y = line.process({});
    EXPECT_EQ(y.left, 0.0f);
    EXPECT_EQ(y.right, 0.0f);
}

TEST(ModulatedDelayLine, PrepareKeepsTheSignalAndZeroFillsGrowth)
{
    ModulatedDelayLine line;
    line.initialise(0.004f);
    for (int i = 0; i < 178; ++i)
        line.process({1.0f, 1.0f});
    // Preparing again at the same rate keeps the length and the contents but rewinds the write
    // position.
    line.prepare(44100.0f);
    EXPECT_EQ(line.writeIndex, 0);
    EXPECT_EQ(line.data()[100].left, 1.0f);

    // 96000 × 0.004 = 384, plus two gives 386. The old 178 samples stay at the front and the added
    // slots are zero.
    line.prepare(96000.0f);
    ASSERT_EQ(line.length(), 386);
    EXPECT_EQ(line.data()[177].left, 1.0f);
    EXPECT_EQ(line.data()[178].left, 0.0f);
    EXPECT_EQ(line.data()[385].right, 0.0f);
}

namespace
{
// Counts how often handle asked to restart each lane and how often it asked to restart everything.
struct Restarts
{
    int lanes[numLanes] = {};
    int all = 0;
};

void push(EventQueue& q, int type, int voice)
{
    MidiEvent e;
    e.type = type;
    e.voiceIndex = voice;
    q.tryEnqueue(e);
}

// Calls handle with a lane-restart callback and a restart-all callback and returns the counts from
// this one call. Each call is expected to see only the events pushed since the previous call.
Restarts run(HeldNotes& held, EventQueue& q, int32_t mode, bool retrigger)
{
    Restarts r;
    held.handle(
        q, mode, retrigger, [&](int lane) { ++r.lanes[lane]; }, [&] { ++r.all; });
    return r;
}
} // namespace

TEST(HeldNotes, RetriggerFollowsThePolyphonyMode)
{
    EventQueue q;
    HeldNotes held;

    // Both note-ons arrive in one Legato call. The restart comes from the first one, when nothing
    // was held, and the second only raises the held count to 2.
    push(q, noteOn, 3);
    push(q, noteOn, 5);
    auto r = run(held, q, Legato, true);
    EXPECT_EQ(r.all, 1) << "Legato restarts only on the first held note";
    EXPECT_EQ(held.heldCount, 2);

    push(q, noteOn, 6);
    r = run(held, q, Mono, true);
    EXPECT_EQ(r.all, 1) << "Mono restarts on every note-on";

    push(q, noteOn, 7);
    // In Poly the restart goes to the note's own voice lane instead, and not to the global lane.
    r = run(held, q, Poly, true);
    EXPECT_EQ(r.all, 0);
    EXPECT_EQ(r.lanes[7], 1);
    EXPECT_EQ(r.lanes[globalLane], 0);

    push(q, noteOn, 2);
    r = run(held, q, Mono, false);
    EXPECT_EQ(r.all, 0) << "no restart with retrigger off";

    // Five notes are held at this point (voices 3, 5, 6, 7 and 2). Eight note-offs, none of them
    // for a held voice, bring the count down to 0 and no further, so each note-off lowers the
    // count whatever its voice.
    for (int i = 0; i < 8; ++i)
        push(q, noteOff, 0);
    run(held, q, Mono, true);
    EXPECT_EQ(held.heldCount, 0) << "a note-off with nothing held leaves the count at 0";
}

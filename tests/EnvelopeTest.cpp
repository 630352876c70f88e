/*
 * Drives a single Envelope through a ModuleHarness and checks its recorded output sample by
 * sample. The tests cover stage timing and levels, curve shapes, input and controller modulation,
 * the sustain and sostenuto pedals, the polyphony and true-mono modes, bypass, voice stealing,
 * rest detection and saved state. EnvelopeRig owns the harness, the envelope and a probe on its
 * output. Tests set the stages, send note and controller events, call renderTo to advance to an
 * absolute time, then read samples back by time and lane. Times map to sample indices at 44100 Hz,
 * so 0.1 s is sample 4410.
 */
#include "modules/Envelope.h"
#include "engine/ModuleFactory.h"
#include "modules/CurveShape.h"
#include "support/LaneSource.h"
#include "support/ModuleHarness.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// A constant on the global lane, both channels, which every voice lane merges in.
std::function<void(int64_t, StereoLanes&)> onGlobalLane(float value)
{
    return [value](int64_t, StereoLanes& out) { out[globalLane][0] = out[globalLane][1] = value; };
}

constexpr double rate = 44100.0;

// Rounds to the nearest sample: 0.05 s is sample 2205.
size_t at(double seconds)
{
    return static_cast<size_t>(std::lround(seconds * rate));
}

// An envelope feeding a recording probe; `linear` sets every curve amount to 0.
struct EnvelopeRig
{
    ModuleHarness h{rate};
    std::shared_ptr<Envelope> env;
    std::shared_ptr<ModuleHarness::Probe> probe;

    explicit EnvelopeRig(bool linear = false)
    {
        env = h.add(std::make_shared<Envelope>());
        probe = h.probe(*env);
        if (linear)
        {
            env->attackCurveAmount.setValue(0.0f);
            env->decayCurveAmount.setValue(0.0f);
            env->releaseCurveAmount.setValue(0.0f);
        }
    }

    // Arguments follow the stage order, attack, peak, hold, decay, sustain, release, with times in
    // seconds.
    void stages(float a, float p, float hold, float d, float s, float r)
    {
        env->attack.setValue(a);
        env->peak.setValue(p);
        env->peakHold.setValue(hold);
        env->decay.setValue(d);
        env->sustain.setValue(s);
        env->release.setValue(r);
    }

    // Each call adds its own LaneSource, so several inputs can be driven at once.
    void feed(int input, std::function<void(int64_t, StereoLanes&)> signal)
    {
        auto source = h.add(std::make_shared<LaneSource>());
        source->generator = std::move(signal);
        h.connect(*source, *env, static_cast<size_t>(input));
    }

    // Renders up to the given time (seconds since the start).
    void renderTo(double seconds) { h.render(static_cast<int>(at(seconds) - probe->history.size())); }

    // Reads the left channel of a lane at the sample nearest the given time.
    float value(double seconds, int lane = 0) const { return probe->left(at(seconds), lane); }
};
} // namespace

TEST(EnvelopeStages, DefaultNoteRisesHoldsAndReleasesToIdle)
{
    EnvelopeRig rig;
    rig.h.noteOn(60); // at engine time 0
    rig.renderTo(0.1);
    rig.h.noteOff(60);
    rig.renderTo(0.25);

    // The first sample is still 0; the default attack spans 441 samples, which is 10 ms.
    EXPECT_EQ(rig.value(0.0), 0.0f);
    // Half-way through the default attack the curve -1.5 has risen to 0.679.
    EXPECT_NEAR(rig.probe->left(220, 0), envelopeCurve(220.0 / 441.0, -1.5), 1e-4);
    // From the end of the attack until the note-off at 0.1 s, the level stays at the default peak
    // of 1.
    for (size_t i = 441; i < at(0.1); ++i)
        ASSERT_EQ(rig.probe->left(i, 0), 1.0f) << i;
    EXPECT_EQ(rig.probe->right(1000, 0), 1.0f);
    // The release starts at 0.1 s and is half done at 0.15 s, so the default release lasts 0.1 s
    // and falls as one minus the attack-style curve.
    EXPECT_NEAR(rig.value(0.15), 1.0 - envelopeCurve(0.5, -1.5), 1e-4);
    // By 0.21 s the release has ended and the voice has gone idle.
    EXPECT_EQ(rig.value(0.21), 0.0f);
    EXPECT_FALSE(rig.env->voiceRecord(0).active);
    // A single note uses only lane 0; every other lane stays silent.
    for (int lane = 1; lane < numLanes; ++lane)
        EXPECT_EQ(rig.value(0.05, lane), 0.0f) << lane;
}

TEST(EnvelopeStages, NoteStartingAndEndingAtTimeZeroDoesNotHang)
{
    EnvelopeRig rig;
    rig.h.noteOn(60);
    rig.h.noteOff(60);
    rig.renderTo(0.2);
    // A note that ends before any sample is rendered produces nothing and leaves no voice active.
    for (size_t i = 0; i < at(0.2); ++i)
        ASSERT_EQ(rig.probe->left(i, 0), 0.0f) << i;
    EXPECT_FALSE(rig.env->voiceRecord(0).active);
}

TEST(EnvelopeStages, StraightStagesReachTheirLevelsOnTime)
{
    EnvelopeRig rig(true);
    rig.stages(0.1f, 0.8f, 0.05f, 0.2f, 0.4f, 0.3f);
    rig.h.noteOn(60);
    rig.renderTo(0.6);
    rig.h.noteOff(60);
    rig.renderTo(1.0);

    struct Point
    {
        double time;
        float expected;
    };
    // Straight lines: the attack rises from 0 to 0.8 over 0.1 s, giving 0.4 at 0.05 s; the hold
    // lasts until 0.15 s; the decay falls from 0.8 to 0.4 over 0.2 s, giving 0.6 at 0.25 s; the
    // release falls from 0.4 to 0 over 0.3 s from 0.6 s, giving 0.2 at 0.75 s and 0.4/300 one
    // sample before 0.9 s.
    const Point points[] = {
        {0.05, 0.4f},                      // mid-attack
        {0.099, 0.792f},                   // end of attack
        {0.12, 0.8f},                      // peak hold
        {0.149, 0.8f},       {0.25, 0.6f}, // mid-decay
        {0.35, 0.4f},                      // sustain
        {0.59, 0.4f},        {0.6, 0.4f},  // release starts from the sustain level
        {0.75, 0.2f},                      // mid-release
        {0.899, 0.4f / 300},               // last sample of the release
        {0.9, 0.0f},
    };
    for (const auto& p : points)
        EXPECT_NEAR(rig.value(p.time), p.expected, 2e-4f) << p.time;
    EXPECT_FALSE(rig.env->voiceRecord(0).active);
}

TEST(EnvelopeStages, CurveAmountShapesTheAttack)
{
    for (float k : {-6.0f, -1.5f, 0.0f, 3.0f, 6.0f})
    {
        EnvelopeRig rig;
        rig.stages(0.1f, 0.5f, 0.0f, 0.1f, 0.5f, 0.1f);
        rig.env->attackCurveAmount.setValue(k);
        rig.h.noteOn(60);
        rig.renderTo(0.06);
        // Half-way through, the attack reaches expm1(k/2)/expm1(k) of the peak, with k = 0 a
        // straight line. For k = 6 that is about 0.047 of the peak, a slow start; for k = -6 it is
        // about 0.953, a fast start.
        const double expected = k == 0.0f ? 0.25 : 0.5 * std::expm1(k * 0.5) / std::expm1(k);
        EXPECT_NEAR(rig.value(0.05), expected, 1e-4) << k;
    }
}

TEST(EnvelopeStages, InputsModulateStagesPerChannelAndCanSkipThem)
{
    // Stage lengths pushed to 0 or below are skipped: the note starts at its sustain level, and
    // its release ends at the first evaluation. The right channel reads its own Sustain input.
    EnvelopeRig rig(true);
    rig.stages(0.5f, 1.0f, 0.5f, 0.5f, 0.6f, 0.5f);
    // Each -1 on the global lane takes a 0.5 s stage to -0.5, so all four of these stages are
    // skipped.
    for (int input : {Envelope::attackInput, Envelope::peakHoldInput, Envelope::decayInput, Envelope::releaseInput})
        rig.feed(input, onGlobalLane(-1.0f));
    // Only the right channel's sustain input gets -0.2, giving a sustain of 0.4 there and 0.6 on
    // the left.
    rig.feed(Envelope::sustainInput, [](int64_t, StereoLanes& out) { out[globalLane][1] = -0.2f; });
    rig.h.noteOn(60);
    rig.renderTo(0.1);
    rig.h.noteOff(60);
    rig.renderTo(0.2);
    EXPECT_FLOAT_EQ(rig.value(0.0), 0.6f);
    EXPECT_FLOAT_EQ(rig.probe->right(0, 0), 0.4f);
    EXPECT_FLOAT_EQ(rig.value(0.099), 0.6f);
    // With the release skipped, the note-off at 0.1 s drops the output to 0 on that very sample.
    EXPECT_EQ(rig.value(0.1), 0.0f);
    EXPECT_FALSE(rig.env->voiceRecord(0).active);
}

// An envelope patched into its own Sustain input hears its output one sample later, like any
// module's own connection.
TEST(EnvelopeStages, OwnConnectionArrivesAtTheNextSample)
{
    EnvelopeRig rig(true);
    rig.stages(0.5f, 1.0f, 0.5f, 0.5f, 0.6f, 0.5f);
    for (int input : {Envelope::attackInput, Envelope::peakHoldInput, Envelope::decayInput})
        rig.feed(input, onGlobalLane(-1.0f));
    rig.h.connect(*rig.env, *rig.env, static_cast<size_t>(Envelope::sustainInput), 0.5f);
    rig.h.noteOn(60);
    rig.h.render(400);
    // Each sample is 0.6 plus half the previous output: 0.6, 0.9, 1.05, and so on, converging to
    // 0.6 / (1 - 0.5) = 1.2.
    EXPECT_FLOAT_EQ(rig.probe->left(0, 0), 0.6f);
    EXPECT_FLOAT_EQ(rig.probe->left(1, 0), 0.9f);
    EXPECT_FLOAT_EQ(rig.probe->left(2, 0), 1.05f);
    EXPECT_NEAR(rig.probe->left(399, 0), 1.2f, 1e-5f);
}

TEST(EnvelopeStages, ControllerRoutesLengthenAttackAndRelease)
{
    // Controllers 73 and 72 add up to one second to the attack and the release.
    EnvelopeRig rig(true);
    // With stage times of 0, only the added second remains: the attack starting at 0.5 s reaches
    // 0.5 at 1.0 s, and the release starting at 2.0 s reaches 0.5 at 2.5 s and ends by 3.0 s.
    rig.stages(0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    rig.h.controller(73, 127);
    rig.h.controller(72, 127);
    rig.renderTo(0.5); // the routes' smoothing settles
    rig.h.noteOn(60);
    rig.renderTo(2.0);
    rig.h.noteOff(60);
    rig.renderTo(3.2);
    EXPECT_NEAR(rig.value(1.0), 0.5f, 1e-3f);
    EXPECT_NEAR(rig.value(2.5), 0.5f, 1e-3f);
    EXPECT_EQ(rig.value(3.1), 0.0f);
}

TEST(EnvelopePedals, SustainHoldsReleasedNotesUntilThePedalLifts)
{
    EnvelopeRig rig(true);
    rig.stages(0.01f, 1.0f, 0.0f, 0.05f, 0.5f, 0.2f);
    rig.h.controller(64, 127);
    rig.h.noteOn(60);
    rig.renderTo(0.2);
    rig.h.noteOff(60);
    rig.renderTo(0.7);
    rig.h.controller(64, 0);
    rig.renderTo(1.0);

    // The note released at 0.2 s stays at the sustain level of 0.5 while the pedal is down.
    EXPECT_FLOAT_EQ(rig.value(0.69), 0.5f);
    EXPECT_NEAR(rig.value(0.8), 0.25f, 1e-3f); // the release runs from the pedal's lift
    EXPECT_EQ(rig.value(0.9), 0.0f);
}

TEST(EnvelopePedals, SostenutoHoldsOnlyNotesSoundingWhenItWentDown)
{
    EnvelopeRig rig(true);
    rig.stages(0.01f, 1.0f, 0.0f, 0.05f, 0.5f, 0.1f);
    rig.h.noteOn(60); // lane 0, caught
    rig.renderTo(0.1);
    rig.h.controller(66, 127);
    rig.h.noteOn(64); // lane 1, started with the pedal down
    rig.renderTo(0.2);
    rig.h.controller(66, 100); // still down: changes nothing
    rig.h.noteOff(60);
    rig.h.noteOff(64);
    rig.renderTo(0.5);
    rig.h.controller(66, 0);
    rig.renderTo(0.7);

    EXPECT_FLOAT_EQ(rig.value(0.49, 0), 0.5f);
    // Lane 1 started after the pedal went down, so its 0.1 s release from 0.2 s is over by 0.35 s.
    EXPECT_EQ(rig.value(0.35, 1), 0.0f);
    // Lane 0 releases from the lift at 0.5 s and is half way down at 0.55 s.
    EXPECT_NEAR(rig.value(0.55, 0), 0.25f, 1e-3f);
    EXPECT_EQ(rig.value(0.65, 0), 0.0f);
}

TEST(EnvelopeModes, LegatoWithoutTrueMonoContinuesThePhrase)
{
    EnvelopeRig rig(true);
    rig.stages(0.1f, 1.0f, 0.0f, 0.1f, 0.5f, 0.1f);
    rig.env->trueMono.setValue(0.0f);
    rig.env->polyphonyMode = Legato;
    rig.h.noteOn(60);
    rig.renderTo(0.05);
    rig.h.noteOn(64);
    rig.renderTo(0.3);
    rig.h.noteOff(60); // another note is still held: nothing happens
    rig.renderTo(0.4);
    rig.h.noteOff(64);
    rig.renderTo(0.6);

    // The second lane starts mid-attack with the first, without a new attack.
    EXPECT_NEAR(rig.value(0.05, 1), 0.5f, 1e-3f);
    // Once the second note joins, both lanes follow the same envelope sample for sample.
    EXPECT_EQ(rig.value(0.15, 1), rig.value(0.15, 0));
    // Releasing only note 60 while 64 is still held leaves lane 0 at its sustain level until 0.4
    // s.
    EXPECT_FLOAT_EQ(rig.value(0.39, 0), 0.5f);
    EXPECT_NEAR(rig.value(0.45, 0), 0.25f, 1e-3f);
    EXPECT_NEAR(rig.value(0.45, 1), 0.25f, 1e-3f);
    EXPECT_EQ(rig.value(0.55, 0), 0.0f);
    EXPECT_EQ(rig.value(0.55, 1), 0.0f);
}

TEST(EnvelopeModes, MonoWithoutTrueMonoCutsTheReleasedVoiceAndRestartsTheOther)
{
    EnvelopeRig rig(true);
    rig.stages(0.1f, 1.0f, 0.0f, 0.1f, 0.5f, 0.1f);
    rig.env->trueMono.setValue(0.0f);
    rig.env->polyphonyMode = Mono;
    rig.h.noteOn(60);
    rig.renderTo(0.3);
    rig.h.noteOn(64); // restarts every running voice
    rig.renderTo(0.5);
    rig.h.noteOff(64);
    rig.renderTo(0.7);

    EXPECT_FLOAT_EQ(rig.value(0.29, 0), 0.5f);
    // Mono restarts lane 0 from 0 at the new note-on; its 0.1 s attack then reaches 0.5 at 0.35 s.
    EXPECT_EQ(rig.value(0.3, 0), 0.0f);
    EXPECT_NEAR(rig.value(0.35, 0), 0.5f, 1e-3f);
    EXPECT_EQ(rig.value(0.5, 1), 0.0f); // silenced at once
    EXPECT_EQ(rig.value(0.5, 0), 0.0f); // and the held one attacks again
    EXPECT_NEAR(rig.value(0.55, 0), 0.5f, 1e-3f);
}

TEST(EnvelopeModes, TrueMonoRunsOneEnvelopeOnTheGlobalLane)
{
    for (const auto mode : {Mono, Legato})
    {
        EnvelopeRig rig(true);
        rig.stages(0.01f, 1.0f, 0.0f, 0.05f, 0.5f, 0.1f);
        rig.env->polyphonyMode = mode;
        rig.h.noteOn(60);
        rig.renderTo(0.2);
        rig.h.noteOn(64);
        rig.renderTo(0.4);

        // True mono leaves every voice lane at 0; sampling every 97th sample keeps this loop
        // short.
        for (int lane = 0; lane < numVoices; ++lane)
            for (size_t i = 0; i < rig.probe->history.size(); i += 97)
                ASSERT_EQ(rig.probe->left(i, lane), 0.0f) << lane;
        EXPECT_FLOAT_EQ(rig.value(0.199, globalLane), 0.5f);
        if (mode == Mono)
        {
            // A 6 ms fade, then a fresh attack.
            EXPECT_NEAR(rig.value(0.203, globalLane), 0.25f, 2e-3f);
            // The fade lasts 265 samples, 6 ms at 44100 Hz rounded up; 220 samples into the
            // 441-sample attack, the level is back near half of the peak of 1.
            const size_t restart = at(0.2) + 265;
            EXPECT_LT(rig.probe->left(restart - 1, globalLane), 2e-3f);
            EXPECT_EQ(rig.probe->left(restart, globalLane), 0.0f);
            EXPECT_NEAR(rig.probe->left(restart + 220, globalLane), 0.5f, 2e-3f);
        }
        else
        {
            // An overlapping note in Legato leaves the envelope alone.
            EXPECT_FLOAT_EQ(rig.value(0.203, globalLane), 0.5f);
            EXPECT_FLOAT_EQ(rig.value(0.39, globalLane), 0.5f);
        }
    }
}

TEST(EnvelopeModes, BypassSilencesButKeepsTime)
{
    EnvelopeRig rig(true);
    rig.stages(0.1f, 1.0f, 0.0f, 0.1f, 1.0f, 0.05f);
    rig.h.noteOn(60);
    rig.renderTo(0.02);
    rig.env->bypass.setValue(1.0f);
    rig.renderTo(0.08);
    rig.env->bypass.setValue(0.0f);
    rig.renderTo(0.3);
    rig.h.noteOff(60);
    rig.renderTo(0.31);
    rig.env->bypass.setValue(1.0f);
    rig.renderTo(0.4); // the release would have ended meanwhile
    rig.env->bypass.setValue(0.0f);
    rig.renderTo(0.41);

    // Bypass outputs 0, but the attack keeps running underneath: when the bypass lifts at 0.08 s,
    // the output shows 0.8, the straight attack's level at that time.
    EXPECT_EQ(rig.value(0.05), 0.0f);
    EXPECT_NEAR(rig.value(0.08), 0.8f, 1e-3f);
    // The release that started at 0.3 s lasts 50 ms, so it finished during the second bypass and
    // the voice is idle when output resumes.
    EXPECT_EQ(rig.value(0.4), 0.0f);
    EXPECT_FALSE(rig.env->voiceRecord(0).active);
}

TEST(EnvelopeModes, StolenVoiceStartsAFreshAttack)
{
    EnvelopeRig rig(true);
    rig.stages(0.01f, 1.0f, 0.0f, 0.01f, 0.5f, 0.1f);
    // One note per voice, 64 samples apart, fills every voice; note 80 then takes lane 0, which
    // restarts from 0 while lane 1 keeps its sustain level.
    for (int n = 0; n < numVoices; ++n)
    {
        rig.h.noteOn(40 + n);
        rig.h.render(64);
    }
    rig.renderTo(0.1);
    rig.h.noteOn(80);
    rig.renderTo(0.2);
    EXPECT_FLOAT_EQ(rig.value(0.099, 0), 0.5f);
    EXPECT_EQ(rig.value(0.1, 0), 0.0f);
    // At 0.105 s the 10 ms attack is half done, so the level is 0.5 of the peak of 1.
    EXPECT_NEAR(rig.value(0.105, 0), 0.5f, 2e-3f);
    EXPECT_FLOAT_EQ(rig.value(0.15, 1), 0.5f);
}

TEST(EnvelopeRest, RestsOnlyWhileNothingMovesOnItsOwn)
{
    EnvelopeRig rig(true);
    rig.stages(0.01f, 1.0f, 0.0f, 0.01f, 0.5f, 0.05f);
    rig.renderTo(0.01);
    EXPECT_TRUE(rig.env->isAtRest());
    rig.h.noteOn(60);
    rig.renderTo(0.1);
    EXPECT_FALSE(rig.env->isAtRest());
    rig.h.noteOff(60);
    rig.renderTo(0.12);
    EXPECT_FALSE(rig.env->isAtRest()); // releasing
    rig.renderTo(0.2);
    EXPECT_TRUE(rig.env->isAtRest());
    // A note after the rest starts as on a fresh envelope.
    rig.h.noteOn(62);
    rig.renderTo(0.3);
    int lane = 0;
    // Takes the first active lane, and stops at the last voice lane if none is active.
    while (lane < numVoices - 1 && !rig.env->voiceRecord(lane).active)
        ++lane;
    EXPECT_EQ(rig.value(0.2, lane), 0.0f);
    // 220 samples in, the 10 ms attack is half done.
    EXPECT_NEAR(rig.probe->left(at(0.2) + 220, lane), 0.5f, 2e-3f);
    EXPECT_FLOAT_EQ(rig.value(0.29, lane), 0.5f);
}

TEST(EnvelopeRest, PendingTrueMonoRestartKeepsItAwakeWhileBypassed)
{
    // The restart after the 6 ms fade happens at its own sample even while bypassed, so the
    // attack it starts is already under way when the bypass is lifted.
    EnvelopeRig rig(true);
    rig.stages(0.1f, 1.0f, 0.0f, 0.1f, 1.0f, 0.1f);
    rig.env->polyphonyMode = Mono;
    rig.h.noteOn(60);
    rig.renderTo(0.1);
    rig.h.noteOn(64);
    rig.env->bypass.setValue(1.0f);
    // At 2 ms into the 6 ms fade, the restart is still pending, so the envelope is not at rest.
    rig.renderTo(0.102);
    EXPECT_FALSE(rig.env->isAtRest());
    rig.renderTo(0.15);
    EXPECT_TRUE(rig.env->isAtRest());
    rig.env->bypass.setValue(0.0f);
    rig.renderTo(0.16);
    // The restart came 6 ms after 0.1 s, so by 0.15 s the 0.1 s attack has run about 44 ms, giving
    // about 0.44.
    EXPECT_NEAR(rig.value(0.15, globalLane), 0.44f, 2e-3f);
}

TEST(EnvelopeState, SavesEveryKeyAndRoundTrips)
{
    Synth synth;
    auto made = createSynthComponent(&synth, "Envelope");
    ASSERT_NE(dynamic_cast<Envelope*>(made.get()), nullptr);

    Envelope a;
    a.attack.setValue(0.5f);
    a.peak.setValue(0.9f);
    a.peakHold.setValue(0.25f);
    a.decay.setValue(1.5f);
    a.sustain.setValue(0.3f);
    a.release.setValue(1.25f);
    a.attackCurveAmount.setValue(2.0f);
    a.decayCurveAmount.setValue(-4.0f);
    a.releaseCurveAmount.setValue(0.0f);
    a.trueMono.setValue(0.0f);
    a.polyphonyMode = Legato;

    const auto tree = a.toValueTree();
    EXPECT_EQ(tree["type"].toString(), "Envelope");
    const char* keys[] = {"attack",
                          "peak",
                          "peakHold",
                          "decay",
                          "sustain",
                          "release",
                          "attackCurveAmount",
                          "decayCurveAmount",
                          "releaseCurveAmount",
                          "trueMono"};
    // The envelope's own keys start right after "type", and exactly 10 of them must follow, in
    // this order.
    int firstOwn = 0;
    while (firstOwn < tree.getNumProperties() && tree.getPropertyName(firstOwn).toString() != "type")
        ++firstOwn;
    ++firstOwn;
    ASSERT_EQ(tree.getNumProperties(), firstOwn + 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(tree.getPropertyName(firstOwn + i).toString(), keys[i]);

    Envelope b;
    b.fromValueTree(tree);
    EXPECT_TRUE(b.toValueTree().isEquivalentTo(tree));
    // Saving also writes two MIDI routes as a child tree, although none were set on this envelope.
    const auto routes = tree.getChildWithName("midiConnections");
    ASSERT_EQ(routes.getNumChildren(), 2);
    EXPECT_EQ(static_cast<int>(routes.getChild(0)["source"]), 123);
    EXPECT_EQ(static_cast<int>(routes.getChild(0)["destination"]), 0);
    EXPECT_EQ(static_cast<int>(routes.getChild(1)["source"]), 122);
    EXPECT_EQ(static_cast<int>(routes.getChild(1)["destination"]), 5);

    // Missing keys restore defaults; out-of-range and non-numeric values are clamped or defaulted.
    juce::ValueTree partial("juce::Component");
    partial.setProperty("attack", 9.0, nullptr);
    partial.setProperty("sustain", std::nan(""), nullptr);
    b.fromValueTree(partial);
    // An attack of 9 clamps to 2, the NaN sustain reads back as 1, and keys missing from the tree
    // take their defaults.
    EXPECT_FLOAT_EQ(b.attack.getValue(), 2.0f);
    EXPECT_FLOAT_EQ(b.sustain.getValue(), 1.0f);
    EXPECT_FLOAT_EQ(b.decay.getValue(), 0.1f);
    EXPECT_FLOAT_EQ(b.trueMono.getValue(), 1.0f);
    EXPECT_FLOAT_EQ(b.attackCurveAmount.getValue(), -1.5f);
}

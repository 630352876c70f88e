#include "modules/StereoLFO.h"
#include "support/LaneSource.h"
#include "support/ModuleHarness.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace
{
constexpr double pi = 3.141592653589793;

// At 100 Hz and the default 1 Hz, sample n of a fresh lane stands at phase n / 100.
struct LfoRig
{
    explicit LfoRig(double sampleRate = 100.0) : harness(sampleRate)
    {
        lfo = harness.add(std::make_shared<StereoLFO>());
        probe = harness.probe(*lfo);
    }

    // Feeds a value into input `index` of the LFO on the global lane, which every voice reads.
    std::shared_ptr<LaneSource> feed(size_t index, float left, float right)
    {
        auto source = harness.add(std::make_shared<LaneSource>());
        source->setLane(globalLane, left, right);
        harness.connect(*source, *lfo, index);
        return source;
    }

    ModuleHarness harness;
    std::shared_ptr<StereoLFO> lfo;
    std::shared_ptr<ModuleHarness::Probe> probe;
};

void setWave(StereoLFO& lfo, StereoLFOWaveform w)
{
    lfo.wave_type.setValue(static_cast<float>(static_cast<int>(w)));
}
} // namespace

TEST(StereoLFOTest, DefaultIsOneHertzSineOnEveryVoiceLaneInStep)
{
    LfoRig rig(44100.0);
    rig.harness.render(11026);
    for (size_t n : {size_t(0), size_t(441), size_t(7350), size_t(11025)})
    {
        const float expected = static_cast<float>(std::sin(2.0 * pi * static_cast<double>(n) / 44100.0));
        for (int v = 0; v < numVoices; ++v)
        {
            EXPECT_NEAR(rig.probe->left(n, v), expected, 1e-3) << "sample " << n << " lane " << v;
            EXPECT_NEAR(rig.probe->right(n, v), expected, 1e-3) << "sample " << n << " lane " << v;
        }
        EXPECT_EQ(rig.probe->left(n, globalLane), 0.0f);
    }
}

TEST(StereoLFOTest, ShapesAtKnownPhases)
{
    struct Case
    {
        StereoLFOWaveform wave;
        float pulseWidth;
        size_t sample;
        float expected;
    };
    const Case cases[] = {
        {StereoLFOWaveform::sine, 0.5f, 25, 1.0f},
        {StereoLFOWaveform::sine, 0.5f, 10, 0.5877853f},
        {StereoLFOWaveform::triangle, 0.2f, 0, -1.0f},
        {StereoLFOWaveform::triangle, 0.2f, 10, 0.0f},
        {StereoLFOWaveform::triangle, 0.2f, 20, 1.0f},
        {StereoLFOWaveform::triangle, 0.2f, 40, 0.5f},
        {StereoLFOWaveform::triangle, 0.2f, 60, 0.0f},
        {StereoLFOWaveform::square, 0.05f, 3, 1.0f},
        {StereoLFOWaveform::square, 0.05f, 7, -1.0f},
        {StereoLFOWaveform::square, 0.5f, 49, 1.0f},
        {StereoLFOWaveform::square, 0.5f, 51, -1.0f},
        {StereoLFOWaveform::sawDown, 0.5f, 0, 1.0f},
        {StereoLFOWaveform::sawDown, 0.5f, 25, 0.5f},
        {StereoLFOWaveform::sawUp, 0.5f, 0, -1.0f},
        {StereoLFOWaveform::sawUp, 0.5f, 75, 0.5f},
        // The default envelope: two triangle periods per cycle starting at +1.
        {StereoLFOWaveform::envelope, 0.5f, 0, 1.0f},
        {StereoLFOWaveform::envelope, 0.5f, 10, 0.2f},
        {StereoLFOWaveform::envelope, 0.5f, 25, -1.0f},
        {StereoLFOWaveform::envelope, 0.5f, 50, 1.0f},
        {StereoLFOWaveform::envelope, 0.5f, 60, 0.2f},
    };
    for (const auto& c : cases)
    {
        LfoRig rig;
        setWave(*rig.lfo, c.wave);
        rig.lfo->pulse_width_l.setValue(c.pulseWidth);
        rig.lfo->pulse_width_r.setValue(c.pulseWidth);
        rig.harness.render(static_cast<int>(c.sample) + 1);
        EXPECT_NEAR(rig.probe->left(c.sample, 3), c.expected, 1e-4)
            << "wave " << static_cast<int>(c.wave) << " sample " << c.sample;
        EXPECT_NEAR(rig.probe->right(c.sample, 3), c.expected, 1e-4)
            << "wave " << static_cast<int>(c.wave) << " sample " << c.sample;
    }
}

TEST(StereoLFOTest, EnvelopeSegmentsRatiosAndCurves)
{
    struct Case
    {
        float ratios[4];
        float levels[4];
        float curves[4];
        size_t sample;
        float expected;
    };
    const Case cases[] = {
        // Segments 2 and 3 take no time: L1 -> L2 over the first half, then a jump to L4 -> L1.
        {{1, 0, 0, 1}, {1, -1, 0.5f, -0.5f}, {0, 0, 0, 0}, 25, 0.0f},
        {{1, 0, 0, 1}, {1, -1, 0.5f, -0.5f}, {0, 0, 0, 0}, 49, -0.96f},
        {{1, 0, 0, 1}, {1, -1, 0.5f, -0.5f}, {0, 0, 0, 0}, 51, -0.47f},
        {{1, 0, 0, 1}, {1, -1, 0.5f, -0.5f}, {0, 0, 0, 0}, 75, 0.25f},
        // x = 0.4 into segment 1 (1 -> -1): a positive curve starts slowly, a negative one fast.
        {{1, 1, 1, 1}, {1, -1, 1, -1}, {2, 0, 0, 0}, 10, 0.6163624f},
        {{1, 1, 1, 1}, {1, -1, 1, -1}, {-2, 0, 0, 0}, 10, -0.2737215f},
        // No length at all: the shape holds the last stage's level.
        {{0, 0, 0, 0}, {1, -1, 1, 0.25f}, {0, 0, 0, 0}, 0, 0.25f},
        {{0, 0, 0, 0}, {1, -1, 1, 0.25f}, {0, 0, 0, 0}, 37, 0.25f},
    };
    for (const auto& c : cases)
    {
        LfoRig rig;
        auto& m = *rig.lfo;
        setWave(m, StereoLFOWaveform::envelope);
        Parameter* ratios[] = {&m.env_ratio_stage_1, &m.env_ratio_stage_2, &m.env_ratio_stage_3, &m.env_ratio_stage_4};
        Parameter* levels[] = {&m.env_level_stage_1, &m.env_level_stage_2, &m.env_level_stage_3, &m.env_level_stage_4};
        Parameter* curves[] = {&m.env_curve_stage_1, &m.env_curve_stage_2, &m.env_curve_stage_3, &m.env_curve_stage_4};
        for (int k = 0; k < 4; ++k)
        {
            ratios[k]->setValue(c.ratios[k]);
            levels[k]->setValue(c.levels[k]);
            curves[k]->setValue(c.curves[k]);
        }
        rig.harness.render(static_cast<int>(c.sample) + 1);
        EXPECT_NEAR(rig.probe->left(c.sample, 0), c.expected, 1e-4) << "sample " << c.sample;
    }
}

TEST(StereoLFOTest, EnvelopeInputsModulateStageLevelAndCurve)
{
    LfoRig rig;
    setWave(*rig.lfo, StereoLFOWaveform::envelope);
    rig.feed(10, 0.5f, 0.0f);   // Envelope Level 1, left only
    rig.feed(14, 100.0f, 0.0f); // Envelope Curve 1: held at the curve's limit of 6
    rig.harness.render(11);
    EXPECT_NEAR(rig.probe->left(0, 0), 1.5f, 1e-5);
    EXPECT_NEAR(rig.probe->right(0, 0), 1.0f, 1e-5);
    // x = 0.4 from 1.5 to -1 with k = 6: 1.5 - 2.5 (e^2.4 - 1) / (e^6 - 1).
    EXPECT_NEAR(rig.probe->left(10, 0), 1.4377332f, 1e-4);
}

TEST(StereoLFOTest, RightRunsAtItsOwnRateUnlessLocked)
{
    LfoRig rig;
    rig.lfo->frequency_r.setValue(2.0f);
    rig.harness.render(30);
    EXPECT_NEAR(rig.probe->left(10, 0), std::sin(2.0 * pi * 0.1), 1e-4);
    EXPECT_NEAR(rig.probe->right(10, 0), std::sin(2.0 * pi * 0.2), 1e-4);

    rig.lfo->lock_stereo.setValue(1.0f);
    rig.harness.render(200);
    for (size_t n = 30; n < 230; ++n)
        ASSERT_EQ(rig.probe->right(n, 5), rig.probe->left(n, 5)) << n;
    EXPECT_EQ(rig.lfo->phases[5][1], rig.lfo->phases[5][0]);
}

TEST(StereoLFOTest, FrequencyInputsAreSemitones)
{
    struct Case
    {
        size_t input;
        double leftRate, rightRate;
    };
    for (const auto& c : {Case{4, 2.0, 2.0}, Case{5, 2.0, 1.0}, Case{6, 1.0, 2.0}})
    {
        LfoRig rig;
        rig.feed(c.input, 12.0f, 12.0f);
        rig.harness.render(11);
        EXPECT_NEAR(rig.probe->left(10, 2), std::sin(2.0 * pi * 0.1 * c.leftRate), 1e-4) << "input " << c.input;
        EXPECT_NEAR(rig.probe->right(10, 2), std::sin(2.0 * pi * 0.1 * c.rightRate), 1e-4) << "input " << c.input;
    }
}

TEST(StereoLFOTest, PulseWidthInputsStayWithinLimits)
{
    struct Case
    {
        float parameter, modulation;
        size_t lastHigh, firstLow;
    };
    // At 1000 Hz one cycle is 1000 samples: a width of 0.05 is high for the first 50.
    for (const auto& c : {Case{0.05f, -1.0f, 48, 52}, Case{0.5f, 2.0f, 948, 952}, Case{0.5f, 0.2f, 698, 702}})
    {
        LfoRig rig(1000.0);
        setWave(*rig.lfo, StereoLFOWaveform::square);
        rig.lfo->pulse_width_l.setValue(c.parameter);
        rig.feed(8, c.modulation, 0.0f); // Pulse Width L
        rig.harness.render(1000);
        EXPECT_EQ(rig.probe->left(c.lastHigh, 0), 1.0f);
        EXPECT_EQ(rig.probe->left(c.firstLow, 0), -1.0f);
    }
}

TEST(StereoLFOTest, LevelAndAmplitudeInputs)
{
    struct Case
    {
        size_t input;
        float value;
        float leftGain, rightGain;
    };
    const Case cases[] = {
        {0, 0.5f, 1.5f, 1.5f},                         // Level adds to the level
        {1, -1.0f, 0.0f, 0.0f},                        // Amplitude -1 silences both
        {1, -5.0f, 0.0f, 0.0f}, {1, 5.0f, 2.0f, 2.0f}, // the factor never exceeds 2
        {2, -0.5f, 0.5f, 1.0f},                        // Amplitude L
        {3, 0.5f, 1.0f, 1.5f},                         // Amplitude R
    };
    for (const auto& c : cases)
    {
        LfoRig rig;
        rig.feed(c.input, c.value, c.value);
        rig.harness.render(26);
        EXPECT_NEAR(rig.probe->left(25, 7), c.leftGain, 1e-5) << "input " << c.input;
        EXPECT_NEAR(rig.probe->right(25, 7), c.rightGain, 1e-5) << "input " << c.input;
    }
}

TEST(StereoLFOTest, SampleAndHoldDrawsOncePerCycle)
{
    LfoRig rig;
    setWave(*rig.lfo, StereoLFOWaveform::sampleAndHold);
    rig.harness.render(300);
    // After a reset both the first and the second sample draw (phase 0, then exactly one step).
    EXPECT_NE(rig.probe->left(0, 0), rig.probe->left(1, 0));
    std::set<float> values;
    int changes = 0;
    for (size_t n = 1; n < 300; ++n)
    {
        const float x = rig.probe->left(n, 0);
        ASSERT_GE(x, -1.0f);
        ASSERT_LE(x, 1.0f);
        values.insert(x);
        if (n > 1 && x != rig.probe->left(n - 1, 0))
            ++changes;
    }
    EXPECT_EQ(changes, 2); // one new value after each of the two wraps
    EXPECT_EQ(values.size(), 3u);
    EXPECT_NE(rig.probe->left(50, 0), rig.probe->right(50, 0));
}

TEST(StereoLFOTest, TempoFollowKeepsTheNoteDivisionAndSkipsUnusableTempi)
{
    LfoRig rig;
    rig.harness.synth.bpm = 120.0;
    rig.lfo->reset();
    rig.lfo->tempoSyncedL = true;
    rig.lfo->bypass.setValue(1.0f); // the tempo is followed while bypassed too

    struct Step
    {
        double bpm;
        float left;
    };
    const Step steps[] = {
        {240.0, 2.0f},  {0.0, 2.0f},  {std::nan(""), 2.0f},
        {-60.0, 2.0f},  {60.0, 0.5f}, // measured against the last usable tempo, 240
        {1.0e9, 20.0f},               // clamped to the range
    };
    for (const auto& s : steps)
    {
        rig.harness.synth.bpm = s.bpm;
        rig.harness.render(1);
        EXPECT_FLOAT_EQ(rig.lfo->frequency_l.getValue(), s.left) << "bpm " << s.bpm;
        EXPECT_FLOAT_EQ(rig.lfo->frequency_r.getValue(), 1.0f) << "bpm " << s.bpm;
    }
}

TEST(StereoLFOTest, HostTempoIsFollowedWhileHostSyncIsOn)
{
    LfoRig rig;
    rig.lfo->tempoSyncedR = true;
    rig.harness.synth.useHostBpm = true;
    rig.harness.synth.hostBpm = 180.0;
    rig.harness.render(1);
    EXPECT_FLOAT_EQ(rig.lfo->frequency_r.getValue(), 1.5f);
    EXPECT_FLOAT_EQ(rig.lfo->frequency_l.getValue(), 1.0f);
}

TEST(StereoLFOTest, RetriggerRestartsPerModeOnTheSoundingLane)
{
    struct Case
    {
        PolyphonyMode mode;
        float secondNoteStart; // saw-up value where the second, overlapping note begins
    };
    // Legato restarts only a note played alone; the second lane then resumes its own phase (0).
    for (const auto& c : {Case{Legato, -1.0f}, Case{Mono, -0.5f}})
    {
        LfoRig rig;
        rig.lfo->polyphonyMode = c.mode;
        setWave(*rig.lfo, StereoLFOWaveform::sawUp);
        rig.lfo->retrigger.setValue(1.0f);
        rig.lfo->start_phase_l.setValue(0.25f);
        rig.lfo->start_phase_r.setValue(0.5f);

        rig.harness.noteOn(60);
        rig.harness.render(10);
        EXPECT_NEAR(rig.probe->left(0), -0.5f, 1e-6);
        EXPECT_NEAR(rig.probe->right(0), 0.0f, 1e-6);
        for (int v = 0; v < numVoices; ++v)
            EXPECT_EQ(rig.probe->left(5, v), 0.0f) << "only lane 16 carries output";

        rig.harness.noteOn(64);
        rig.harness.render(1);
        EXPECT_EQ(rig.lfo->lastVoice, 1);
        EXPECT_NEAR(rig.probe->left(10), c.secondNoteStart, 1e-6) << "mode " << c.mode;

        // Releasing the second note hands the sound back to the first lane, which stood still.
        rig.harness.noteOff(64);
        rig.harness.render(1);
        EXPECT_EQ(rig.lfo->lastVoice, 0);
        EXPECT_NEAR(rig.probe->left(11), -0.5f + 2.0f * 0.1f, 1e-5) << "mode " << c.mode;
    }
}

// Lanes in one state are computed once for all: lanes a note restarted, or an input reaches, must
// still run on their own.
TEST(StereoLFOTest, LanesRestartedOrModulatedRunApart)
{
    LfoRig rig;
    setWave(*rig.lfo, StereoLFOWaveform::sawUp);
    rig.lfo->retrigger.setValue(1.0f);
    rig.lfo->start_phase_l.setValue(0.25f);
    rig.lfo->start_phase_r.setValue(0.5f);
    auto octaveUp = rig.harness.add(std::make_shared<LaneSource>());
    octaveUp->setLane(5, 12.0f, 12.0f); // Frequency on lane 5 only: 2 Hz
    rig.harness.connect(*octaveUp, *rig.lfo, 4);

    rig.harness.noteOn(60); // lane 0
    rig.harness.render(10);
    rig.harness.noteOn(64); // lane 1, ten samples later
    rig.harness.render(23);

    struct Lane
    {
        int lane;
        double startLeft, startRight; // phases at sample `from`
        size_t from;
        double rate; // cycles per sample
    };
    for (const auto& l : {Lane{0, 0.25, 0.5, 0, 0.01}, Lane{1, 0.25, 0.5, 10, 0.01}, Lane{2, 0.0, 0.0, 0, 0.01},
                          Lane{5, 0.0, 0.0, 0, 0.02}, Lane{15, 0.0, 0.0, 0, 0.01}})
        for (size_t n = l.from; n < 33; ++n)
        {
            const double t = static_cast<double>(n - l.from) * l.rate;
            EXPECT_NEAR(rig.probe->left(n, l.lane), 2.0 * (l.startLeft + t) - 1.0, 1e-5) << l.lane << " " << n;
            EXPECT_NEAR(rig.probe->right(n, l.lane), 2.0 * (l.startRight + t) - 1.0, 1e-5) << l.lane << " " << n;
        }
}

TEST(StereoLFOTest, HeldNotesAreTrackedOldestFirst)
{
    StereoLFO lfo;
    auto send = [&lfo](int type, int voice)
    {
        MidiEvent e;
        e.type = type;
        e.voiceIndex = voice;
        lfo.eventQueue.tryEnqueue(e);
        lfo.handleEvents(0.0);
    };
    send(noteOn, 3);
    send(noteOn, 7);
    send(noteOn, 9);
    send(noteOff, 9);
    EXPECT_EQ(lfo.lastVoice, 7);
    send(noteOff, 3);
    EXPECT_EQ(lfo.lastVoice, 7);
    send(noteOff, 5); // never held: nothing changes
    EXPECT_EQ(lfo.heldVoices.count, 1);
    send(noteOff, 7);
    EXPECT_EQ(lfo.heldVoices.count, 0);
    EXPECT_EQ(lfo.lastVoice, 7);
    send(noteOn, 40); // not a voice lane: ignored
    EXPECT_EQ(lfo.heldVoices.count, 0);
}

TEST(StereoLFOTest, BypassOutputsNothingAndFreezesThePhase)
{
    LfoRig rig;
    setWave(*rig.lfo, StereoLFOWaveform::sawUp);
    rig.harness.render(10);
    rig.lfo->bypass.setValue(1.0f);
    rig.harness.render(20);
    for (size_t n = 10; n < 30; ++n)
        ASSERT_EQ(rig.probe->left(n, 0), 0.0f);
    rig.lfo->bypass.setValue(0.0f);
    rig.harness.render(1);
    EXPECT_NEAR(rig.probe->left(30, 0), -1.0f + 2.0f * 0.1f, 1e-5);
}

/*
 * Measures what the Oscillator renders through a ModuleHarness probe, whose history keeps one
 * frame of all lanes per rendered sample. OscillatorRig wires one oscillator at full level to that
 * probe, and feed() attaches LaneSource generators to chosen inputs. Pitch is read back either
 * from interpolated rising zero crossings or, for saws, from the median sample-to-sample slope.
 * The tests cover pitch sources, glide, mono and legato lanes, hard sync, pulse width, noise,
 * panning and gain inputs, bypass, voice stealing, tempo-synced fixed frequency, state round
 * trips, and lanes resting at zero gain.
 */
#include "modules/Oscillator.h"
#include "engine/ModuleFactory.h"
#include "support/LaneSource.h"
#include "support/ModuleHarness.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
// A constant on the global lane, both channels, which every voice lane merges in.
std::function<void(int64_t, StereoLanes&)> onGlobalLane(float value)
{
    return [value](int64_t, StereoLanes& out) { out[globalLane][0] = out[globalLane][1] = value; };
}

// An oscillator at full level feeding a recording probe.
struct OscillatorRig
{
    ModuleHarness h;
    std::shared_ptr<Oscillator> osc;
    std::shared_ptr<ModuleHarness::Probe> probe;

    // Level is raised to 1 because level 0 renders exact silence, as the first test shows.
    explicit OscillatorRig(double rate = 44100.0) : h(rate)
    {
        osc = h.add(std::make_shared<Oscillator>());
        osc->level.setValue(1.0f);
        probe = h.probe(*osc);
    }

    // Each call adds its own LaneSource, so several inputs can be driven independently.
    void feed(int input, std::function<void(int64_t, StereoLanes&)> signal)
    {
        auto source = h.add(std::make_shared<LaneSource>());
        source->generator = std::move(signal);
        h.connect(*source, *osc, static_cast<size_t>(input));
    }

    // Copies one lane and channel over [from, to); at() throws if the range runs past what was
    // rendered.
    std::vector<float> samples(int lane, int channel, size_t from, size_t to) const
    {
        std::vector<float> x;
        for (size_t i = from; i < to; ++i)
            x.push_back(probe->history.at(i).lanes[lane][channel]);
        return x;
    }

    // Peak absolute value over the range; 0 means the lane never left silence.
    float peak(int lane, int channel, size_t from, size_t to) const
    {
        float m = 0.0f;
        for (float v : samples(lane, channel, from, to))
            m = std::max(m, std::abs(v));
        return m;
    }
};

// Frequency from the rising zero crossings, interpolated between samples.
double crossingFrequency(const std::vector<float>& x, double rate)
{
    // Each crossing's fractional position comes from linear interpolation: with x[i-1] = -0.2 and
    // x[i] = 0.6, t = i - 1 + 0.25. Crossings counted as count span count - 1 periods, so the
    // frequency is (count - 1) · rate over the samples between the first and last; fewer than two
    // crossings give 0.
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    }
    return count > 1 ? (count - 1) * rate / (last - first) : 0.0;
}

double noteOf(double hz)
{
    // MIDI note number with 69 at 440 Hz; hzOf inverts it, and cents measures the distance (880
    // against 440 gives 1200).
    return 69.0 + 12.0 * std::log2(hz / 440.0);
}

double hzOf(double note)
{
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}

double cents(double hz, double reference)
{
    return 1200.0 * std::log2(hz / reference);
}

// Pitch of a saw around sample i, from its slope (2 · phase step per sample); the median skips
// the samples at the wrap.
double sawNoteAt(const OscillatorRig& rig, int lane, size_t i, double rate = 44100.0)
{
    // Takes 21 samples centred on i, so i must be at least 10. A saw from -1 to 1 rises 2 · f /
    // rate per sample: 440 Hz at 44100 gives about 0.01995, and d / 2 · rate turns that back into
    // 440. A wrap adds one large negative difference per period, which the median of 20 passes
    // over.
    auto y = rig.samples(lane, 0, i - 10, i + 11);
    std::vector<float> d;
    for (size_t k = 1; k < y.size(); ++k)
        d.push_back(y[k] - y[k - 1]);
    std::nth_element(d.begin(), d.begin() + static_cast<long>(d.size() / 2), d.end());
    return noteOf(d[d.size() / 2] / 2.0 * rate);
}
} // namespace

TEST(OscillatorSound, DefaultLevelIsSilentAndFullLevelGivesUnitSine)
{
    OscillatorRig rig;
    rig.osc->level.setValue(0.0f);
    // Level 0 must give exact zeros, not just quiet output.
    rig.h.noteOn(69);
    rig.h.render(4410);
    EXPECT_EQ(rig.peak(0, 0, 0, 4410), 0.0f);

    rig.osc->level.setValue(1.0f);
    rig.h.render(4410);
    // At level 1 the sine peaks at 1 on both channels.
    EXPECT_NEAR(rig.peak(0, 0, 4410, 8820), 1.0f, 1e-3f);
    EXPECT_NEAR(rig.peak(0, 1, 4410, 8820), 1.0f, 1e-3f);
    // Only the note's voice lane sounds.
    for (int lane = 1; lane < numLanes; ++lane)
        EXPECT_EQ(rig.peak(lane, 0, 0, 8820), 0.0f) << lane;
}

TEST(OscillatorSound, PitchFollowsNoteAndOffsetsWithinACent)
{
    struct Case
    {
        OscillatorWaveform wave;
        int note;
        float octave, semitone, detune;
        double expectedNote;
    };
    // Detune is in cents, so 50 gives 69.5. The last case stacks every offset: 127 minus five
    // octaves, minus 11 semitones, minus 50 cents, is 55.5.
    const Case cases[] = {
        {OscillatorWaveform::Sine, 69, 0, 0, 0, 69.0},      {OscillatorWaveform::Triangle, 69, 0, 0, 0, 69.0},
        {OscillatorWaveform::Square, 69, 0, 0, 0, 69.0},    {OscillatorWaveform::Saw, 69, 0, 0, 0, 69.0},
        {OscillatorWaveform::Sine, 60, 0, 0, 0, 60.0},      {OscillatorWaveform::Sine, 81, -1, 0, 0, 69.0},
        {OscillatorWaveform::Sine, 69, 0, 7, 0, 76.0},      {OscillatorWaveform::Sine, 69, 0, 0, 50, 69.5},
        {OscillatorWaveform::Saw, 127, -5, -11, -50, 55.5},
    };
    for (const auto& c : cases)
    {
        OscillatorRig rig;
        rig.osc->waveType.setValue(static_cast<float>(c.wave));
        rig.osc->octave.setValue(c.octave);
        rig.osc->semitone.setValue(c.semitone);
        rig.osc->detune.setValue(c.detune);
        rig.h.noteOn(c.note);
        rig.h.render(44100);
        // The first 4410 samples are skipped before measuring.
        const double f = crossingFrequency(rig.samples(0, 0, 4410, 44100), 44100.0);
        EXPECT_NEAR(cents(f, hzOf(c.expectedNote)), 0.0, 1.0)
            << "wave " << static_cast<int>(c.wave) << " note " << c.note;
    }
}

TEST(OscillatorSound, FrequencyInputPitchBendAndFixedFrequency)
{
    struct Case
    {
        float fm; // semitones on the Frequency input's global lane
        int bend; // 14-bit pitch wheel, 8192 centre
        bool fixed;
        double expectedHz;
    };
    // fm is in semitones: +12 turns 440 into 880, and -7 gives note 62. A full bend up (16383) or
    // down (0) moves two semitones, to 71 or 67. In the fixed cases octave, semitone and detune
    // are set to non-zero values to show they are ignored; the result is 1000 Hz, and a +12 input
    // still doubles it to 2000.
    const Case cases[] = {
        {12.0f, 8192, false, 880.0},      {-7.0f, 8192, false, hzOf(62.0)},
        {0.0f, 16383, false, hzOf(71.0)},                             // the default route bends by 2 semitones
        {0.0f, 0, false, hzOf(67.0)},     {0.0f, 8192, true, 1000.0}, // fixed ignores note, octave, semitone, detune
        {12.0f, 8192, true, 2000.0},                                  // but not the Frequency input
    };
    for (const auto& c : cases)
    {
        OscillatorRig rig;
        if (c.fm != 0.0f)
            rig.feed(Oscillator::frequencyInput, onGlobalLane(c.fm));
        if (c.fixed)
        {
            rig.osc->fixedFrequency.setValue(1.0f);
            rig.osc->fixedFrequencyValue.setValue(1000.0f);
            rig.osc->octave.setValue(2.0f);
            rig.osc->semitone.setValue(5.0f);
            rig.osc->detune.setValue(30.0f);
        }
        // The bend is sent before the note, so the note starts already bent.
        rig.h.pitchBend(c.bend);
        rig.h.noteOn(69);
        rig.h.render(44100);
        const double f = crossingFrequency(rig.samples(0, 0, 8820, 44100), 44100.0);
        EXPECT_NEAR(cents(f, c.expectedHz), 0.0, 1.0) << "fm " << c.fm << " bend " << c.bend << " fixed " << c.fixed;
    }
}

TEST(OscillatorGlide, SecondNoteGlidesLinearlyOverThePortamentoTime)
{
    OscillatorRig rig;
    rig.osc->waveType.setValue(static_cast<float>(OscillatorWaveform::Saw));
    rig.osc->portamentoTime.setValue(0.1f);
    ASSERT_EQ(rig.osc->getGlideLength(), 4411); // ceil(0.1f · 44100), 0.1f being slightly above 0.1

    rig.h.noteOn(57);
    rig.h.render(8820);
    rig.h.noteOn(69);
    rig.h.render(8820);

    // The first note after a reset does not glide.
    EXPECT_NEAR(sawNoteAt(rig, 0, 200), 57.0, 0.05);
    // Lane 0 stays at 57 after the second note starts, because that note plays on its own lane.
    EXPECT_NEAR(sawNoteAt(rig, 0, 16000), 57.0, 0.05);
    // The second note's lane runs from 57 to 69 in 4410 samples, linearly in pitch.
    const size_t start = 8820;
    EXPECT_NEAR(sawNoteAt(rig, 1, start + 1102), 60.0, 0.1);
    EXPECT_NEAR(sawNoteAt(rig, 1, start + 2205), 63.0, 0.1);
    EXPECT_NEAR(sawNoteAt(rig, 1, start + 4000), 57.0 + 12.0 * 4000.0 / 4410.0, 0.1);
    EXPECT_NEAR(sawNoteAt(rig, 1, start + 4500), 69.0, 0.02);
}

TEST(OscillatorGlide, ThirdNoteContinuesARunningGlideTowardsItsOwnPitch)
{
    OscillatorRig rig;
    rig.osc->waveType.setValue(static_cast<float>(OscillatorWaveform::Saw));
    rig.osc->portamentoTime.setValue(0.1f);
    rig.h.noteOn(57);
    rig.h.render(8820);
    rig.h.noteOn(69);
    rig.h.render(2205);
    rig.h.noteOn(81);
    rig.h.render(4410);
    // Half-way through the 57 -> 69 glide: lane 2 starts at the same progress, towards 81.
    EXPECT_NEAR(sawNoteAt(rig, 2, 8820 + 2205 + 11), 57.0 + 24.0 * (2205.0 + 11.0) / 4410.0, 0.15);
    EXPECT_NEAR(sawNoteAt(rig, 2, 8820 + 4410 + 50), 81.0, 0.02);
}

TEST(OscillatorGlide, LegatoTypeGlidesOnlyBetweenOverlappingNotes)
{
    OscillatorRig rig;
    rig.osc->waveType.setValue(static_cast<float>(OscillatorWaveform::Saw));
    rig.osc->portamentoTime.setValue(0.1f);
    rig.osc->portamentoType.setValue(1.0f);

    rig.h.noteOn(57);
    rig.h.render(4410);
    rig.h.noteOff(57);
    rig.h.noteOn(69); // detached: no glide
    rig.h.render(4410);
    rig.h.noteOn(81); // overlapping: glides from 69
    rig.h.render(4410);

    // The released slot 0 is taken again by 69; 81 gets slot 1.
    EXPECT_NEAR(sawNoteAt(rig, 0, 4410 + 100), 69.0, 0.05);
    // Sampled half-way through its 4410-sample glide, 69 + 12 · 0.5 = 75.
    EXPECT_NEAR(sawNoteAt(rig, 1, 8820 + 2205), 75.0, 0.1);
}

TEST(OscillatorGlide, GlideLengthFollowsTheSampleRateAfterReset)
{
    OscillatorRig rig;
    rig.osc->portamentoTime.setValue(0.5f);
    // 0.5 s at 44100 is 22050 samples; after the rate moves to 48000 and reset() runs, it reads
    // 24000.
    EXPECT_EQ(rig.osc->getGlideLength(), 22050);
    rig.h.synth.setRate(48000.0, 64);
    rig.osc->reset();
    EXPECT_EQ(rig.osc->getGlideLength(), 24000);
}

TEST(OscillatorMonophony, ReleasingTheSoundingNoteGlidesBackAndContinuesTheWave)
{
    for (const auto mode : {Legato, Mono})
    {
        OscillatorRig rig;
        rig.osc->polyphonyMode.store(mode);
        rig.osc->waveType.setValue(static_cast<float>(OscillatorWaveform::Saw));
        rig.osc->portamentoTime.setValue(0.05f);
        rig.h.noteOn(57);
        rig.h.render(4000);
        rig.h.noteOn(69);
        rig.h.render(4820);
        rig.h.noteOff(69);
        rig.h.render(4410);

        // Only the global lane carries sound.
        for (int lane = 0; lane < numVoices; ++lane)
            ASSERT_EQ(rig.peak(lane, 0, 0, 13230), 0.0f) << lane;
        // Before the release at 8820 the pitch is 69. The 0.05 s glide back lasts 2205 samples, so
        // 1102 samples in it sits half-way at 63, and by 3000 samples in it is back at 57.
        EXPECT_NEAR(sawNoteAt(rig, globalLane, 8820 - 100), 69.0, 0.05);
        EXPECT_NEAR(sawNoteAt(rig, globalLane, 8820 + 1102), 63.0, 0.1);
        EXPECT_NEAR(sawNoteAt(rig, globalLane, 8820 + 3000), 57.0, 0.05);

        // The wave runs on across both lane switches: the step into the new lane is the saw's
        // slope at the pitch sounding before it.
        const auto y = rig.samples(globalLane, 0, 0, 13230);
        // The expected step is the saw's slope 2 · f / rate; at note 57 (220 Hz) that is about
        // 0.00998 per sample.
        EXPECT_NEAR(y[4000] - y[3999], 2.0 * hzOf(57.0) / 44100.0, 1e-4) << mode;
        EXPECT_NEAR(y[8820] - y[8819], 2.0 * 440.0 / 44100.0, 1e-4) << mode;
    }
}

TEST(OscillatorMonophony, RetriggerRestartsInMonoButNotOnLegatoOverlap)
{
    struct Case
    {
        PolyphonyMode mode;
        bool restartsOnSecondNote;
    };
    for (const auto c : {Case{Poly, true}, Case{Legato, false}, Case{Mono, true}})
    {
        OscillatorRig rig;
        rig.osc->polyphonyMode.store(c.mode);
        rig.osc->retrigger.setValue(1.0f);
        // Start phase 0.25 places the sine at its peak, so a voice that restarts begins at exactly
        // 1.
        rig.osc->startPhase.setValue(0.25f);
        rig.h.noteOn(60);
        rig.h.render(1000);
        rig.h.noteOn(67);
        rig.h.render(10);
        // In Poly each note has its own lane. In Legato and Mono both notes share the global lane,
        // where the overlapping second note in Legato keeps the running phase and so reads below
        // 0.99.
        const int firstLane = c.mode == Poly ? 0 : globalLane;
        const int secondLane = c.mode == Poly ? 1 : globalLane;
        EXPECT_NEAR(rig.probe->left(0, firstLane), 1.0f, 1e-6f) << c.mode;
        if (c.restartsOnSecondNote)
            EXPECT_NEAR(rig.probe->left(1000, secondLane), 1.0f, 1e-6f) << c.mode;
        else
            EXPECT_LT(rig.probe->left(1000, secondLane), 0.99f) << c.mode;
    }
}

TEST(OscillatorSync, RisingEdgePullsThePhaseToZeroOver64Samples)
{
    OscillatorRig rig;
    rig.osc->waveType.setValue(static_cast<float>(OscillatorWaveform::Saw));
    const int64_t edge = 1200;
    // The sync input sits at -1 and steps to 1 at sample 1200, on the global lane.
    rig.feed(Oscillator::syncInput, [edge](int64_t n, StereoLanes& out)
             { out[globalLane][0] = out[globalLane][1] = n < edge ? -1.0f : 1.0f; });
    rig.h.noteOn(33); // 55 Hz: the wrap is far from the edge
    rig.h.render(2000);

    const auto y = rig.samples(0, 0, 0, 2000);
    const double dt = 55.0 / 44100.0;
    // A saw from -1 to 1 maps sample y to phase (y + 1) / 2; the two asserts keep the edge well
    // away from a wrap.
    const double p = (y[edge] + 1.0) / 2.0; // phase at the edge
    ASSERT_GT(p, 0.3);
    ASSERT_LT(p, 0.9);
    // The phase falls in 64 equal steps, from p at j = 1 to p / 64 at j = 64, instead of jumping
    // to zero. After that it advances by dt per sample from p / 64, reaching p / 64 + 36 · dt at j
    // = 100.
    for (int j : {1, 2, 32, 63, 64})
        EXPECT_NEAR(y[static_cast<size_t>(edge + j)], 2.0 * p * (65 - j) / 64.0 - 1.0, 1e-4) << j;
    EXPECT_NEAR(y[edge + 65], 2.0 * (p / 64.0 + dt) - 1.0, 1e-4);
    EXPECT_NEAR(y[edge + 100], 2.0 * (p / 64.0 + 36.0 * dt) - 1.0, 1e-4);
}

TEST(OscillatorSync, SignalThatNeverFallsBelowZeroDoesNotSync)
{
    OscillatorRig reference;
    reference.h.noteOn(45);
    reference.h.render(3000);

    // Inputs that stay at 0, or step between 0 and 0.5, must give samples identical to the
    // reference rig, which has no sync input at all.
    for (float level : {0.0f, 0.5f})
    {
        OscillatorRig rig;
        rig.feed(Oscillator::syncInput,
                 [level](int64_t n, StereoLanes& out)
                 {
                     // Steps between 0 and the level, never negative.
                     out[globalLane][0] = out[globalLane][1] = (n / 100) % 2 == 0 ? 0.0f : level;
                 });
        rig.h.noteOn(45);
        rig.h.render(3000);
        EXPECT_EQ(rig.samples(0, 0, 0, 3000), reference.samples(0, 0, 0, 3000)) << level;
    }
}

TEST(OscillatorShape, PulseWidthShapesAndClampsPulseAndTriangle)
{
    // Renders one second of a 110 Hz wave with the given width and optional Pulse Width input, and
    // returns what follows the first 4410 samples.
    const auto render = [](OscillatorWaveform wave, float width, float widthInput)
    {
        OscillatorRig rig;
        rig.osc->waveType.setValue(static_cast<float>(wave));
        rig.osc->pulseWidth.setValue(width);
        if (widthInput != 0.0f)
            rig.feed(Oscillator::pulseWidthInput, onGlobalLane(widthInput));
        rig.h.noteOn(45); // 110 Hz
        rig.h.render(44100);
        return rig.samples(0, 0, 4410, 44100);
    };

    // The pulse keeps no DC and is high for its width.
    const auto narrow = render(OscillatorWaveform::Square, 0.2f, 0.0f);
    double sum = 0.0;
    int high = 0;
    for (float v : narrow)
    {
        sum += v;
        high += v > 0.0f ? 1 : 0;
    }
    // A mean near 0 at width 0.2 shows the pulse is shifted to cancel DC, and the 20% of samples
    // above zero match the width.
    EXPECT_NEAR(sum / narrow.size(), 0.0, 0.01);
    EXPECT_NEAR(static_cast<double>(high) / narrow.size(), 0.2, 0.01);

    // The input cannot push the width past its limits.
    EXPECT_EQ(render(OscillatorWaveform::Square, 0.5f, 2.0f), render(OscillatorWaveform::Square, 0.95f, 0.0f));
    EXPECT_EQ(render(OscillatorWaveform::Square, 0.5f, -2.0f), render(OscillatorWaveform::Square, 0.05f, 0.0f));
    EXPECT_EQ(render(OscillatorWaveform::Triangle, 0.5f, 2.0f), render(OscillatorWaveform::Triangle, 0.95f, 0.0f));

    // The triangle at width 0.5 swings symmetrically by about 1.
    const auto tri = render(OscillatorWaveform::Triangle, 0.5f, 0.0f);
    // Extremes are taken only from sample 20000 of the returned range onwards.
    const float hi = *std::max_element(tri.begin() + 20000, tri.end());
    const float lo = *std::min_element(tri.begin() + 20000, tri.end());
    EXPECT_NEAR(hi, -lo, 0.01f);
    EXPECT_NEAR(hi, 1.0f, 0.05f);
}

TEST(OscillatorShape, NoiseIsBoundedAndIndependentPerChannelAndLane)
{
    OscillatorRig rig;
    rig.osc->waveType.setValue(static_cast<float>(OscillatorWaveform::Noise));
    rig.h.noteOn(60);
    rig.h.noteOn(64);
    rig.h.render(20000);
    const auto l0 = rig.samples(0, 0, 0, 20000);
    const auto r0 = rig.samples(0, 1, 0, 20000);
    const auto l1 = rig.samples(1, 0, 0, 20000);
    double sum = 0.0;
    for (float v : l0)
    {
        ASSERT_LE(std::abs(v), 1.0f);
        sum += v;
    }
    // Mean near 0 over 20000 samples. Lane 0's left and right channels, and lane 0 against lane 1,
    // must differ, so each draws its own values.
    EXPECT_NEAR(sum / l0.size(), 0.0, 0.03);
    EXPECT_NE(l0, r0);
    EXPECT_NE(l0, l1);
}

TEST(OscillatorOutput, EqualPowerPanAndInputs)
{
    struct Case
    {
        float stereo, pan, panInput;
        float expectedLeft, expectedRight;
    };
    // Pan runs from -90 to 90 degrees; at 0 each channel gets cos 45° ≈ 0.70711, the equal-power
    // centre. The Pan input adds to the position normalised by 90, so 1.0 from centre lands hard
    // right, and 45° plus 5 is clamped there as well.
    const Case cases[] = {
        {1, -90, 0, 1.0f, 0.0f},   {1, 0, 0, 0.70711f, 0.70711f},
        {1, 90, 0, 0.0f, 1.0f},    {1, 0, 1.0f, 0.0f, 1.0f}, // the Pan input adds to the normalised position
        {1, 45, 5.0f, 0.0f, 1.0f},                           // and is clamped
        {0, -90, 0, 1.0f, 1.0f},                             // stereo mode off: both channels at full level
    };
    for (const auto& c : cases)
    {
        OscillatorRig rig;
        rig.osc->stereoMode.setValue(c.stereo);
        rig.osc->panValue.setValue(c.pan);
        if (c.panInput != 0.0f)
            rig.feed(Oscillator::panInput, onGlobalLane(c.panInput));
        rig.h.noteOn(69);
        rig.h.render(4410);
        EXPECT_NEAR(rig.peak(0, 0, 0, 4410), c.expectedLeft, 1e-3f) << c.pan << " " << c.panInput;
        EXPECT_NEAR(rig.peak(0, 1, 0, 4410), c.expectedRight, 1e-3f) << c.pan << " " << c.panInput;
    }
}

TEST(OscillatorOutput, AmplitudeAndLevelInputsAreClamped)
{
    struct Case
    {
        float amplitudeInput, levelInput, level, expectedPeak;
    };
    // Read from the cases: amplitude inputs of -1 and -5 give silence, while 19 and 100 both peak
    // at 20. Level input 0.5 with level 0.25 peaks at 0.75, and level inputs of 100 and -100 both
    // peak at 20.
    const Case cases[] = {
        {-1.0f, 0.0f, 1.0f, 0.0f},   {-5.0f, 0.0f, 1.0f, 0.0f},    {1.0f, 0.0f, 0.5f, 1.0f},
        {19.0f, 0.0f, 1.0f, 20.0f},  {100.0f, 0.0f, 1.0f, 20.0f},  {0.0f, 0.5f, 0.25f, 0.75f},
        {0.0f, 100.0f, 1.0f, 20.0f}, {0.0f, -100.0f, 1.0f, 20.0f},
    };
    for (const auto& c : cases)
    {
        OscillatorRig rig;
        rig.osc->level.setValue(c.level);
        rig.feed(Oscillator::amplitudeInput, onGlobalLane(c.amplitudeInput));
        rig.feed(Oscillator::levelInput, onGlobalLane(c.levelInput));
        rig.h.noteOn(69);
        rig.h.render(4410);
        // The tolerance scales with the peak, so the cases peaking at 20 allow 0.04.
        EXPECT_NEAR(rig.peak(0, 0, 0, 4410), c.expectedPeak, 2e-3f * std::max(1.0f, c.expectedPeak))
            << c.amplitudeInput << " " << c.levelInput;
    }
}

TEST(OscillatorOutput, BypassFreezesTheWaveAndResumesWhereItStood)
{
    OscillatorRig rig;
    rig.osc->waveType.setValue(static_cast<float>(OscillatorWaveform::Saw));
    rig.h.noteOn(33);
    rig.h.render(500);
    rig.osc->bypass.setValue(1.0f);
    rig.h.render(300);
    rig.osc->bypass.setValue(0.0f);
    rig.h.render(10);
    // Samples 500 to 799 are zero. The step from 499 to 800 equals one saw step at 55 Hz, so the
    // phase stood still during bypass and advanced by one sample on resuming.
    EXPECT_EQ(rig.peak(0, 0, 500, 800), 0.0f);
    const float step = 2.0f * 55.0f / 44100.0f;
    EXPECT_NEAR(rig.probe->left(800, 0) - rig.probe->left(499, 0), step, 1e-5f);
}

TEST(OscillatorStealing, SeventeenthNoteRetunesTheOldestLane)
{
    OscillatorRig rig;
    // Fills all numVoices lanes with notes 40 upwards, 64 samples apart. The extra note 81 must
    // take lane 0, the oldest, while lane 1 keeps note 41.
    for (int n = 0; n < numVoices; ++n)
    {
        rig.h.noteOn(40 + n);
        rig.h.render(64);
    }
    rig.h.noteOn(81);
    rig.h.render(44100);
    // Measuring starts past the 16 · 64 samples of note starts plus 2205 more.
    const size_t from = 16 * 64 + 2205;
    EXPECT_NEAR(cents(crossingFrequency(rig.samples(0, 0, from, from + 22050), 44100.0), 880.0), 0.0, 1.0);
    EXPECT_NEAR(cents(crossingFrequency(rig.samples(1, 0, from, from + 22050), 44100.0), hzOf(41)), 0.0, 1.0);
}

TEST(OscillatorTempo, SyncedFixedFrequencyFollowsValidTempoChanges)
{
    struct Case
    {
        bool synced;
        float startValue;
        double newBpm;
        float expected;
    };
    // From 120 BPM, a synced 440 Hz halves to 220 at 60 BPM. 15000 at 240 BPM would double to
    // 30000 and is held at 20000. A tempo of 0 or infinity leaves the value unchanged.
    const Case cases[] = {
        {true, 440.0f, 60.0, 220.0f},
        {false, 440.0f, 60.0, 440.0f},
        {true, 15000.0f, 240.0, 20000.0f}, // clamped to the range
        {true, 440.0f, 0.0, 440.0f},       // a broken tempo changes nothing
        {true, 440.0f, std::numeric_limits<double>::infinity(), 440.0f},
    };
    for (const auto& c : cases)
    {
        OscillatorRig rig;
        // The tempo is set to 120 before reset() and the first render, so each change is measured
        // from 120.
        rig.h.synth.bpm = 120.0;
        rig.osc->reset();
        rig.osc->fixedFreqTempoSynced = c.synced;
        rig.osc->fixedFrequencyValue.setValue(c.startValue);
        rig.h.render(1);
        rig.h.synth.bpm = c.newBpm;
        rig.h.render(1);
        EXPECT_FLOAT_EQ(rig.osc->fixedFrequencyValue.getValue(), c.expected) << c.newBpm;
    }

    // After a broken reading the next valid tempo is measured against the last valid one.
    OscillatorRig rig;
    // This rig keeps the harness's default tempo and fixed value and expects 220 after the 0 and
    // 60 BPM readings, so the skipped 0 leaves the reference at the earlier tempo.
    rig.osc->fixedFreqTempoSynced = true;
    rig.h.render(1);
    rig.h.synth.bpm = 0.0;
    rig.h.render(1);
    rig.h.synth.bpm = 60.0;
    rig.h.render(1);
    EXPECT_FLOAT_EQ(rig.osc->fixedFrequencyValue.getValue(), 220.0f);
}

TEST(OscillatorState, SavesEveryKeyAndRoundTrips)
{
    Synth synth;
    auto made = createSynthComponent(&synth, "Oscillator");
    ASSERT_NE(dynamic_cast<Oscillator*>(made.get()), nullptr);

    Oscillator a;
    a.level.setValue(0.7f);
    a.waveType.setValue(3.0f);
    a.octave.setValue(-2.0f);
    a.semitone.setValue(5.0f);
    a.detune.setValue(-12.5f);
    a.pulseWidth.setValue(0.3f);
    a.retrigger.setValue(1.0f);
    a.startPhase.setValue(0.25f);
    a.portamentoTime.setValue(0.4f);
    a.portamentoType.setValue(1.0f);
    a.fixedFrequency.setValue(1.0f);
    a.fixedFrequencyValue.setValue(1234.5f);
    a.stereoMode.setValue(1.0f);
    a.panValue.setValue(-30.0f);
    a.fixedFreqTempoSynced = true;
    a.polyphonyMode = Mono;

    const auto tree = a.toValueTree();
    EXPECT_EQ(tree.getType().toString(), "juce::Component");
    EXPECT_EQ(tree["type"].toString(), "Oscillator");
    const char* keys[] = {"level",          "waveType",       "octave",
                          "semitone",       "detune",         "pulseWidth",
                          "retrigger",      "startPhase",     "portamentoTime",
                          "portamentoType", "fixedFrequency", "fixedFrequencyValue",
                          "panValue",       "stereoMode",     "fixedFreqTempoSynced"};
    // Finds the property after type; the module's 15 keys must follow it in exactly this order,
    // with nothing after them.
    int firstOwn = 0;
    while (firstOwn < tree.getNumProperties() && tree.getPropertyName(firstOwn).toString() != "type")
        ++firstOwn;
    ++firstOwn;
    ASSERT_EQ(tree.getNumProperties(), firstOwn + 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(tree.getPropertyName(firstOwn + i).toString(), keys[i]);
    // The tempo flag is stored as a bool, not a number.
    EXPECT_TRUE(tree["fixedFreqTempoSynced"].isBool());

    Oscillator b;
    b.fromValueTree(tree);
    EXPECT_TRUE(b.toValueTree().isEquivalentTo(tree));
    // Pan -30 degrees normalises to -30 / 90.
    EXPECT_FLOAT_EQ(b.getPanNormalised(), -30.0f / 90.0f);
    // The default route runs from source 0 to destination 2 with scale 2, matching the
    // two-semitone bend checked earlier.
    const auto routes = b.toValueTree().getChildWithName("midiConnections");
    ASSERT_EQ(routes.getNumChildren(), 1);
    EXPECT_EQ(static_cast<int>(routes.getChild(0)["source"]), 0);
    EXPECT_EQ(static_cast<int>(routes.getChild(0)["destination"]), 2);
    EXPECT_DOUBLE_EQ(static_cast<double>(routes.getChild(0)["scale"]), 2.0);

    // A tree without the module's keys restores every default and clears the tempo flag.
    b.fromValueTree(juce::ValueTree("juce::Component"));
    Oscillator fresh;
    auto expected = fresh.toValueTree();
    // polyphonyMode stays Mono after the empty tree, so the expected tree differs from a fresh
    // oscillator's only in that key.
    expected.setProperty("polyphonyMode", Mono, nullptr);
    EXPECT_TRUE(b.toValueTree().isEquivalentTo(expected));
    EXPECT_FALSE(b.fixedFreqTempoSynced.load());
}

namespace
{
// Feeds 0.5 into voice lane 1 alone, and -0 (which leaves every value as it is) into lane 0 when
// asked: the other lanes of the input stay unreached.
class LaneOneSource : public SynthComponent
{
  public:
    bool touchLaneZero = false;

    juce::ValueTree toValueTree() override { return SynthComponent::toValueTree(); }
    void fromValueTree(const juce::ValueTree& t) override { SynthComponent::fromValueTree(t); }
    void handleEvents(double) override
    {
        // Drains queued events so they do not pile up; their content is ignored.
        while (eventQueue.tryDequeue(currentEvent))
        {
        }
    }
    void processSample(double) override
    {
        addLaneToConnections(1, 0.5f, 0.5f);
        if (touchLaneZero)
            addLaneToConnections(0, -0.0f, -0.0f);
    }
};
} // namespace

// A lane whose gain is exactly 0 is not rendered, but its phase, glide, sync ramp and its share of
// the noise draws move on: once the level rises it sounds exactly as a lane kept computing (its
// Level input reached by -0), and the lane sounding beside it never hears the difference.
TEST(OscillatorRest, SilentLaneSoundsAsIfComputedOnceTheLevelRises)
{
    struct Case
    {
        OscillatorWaveform wave;
        PolyphonyMode mode;
        bool sync;
    };
    const Case cases[] = {
        {OscillatorWaveform::Sine, Poly, true},     {OscillatorWaveform::Square, Poly, false},
        {OscillatorWaveform::Saw, Poly, true},      {OscillatorWaveform::Noise, Poly, false},
        {OscillatorWaveform::Saw, Mono, true},      {OscillatorWaveform::Noise, Legato, false},
        {OscillatorWaveform::Triangle, Poly, true},
    };
    for (const auto& c : cases)
    {
        // Renders the same scene twice. Level is 0, with 0.5 on lane 1's Level input; note 45
        // plays, then 57 glides from it, and at sample 2337 the level rises to 0.75. keptAwake
        // adds -0 to lane 0, so that lane is computed in one run and rested in the other.
        const auto render = [&c](bool keptAwake)
        {
            OscillatorRig rig;
            rig.osc->level.setValue(0.0f);
            rig.osc->waveType.setValue(static_cast<float>(c.wave));
            rig.osc->polyphonyMode.store(c.mode);
            rig.osc->portamentoTime.setValue(0.02f);
            rig.osc->stereoMode.setValue(1.0f);
            rig.osc->panValue.setValue(30.0f);
            auto level = rig.h.add(std::make_shared<LaneOneSource>());
            level->touchLaneZero = keptAwake;
            rig.h.connect(*level, *rig.osc, Oscillator::levelInput);
            if (c.sync)
                rig.feed(Oscillator::syncInput, [](int64_t n, StereoLanes& out)
                         { out[globalLane][0] = out[globalLane][1] = n % 700 < 350 ? -1.0f : 1.0f; });
            rig.h.noteOn(45);
            rig.h.render(1000);
            rig.h.noteOn(57); // lane 1, gliding from 45
            rig.h.render(1337);
            rig.osc->level.setValue(0.75f);
            rig.h.render(2000);
            return rig.probe->history;
        };
        const auto free = render(false);
        const auto awake = render(true);
        SCOPED_TRACE(std::to_string(static_cast<int>(c.wave)) + " mode " + std::to_string(c.mode));
        // Every sample of every lane and channel must match bit for bit.
        ASSERT_EQ(free.size(), awake.size());
        for (size_t i = 0; i < free.size(); ++i)
            for (int v = 0; v < numLanes; ++v)
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ(free[i].lanes[v][ch], awake[i].lanes[v][ch])
                        << "sample " << i << " lane " << v << " channel " << ch;
        const auto peak = [&free](int lane, size_t from, size_t to)
        {
            float m = 0.0f;
            for (size_t i = from; i < to; ++i)
                m = std::max(m, std::abs(free[i].lanes[lane][0]));
            return m;
        };
        // In Poly, lane 0 must be silent before sample 2337, which shows it really rested.
        // Afterwards the lane that played note 45 (the global lane in the other modes) must sound
        // above 0.1.
        if (c.mode == Poly)
        {
            EXPECT_EQ(peak(0, 0, 2337), 0.0f);
        }
        EXPECT_GT(peak(c.mode == Poly ? 0 : globalLane, 2337, 4337), 0.1f);
    }
}

// The coefficient filters leave out the lanes nothing reaches once their states are exactly zero,
// and rest whole once every lane has settled: neither may change what they sound. Each case
// renders voices through a filter twice, free to rest and kept awake by a source adding -0
// (which changes no sum) to every lane of its input, and the two renders must agree exactly,
// lane by lane, through long ringing tails, notes that wake resting lanes mid-block and
// modulation that keeps the settings moving.
#include "SignalSource.h"
#include "modules/Amplifier.h"
#include "modules/BiquadFilter.h"
#include "modules/Envelope.h"
#include "modules/Oscillator.h"
#include "modules/StateVariableFilter.h"
#include "modules/StereoLFO.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
struct Case
{
    float mode, cutoff, q, gain, order;
    PolyphonyMode polyphony;
    bool modulated;
};

struct Render
{
    std::vector<ModuleHarness::Probe::Frame> frames;
    bool restingAtEnd = false;
};

template <class Filter> Render renderVoices(const Case& c, bool keptAwake)
{
    ModuleHarness harness(44100.0, 100);
    auto osc = harness.add(std::make_shared<Oscillator>());
    auto env = harness.add(std::make_shared<Envelope>());
    auto amp = harness.add(std::make_shared<Amplifier>());
    auto filter = harness.add(std::make_shared<Filter>());
    osc->level.setValue(0.5f);
    osc->waveType.setValue(3.0f);
    env->attack.setValue(0.002f);
    env->release.setValue(0.01f);
    filter->mode.setValue(c.mode);
    filter->cutoff.setValue(c.cutoff);
    filter->q.setValue(c.q);
    filter->gain.setValue(c.gain);
    filter->order.setValue(c.order);
    filter->polyphonyMode.store(c.polyphony);
    harness.connect(*osc, *amp, 0);
    harness.connect(*env, *amp, 1);
    harness.connect(*amp, *filter, 0);
    if (c.modulated)
    {
        auto lfo = harness.add(std::make_shared<StereoLFO>());
        lfo->frequency_l.setValue(3.0f);
        lfo->frequency_r.setValue(7.0f);
        harness.connect(*lfo, *filter, 1, 0.8f);
        harness.connect(*lfo, *filter, 3, 0.3f);
    }
    if (keptAwake)
    {
        auto keeper = harness.add(std::make_shared<SignalSource>());
        keeper->constant(-0.0f);
        harness.connect(*keeper, *filter, 0);
    }
    auto probe = harness.probe(*filter);

    harness.render(300);
    harness.noteOn(57);
    harness.render(1000);
    harness.noteOn(60);
    harness.noteOff(57);
    harness.render(700);
    harness.noteOff(60);
    // Long enough for every tail to settle to exactly zero.
    harness.render(60000);
    harness.noteOn(64);
    harness.render(517);
    harness.noteOn(67);
    harness.render(300);
    harness.noteOff(64);
    harness.noteOff(67);
    harness.render(60000);

    Render r;
    r.frames = probe->history;
    r.restingAtEnd = filter->isAtRest();
    return r;
}

template <class Filter> void expectRestingSoundsAsComputed(const Case& c, bool settlesToZero)
{
    const auto free = renderVoices<Filter>(c, false);
    const auto awake = renderVoices<Filter>(c, true);
    ASSERT_EQ(free.frames.size(), awake.frames.size());
    float loudest = 0.0f;
    for (size_t n = 0; n < free.frames.size(); ++n)
        for (int v = 0; v < numLanes; ++v)
            for (int ch = 0; ch < 2; ++ch)
            {
                ASSERT_EQ(free.frames[n].lanes[v][ch], awake.frames[n].lanes[v][ch])
                    << "sample " << n << ", lane " << v << ", channel " << ch;
                loudest = std::max(loudest, std::abs(free.frames[n].lanes[v][ch]));
            }
    EXPECT_GT(loudest, 0.01f);
    // Unmodulated, the whole filter comes to rest once its tails have died away.
    if (settlesToZero && !c.modulated)
    {
        EXPECT_TRUE(free.restingAtEnd);
    }
}

const Case cases[] = {
    {0, 300, 8, 0, 4, Poly, false}, // a long resonant tail through four sections
    {5, 2000, 4, 12, 2, Poly, true}, // bell, cutoff and gain moving every sample
    {1, 800, 8, 0, 1, Mono, false},
    {6, 500, 2, -9, 3, Legato, true},
};
} // namespace

TEST(CoefficientFilterRest, StateVariableFilterRestsAsItSounds)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", polyphony " + std::to_string(c.polyphony));
        expectRestingSoundsAsComputed<StateVariableFilter>(c, true);
    }
}

TEST(CoefficientFilterRest, BiquadFilterRestsAsItSounds)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", polyphony " + std::to_string(c.polyphony));
        // A section's states may stop at the smallest normal floats (a fixed point of the
        // rounding, often with a constant output there): such a lane goes on being computed.
        expectRestingSoundsAsComputed<BiquadFilter>(c, false);
    }
}

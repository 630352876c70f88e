/*
 * Feeds each effect type, at several sample rates and polyphony modes, with constant extremes or
 * uniform noise on every input, and asserts that the recorded output stays finite and under a
 * bound. signalFor builds the generator for one input, drive wires one LaneSource into each input
 * and attaches a probe, and expectFiniteAndBounded scans the probe history. A second test sets the
 * settings that recirculate most and checks that ten seconds of noise stay below 1e5.
 */
#include <gtest/gtest.h>

#include "engine/ModuleFactory.h"
#include "support/LaneSource.h"
#include "support/ModuleHarness.h"

#include <cmath>
#include <random>

namespace
{
const char* const effectTypeNames[] = {"Flanger", "Chorus", "Phaser", "StereoDelay", "DigitalReverb"};

enum class Drive
{
    zero,
    high,
    low,
    noise
};

// The noise generator sits in a shared_ptr, so every copy of the lambda advances one state; the
// seed makes the noise repeatable and different for each input.
std::function<void(int64_t, StereoLanes&)> signalFor(Drive d, uint32_t seed)
{
    if (d == Drive::noise)
    {
        auto rng = std::make_shared<std::mt19937>(seed);
        return [rng](int64_t, StereoLanes& out)
        {
            std::uniform_real_distribution<float> u(-1.0f, 1.0f);
            for (auto& lane : out)
                for (float& s : lane)
                    s = u(*rng);
        };
    }
    // Constant drives set both channels of every lane to the same value: 0, +1e5 or -1e5.
    const float value = d == Drive::high ? 1e5f : (d == Drive::low ? -1e5f : 0.0f);
    return [value](int64_t, StereoLanes& out)
    {
        for (auto& lane : out)
            lane[0] = lane[1] = value;
    };
}

// Every input of the module driven by its own source; returns the probe on the output.
std::shared_ptr<ModuleHarness::Probe> drive(ModuleHarness& h, SynthComponent& m, Drive d)
{
    // Seeds are i + 1, so each input gets its own noise stream.
    for (size_t i = 0; i < m.inputs.size(); ++i)
    {
        auto s = h.add(std::make_shared<LaneSource>());
        s->generator = signalFor(d, static_cast<uint32_t>(i + 1));
        h.connect(*s, m, i);
    }
    return h.probe(m);
}

void expectFiniteAndBounded(const ModuleHarness::Probe& probe, float bound, const std::string& what)
{
    for (size_t i = 0; i < probe.history.size(); ++i)
        for (int v = 0; v < numLanes; ++v)
            for (int c = 0; c < 2; ++c)
            {
                const float x = probe.history[i].lanes[v][c];
                // ASSERT stops at the first bad sample instead of logging thousands; the caller
                // checks HasFatalFailure to end the whole test.
                ASSERT_TRUE(std::isfinite(x) && std::abs(x) < bound)
                    << what << ": sample " << i << " lane " << v << " = " << x;
            }
}
} // namespace

TEST(EffectsRobustness, AllInputsAtExtremesGiveFiniteBoundedOutput)
{
    const Drive drives[] = {Drive::zero, Drive::high, Drive::low, Drive::noise};
    const char* driveNames[] = {"0", "+1e5", "-1e5", "noise"};
    for (const char* type : effectTypeNames)
        for (double rate : {44100.0, 48000.0, 96000.0})
            for (int mode : {Poly, Legato, Mono})
                for (int d = 0; d < 4; ++d)
                {
                    ModuleHarness h(rate);
                    auto m = createSynthComponent(&h.synth, type);
                    ASSERT_NE(m, nullptr) << type;
                    m->polyphonyMode.store(mode);
                    h.add(m);
                    auto probe = drive(h, *m, drives[d]);
                    h.render(2048);
                    expectFiniteAndBounded(*probe, 1e20f,
                                           std::string(type) + " at " + std::to_string(static_cast<int>(rate)) +
                                               " Hz, mode " + std::to_string(mode) + ", inputs " + driveNames[d]);
                    // An ASSERT inside a helper only returns from that helper, so the test has to
                    // stop here after the first failing case.
                    if (HasFatalFailure())
                        return;
                }
}

TEST(EffectsRobustness, LongNoiseAtMaximumFeedbackStaysBounded)
{
    for (const char* type : effectTypeNames)
    {
        ModuleHarness h;
        auto m = createSynthComponent(&h.synth, type);
        h.add(m);
        // The settings that recirculate the most.
        auto tree = m->toValueTree();
        // Only keys the module actually saves are changed; effects without them keep their
        // defaults.
        for (const char* key : {"feedback", "feedbackL", "feedbackR"})
            if (tree.hasProperty(key))
                tree.setProperty(key, 1.0, nullptr);
        // A single time key, which the reverb saves, is set to 20; StereoDelay saves timeL and
        // keeps its own times.
        if (tree.hasProperty("time") && !tree.hasProperty("timeL"))
            tree.setProperty("time", 20.0, nullptr);
        m->fromValueTree(tree);

        auto source = h.add(std::make_shared<LaneSource>());
        source->generator = signalFor(Drive::noise, 9);
        h.connect(*source, *m, 0);
        auto probe = h.probe(*m);
        for (int second = 0; second < 10; ++second)
        {
            // Clearing the history each second limits the check to the newest 44100 samples and
            // keeps memory flat.
            probe->history.clear();
            h.render(44100);
            expectFiniteAndBounded(*probe, 1e5f, std::string(type) + " after " + std::to_string(second + 1) + " s");
            if (HasFatalFailure())
                return;
        }
    }
}

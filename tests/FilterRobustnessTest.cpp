/*
 * Drives each filter module through ModuleHarness with extreme and swept inputs and checks that
 * everything a probe records stays finite and under a bound. peakOf reduces a probe's history to
 * one number and returns infinity at the first non-finite sample, so any NaN or infinity fails the
 * bound comparisons. One test feeds every input the same signal in each polyphony mode, another
 * sweeps the cutoff inputs across twenty octaves under noise, and the last checks that each type
 * is created by name and serialises under that name.
 */
#include "SignalSource.h"
#include "engine/ModuleFactory.h"
#include "modules/BiquadFilter.h"
#include "modules/ClipDistortion.h"
#include "modules/EQ5.h"
#include "modules/ModuleRandom.h"
#include "modules/StateVariableFilter.h"

#include <gtest/gtest.h>

namespace
{
const char* const filterTypes[] = {"StateVariableFilter", "BiquadFilter", "EQ5", "ClipDistortion"};

// Largest magnitude on any lane and channel of everything the probe recorded; infinity when a
// sample was not finite.
float peakOf(const ModuleHarness::Probe& probe)
{
    float peak = 0.0f;
    for (const auto& frame : probe.history)
        for (const auto& lane : frame.lanes)
            for (float x : lane)
            {
                if (!std::isfinite(x))
                    return std::numeric_limits<float>::infinity();
                peak = std::max(peak, std::fabs(x));
            }
    return peak;
}
} // namespace

// Every input at 0, ±1e5 and noise, at three rates, in every polyphony mode: finite and bounded.
TEST(FilterRobustness, ExtremeInputsStayFiniteAndBounded)
{
    enum Signal
    {
        zero,
        huge,
        hugeNegative,
        noise
    };
    // 4 types × 3 rates × 3 modes × 4 signals gives 144 fresh harnesses.
    for (const char* type : filterTypes)
        for (double rate : {44100.0, 48000.0, 96000.0})
            for (int mode : {Poly, Legato, Mono})
                for (Signal signal : {zero, huge, hugeNegative, noise})
                {
                    ModuleHarness harness(rate);
                    auto module = harness.add(createSynthComponent(&harness.synth, type));
                    ASSERT_NE(module, nullptr) << type;
                    module->polyphonyMode.store(mode);
                    // One generator with a fixed seed, shared by all of this module's sources, so
                    // runs repeat exactly.
                    auto random = std::make_shared<ModuleRandom>(12345u);
                    for (size_t i = 0; i < module->inputs.size(); ++i)
                    {
                        auto source = harness.add(std::make_shared<SignalSource>());
                        // Time, voice and lane are ignored, so every lane of every input gets the
                        // same value.
                        source->value = [signal, random](long, int, int)
                        {
                            if (signal == noise)
                                return random->nextBipolar();
                            return signal == huge ? 1e5f : (signal == hugeNegative ? -1e5f : 0.0f);
                        };
                        harness.connect(*source, *module, i);
                    }
                    auto probe = harness.probe(*module);
                    // A tenth of a second, e.g. 4410 samples at 44.1 kHz.
                    harness.render(static_cast<int>(rate * 0.1));
                    // Zero input must give exactly zero output; noise may reach 1e4, and ±1e5
                    // input need only stay finite and below 1e30.
                    const float bound = signal == zero ? 0.0f : (signal == noise ? 1e4f : 1e30f);
                    EXPECT_LE(peakOf(*probe), bound)
                        << type << " at " << rate << " mode " << mode << " signal " << signal;
                }
}

// Noise in, the cutoff swept by its input from 10 octaves below the Parameter to 10 above (far
// past half the rate, where it then stays): no filter blows up or bursts.
TEST(FilterRobustness, CutoffSweepAcrossTheWholeRangeIsStable)
{
    // Per type: how many modes to try, which inputs control cutoff, and a setter for mode and
    // parameters.
    struct Setup
    {
        const char* type;
        int modes;
        std::vector<size_t> cutoffInputs;
        std::function<void(SynthComponent&, int)> set;
    };
    const Setup setups[] = {
        {"StateVariableFilter",
         8,
         {1},
         [](SynthComponent& m, int mode)
         {
             auto& f = dynamic_cast<StateVariableFilter&>(m);
             f.mode.setValue(static_cast<float>(mode));
             f.q.setValue(20.0f);
             f.gain.setValue(19.0f);
             // 1000 Hz is the centre the sweep moves around.
             f.cutoff.setValue(1000.0f);
         }},
        {"BiquadFilter",
         8,
         {1},
         [](SynthComponent& m, int mode)
         {
             auto& f = dynamic_cast<BiquadFilter&>(m);
             f.mode.setValue(static_cast<float>(mode));
             f.q.setValue(20.0f);
             f.gain.setValue(19.0f);
             f.cutoff.setValue(1000.0f);
         }},
        {"EQ5",
         1,
         {2, 3, 4, 5, 6},
         [](SynthComponent& m, int)
         {
             auto& e = dynamic_cast<EQ5&>(m);
             e.gainLS.setValue(20.0f);
             e.gainHS.setValue(20.0f);
             // All five band cutoffs share one centre, and all five cutoff inputs receive the same
             // sweep.
             for (auto* c : {&e.cutoffHP, &e.cutoffLS, &e.cutoffPeak, &e.cutoffHS, &e.cutoffLP})
                 c->setValue(1000.0f);
         }},
        {"ClipDistortion",
         3,
         {3},
         [](SynthComponent& m, int mode)
         {
             auto& c = dynamic_cast<ClipDistortion&>(m);
             c.outputFilterMode.setValue(static_cast<float>(mode));
             c.outputFilterQ.setValue(10.0f);
             c.outputFilterCutoff.setValue(1000.0f);
         }},
    };
    for (const auto& setup : setups)
        for (double rate : {44100.0, 48000.0, 96000.0})
            for (int mode = 0; mode < setup.modes; ++mode)
            {
                ModuleHarness harness(rate);
                auto module = harness.add(createSynthComponent(&harness.synth, setup.type));
                module->polyphonyMode.store(Poly);
                setup.set(*module, mode);
                auto input = harness.add(std::make_shared<SignalSource>());
                auto random = std::make_shared<ModuleRandom>(777u);
                input->value = [random](long, int, int) { return 0.1f * random->nextBipolar(); };
                harness.connect(*input, *module, 0);

                // The sweep lasts one second of samples; rendering runs half as long again, so the
                // cutoff holds at its top for the final half second.
                const long sweep = static_cast<long>(rate);
                auto cutoff = harness.add(std::make_shared<SignalSource>());
                cutoff->value = [sweep](long t, int v, int)
                {
                    // Only the global lane carries the control; others get 0. E.g. at t = rate/2
                    // the value is -10 + 20 × 0.5 = 0, the Parameter's own cutoff.
                    return v == globalLane
                               ? -10.0f + 20.0f * static_cast<float>(std::min(t, sweep)) / static_cast<float>(sweep)
                               : 0.0f;
                };
                for (size_t index : setup.cutoffInputs)
                    harness.connect(*cutoff, *module, index);

                auto probe = harness.probe(*module);
                harness.render(static_cast<int>(sweep + sweep / 2));
                // Noise of 0.1 amplitude goes in, so a peak of 100 or more counts as a blow-up.
                EXPECT_LT(peakOf(*probe), 100.0f) << setup.type << " mode " << mode << " at " << rate;
            }
}

TEST(FilterRobustness, EveryFilterTypeIsRegistered)
{
    Synth synth;
    for (const char* type : filterTypes)
    {
        auto module = createSynthComponent(&synth, type);
        ASSERT_NE(module, nullptr) << type;
        // The serialised type must match the name the module was created by.
        EXPECT_EQ(module->toValueTree().getProperty("type").toString(), type);
    }
}

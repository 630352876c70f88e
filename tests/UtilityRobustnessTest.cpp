/*
 * Drives seven module types through every mix of three sample rates, three polyphony modes, three
 * parameter settings and four input drives. It requires every probed output sample to be finite
 * and below 1e15 in size. Each case builds a fresh harness and may push the module's own saved
 * parameters to extremes. It then feeds one LaneSource into all inputs and plays notes across
 * tempo changes before scanning the probe history.
 */
#include "engine/ModuleFactory.h"
#include "support/LaneSource.h"
#include "support/ModuleHarness.h"

#include <cmath>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
// Every own Parameter key of a module's saved state (the properties after "type") pushed to
// the Parameter's maximum (+1) or minimum (-1); flags set.
void pushParameters(SynthComponent& module, int direction)
{
    auto tree = module.toValueTree();
    // own turns true only after the "type" key has been seen, and it is set after the check, so
    // "type" and every key before it keep their saved values.
    bool own = false;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto key = tree.getPropertyName(i);
        if (own)
        {
            // A bool property cannot take the large number, so each flag is set true whichever
            // direction is asked for.
            if (tree.getProperty(key).isBool())
                tree.setProperty(key, true, nullptr);
            else
                tree.setProperty(key, 1.0e9 * direction, nullptr);
        }
        own = own || key.toString() == "type";
    }
    module.fromValueTree(tree);
}
} // namespace

TEST(UtilityRobustnessTest, AllInputsDrivenHardStayFiniteAndBounded)
{
    const char* types[] = {"StereoLFO",       "Mixer",      "DCGenerator",  "Amplifier",
                           "BinaryConverter", "Compressor", "LevelDetector"};
    const double rates[] = {44100.0, 48000.0, 96000.0};
    const PolyphonyMode modes[] = {Poly, Legato, Mono};
    // A setting of 0 keeps the saved defaults, while 1 and -1 are the direction passed to
    // pushParameters.
    const int parameterSettings[] = {0, 1, -1};
    enum Drive
    {
        zero,
        high,
        low,
        noise
    };

    for (const char* type : types)
        for (double rate : rates)
            for (PolyphonyMode mode : modes)
                for (int setting : parameterSettings)
                    for (Drive drive : {zero, high, low, noise})
                    {
                        ModuleHarness harness(rate);
                        auto module = harness.add(createSynthComponent(&harness.synth, type));
                        ASSERT_NE(module, nullptr) << type;
                        if (setting != 0)
                            pushParameters(*module, setting);
                        module->bypass.setValue(0.0f);
                        module->polyphonyMode = mode;

                        auto source = harness.add(std::make_shared<LaneSource>());
                        // The fixed seed makes the noise drive produce the same samples on every
                        // run.
                        juce::Random random(42);
                        source->generator = [drive, &random](int64_t, StereoLanes& out)
                        {
                            for (auto& lane : out)
                                for (float& x : lane)
                                    x = drive == high    ? 1.0e5f
                                        : drive == low   ? -1.0e5f
                                        : drive == noise ? random.nextFloat() * 2.0f - 1.0f
                                                         : 0.0f;
                        };
                        for (size_t i = 0; i < module->inputs.size(); ++i)
                            harness.connect(*source, *module, i);
                        auto probe = harness.probe(*module);

                        harness.noteOn(60);
                        harness.noteOn(67);
                        // The module first renders two held notes, then note 60 is released under
                        // a zero tempo, and then the tempo jumps to 200 bpm, so each render meets
                        // a different state.
                        harness.render(128);
                        harness.synth.bpm = 0.0;
                        harness.noteOff(60);
                        harness.render(64);
                        harness.synth.bpm = 200.0;
                        harness.render(64);

                        for (size_t n = 0; n < probe->history.size(); ++n)
                            for (int v = 0; v < numLanes; ++v)
                                for (int c = 0; c < 2; ++c)
                                {
                                    const float x = probe->history[n].lanes[v][c];
                                    // ASSERT rather than EXPECT ends the whole test at the first
                                    // bad sample, and the message carries the full case that
                                    // produced it.
                                    ASSERT_TRUE(std::isfinite(x) && std::abs(x) < 1.0e15f)
                                        << type << " at " << rate << " Hz, mode " << mode << ", parameters " << setting
                                        << ", drive " << drive << ": sample " << n << " lane " << v << " = " << x;
                                }
                    }
}

// Every module type renders a short, deterministic scene (notes, pitch bend, a controller and
// signals on every input) and is compared with the output recorded before the per-sample paths
// were optimised. A speed-up that changes the sound fails here.
//
// To record anew (only after a deliberate change of sound):
//   MORVANE_WRITE_GOLDEN=1 build/release/tests/MorvaneTests --gtest_filter='GoldenRender*'
#include "engine/ModuleFactory.h"
#include "modules/DigitalReverb.h"
#include "support/GoldenFile.h"
#include "support/LaneSource.h"
#include "support/ModuleHarness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const std::string goldenPath = std::string(MORVANE_TEST_DATA) + "/GoldenRender.txt";

// Long enough for a true-mono envelope to come back after its restart fade.
constexpr int numSamples = 768;
constexpr int windowLength = 192;
constexpr int numWindows = numSamples / windowLength;
constexpr int numVariants = 7; // defaults, then six spreads of the parameters over their ranges

// A reproducible value in [0, 1) from two integers.
float hashUnit(uint32_t a, uint32_t b)
{
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<float>(h >> 8) / 16777216.0f;
}

// Each own numeric key of the saved state set somewhere inside its range (found by pushing it to
// both ends); a key with a small whole-number range (a mode, a waveform, a switch) steps through
// its values from one variant to the next, so six variants reach every choice.
void spreadParameters(SynthComponent& module, uint32_t variant)
{
    const auto pushed = [&module](double value)
    {
        auto tree = module.toValueTree();
        bool own = false;
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto key = tree.getPropertyName(i);
            if (own && !tree.getProperty(key).isBool() && !tree.getProperty(key).isString())
                tree.setProperty(key, value, nullptr);
            own = own || key.toString() == "type";
        }
        module.fromValueTree(tree);
        return module.toValueTree();
    };
    const auto original = module.toValueTree();
    const auto highs = pushed(1.0e9);
    const auto lows = pushed(-1.0e9);

    auto tree = original;
    bool own = false;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto key = tree.getPropertyName(i);
        const float u = hashUnit(variant, static_cast<uint32_t>(i));
        if (own && tree.getProperty(key).isBool())
            tree.setProperty(key, u < 0.5f, nullptr);
        else if (own && !tree.getProperty(key).isString())
        {
            const double lo = lows.getProperty(key);
            const double hi = highs.getProperty(key);
            const bool choice = lo == std::floor(lo) && hi == std::floor(hi) && hi - lo <= 8.0;
            const double value = choice ? lo + static_cast<double>((variant - 1 + static_cast<uint32_t>(i)) %
                                                                   static_cast<uint32_t>(hi - lo + 1.0))
                                        : lo + static_cast<double>(u) * (hi - lo);
            tree.setProperty(key, value, nullptr);
        }
        own = own || key.toString() == "type";
    }
    module.fromValueTree(tree);
}

// Every lane the module wrote at every sample of the scene, rendered in blocks of `blockSize`.
std::vector<ModuleHarness::Probe::Frame> renderScene(const std::string& type, PolyphonyMode mode, int variant,
                                                     int blockSize)
{
    ModuleHarness harness(44100.0, blockSize);
    auto module = harness.add(createSynthComponent(&harness.synth, type));
    if (module == nullptr)
        return {};
    if (variant > 0)
        spreadParameters(*module, static_cast<uint32_t>(variant));
    module->bypass.setValue(0.0f);
    module->polyphonyMode = mode;

    // One source per input, each a different slow sine with a little noise; lanes 4..7 fall
    // silent halfway and lanes 8..15 never carry a signal, so decays and idle lanes are covered.
    // Even variants send the same signal on both channels (the usual case, which modules may
    // shortcut), odd ones a different signal per channel.
    const bool sameChannels = variant % 2 == 0;
    std::vector<std::shared_ptr<LaneSource>> sources;
    for (size_t i = 0; i < module->inputs.size(); ++i)
    {
        auto source = harness.add(std::make_shared<LaneSource>());
        const float frequency = 110.0f * static_cast<float>(i + 1) / 44100.0f;
        const auto seed = static_cast<uint32_t>(i * 131 + static_cast<size_t>(variant));
        source->generator = [frequency, seed, sameChannels](int64_t n, StereoLanes& out)
        {
            for (int v = 0; v < numLanes; ++v)
                for (int channel = 0; channel < 2; ++channel)
                {
                    const int c = sameChannels ? 0 : channel;
                    const bool silent = (v >= 8 && v < globalLane) || (v >= 4 && v < 8 && n >= numSamples / 2);
                    const float phase = 6.2831853f * frequency * static_cast<float>(n) + 0.4f * static_cast<float>(v) +
                                        0.1f * static_cast<float>(c);
                    const float noise = hashUnit(seed, static_cast<uint32_t>(n * 34 + v * 2 + c)) - 0.5f;
                    out[v][channel] = silent ? 0.0f : 0.5f * std::sin(phase) + 0.1f * noise;
                }
        };
        harness.connect(*source, *module, i, i == 0 ? 1.0f : 0.4f);
        sources.push_back(source);
    }
    auto probe = harness.probe(*module);

    // Reverbs draw their shuffles from one generator shared by the whole process, so what ran
    // before would change the sound: give this one the shuffles a fresh process would.
    if (auto* reverb = dynamic_cast<DigitalReverb*>(module.get()))
    {
        ShuffleGenerator generator;
        for (auto& stage : reverb->stages)
            stage.drawShuffle(generator);
    }

    harness.noteOn(60, 100);
    harness.noteOn(64, 80);
    harness.noteOn(67, 120);
    harness.render(320);
    harness.pitchBend(10000);
    harness.controller(1, 64);
    harness.render(128);
    harness.noteOff(64);
    harness.render(128);
    harness.noteOn(72, 90);
    harness.render(192);
    return probe->history;
}

// Per lane and channel, the sum of |x| over each window: any drift in level, pitch or phase
// moves these.
std::vector<float> renderCase(const std::string& type, PolyphonyMode mode, int variant)
{
    const auto history = renderScene(type, mode, variant, 64);
    if (history.empty())
        return {};
    std::vector<float> signature;
    for (int v = 0; v < numLanes; ++v)
        for (int c = 0; c < 2; ++c)
            for (int w = 0; w < numWindows; ++w)
            {
                double sum = 0.0;
                for (int n = w * windowLength; n < (w + 1) * windowLength; ++n)
                    sum += std::abs(static_cast<double>(history.at(static_cast<size_t>(n)).lanes[v][c]));
                signature.push_back(static_cast<float>(sum));
            }
    return signature;
}

std::string caseName(const std::string& type, PolyphonyMode mode, int variant)
{
    return type + (mode == Poly ? "-Poly-" : "-Mono-") + std::to_string(variant);
}

} // namespace

TEST(GoldenRenderTest, EveryModuleSoundsAsRecorded)
{
    GoldenFile golden(goldenPath);
    ASSERT_TRUE(golden.isRecording() || golden.hasCases()) << "no golden data at " << goldenPath;

    for (const auto& type : audioModuleTypeNames())
        for (PolyphonyMode mode : {Poly, Mono})
            for (int variant = 0; variant < numVariants; ++variant)
            {
                const auto name = caseName(type, mode, variant);
                const auto actual = renderCase(type, mode, variant);
                ASSERT_FALSE(actual.empty()) << name;
                ASSERT_TRUE(golden.matches(name, actual,
                                           [](size_t i)
                                           {
                                               return "lane " + std::to_string(i / (2 * numWindows)) + ", channel " +
                                                      std::to_string(i / numWindows % 2) + ", window " +
                                                      std::to_string(i % numWindows);
                                           }));
            }

    golden.finishRecording();
    if (golden.isRecording())
        GTEST_SKIP() << "recorded " << goldenPath;
}

// A module computing whole runs in its own loop must give what it gives one sample at a time
// (blocks of one sample make runs of one), lane by lane and sample by sample.
TEST(GoldenRenderTest, RunsSoundAsSampleBySample)
{
    for (const auto& type : audioModuleTypeNames())
        for (PolyphonyMode mode : {Poly, Mono})
            for (int variant : {0, 1, 4})
            {
                const auto runs = renderScene(type, mode, variant, 64);
                const auto samples = renderScene(type, mode, variant, 1);
                ASSERT_EQ(runs.size(), samples.size()) << type;
                for (size_t n = 0; n < runs.size(); ++n)
                    for (int v = 0; v < numLanes; ++v)
                        for (int c = 0; c < 2; ++c)
                        {
                            const float a = runs[n].lanes[v][c];
                            const float b = samples[n].lanes[v][c];
                            ASSERT_NEAR(a, b, 1e-5f * (1.0f + std::abs(b)))
                                << caseName(type, mode, variant) << ": sample " << n << ", lane " << v << ", channel "
                                << c;
                        }
            }
}

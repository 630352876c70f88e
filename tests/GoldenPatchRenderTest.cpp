// Whole patches rendered through the real processor and compared with the output recorded before
// the render loop was reorganised: feedback loops, modules feeding their own inputs, notes that
// start and stop between blocks of odd sizes, and every module type in one chain. A change in the
// order or the timing of the engine's work that changes the sound fails here.
//
// To record anew (only after a deliberate change of sound):
//   MORVANE_WRITE_GOLDEN=1 build/release/tests/MorvaneTests --gtest_filter='GoldenPatchRender*'
#include "bench/PatchBuilder.h"
#include "engine/HeadlessRenderer.h"
#include "modules/DigitalReverb.h"
#include "support/GoldenFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const std::string goldenPath = std::string(MORVANE_TEST_DATA) + "/GoldenPatchRender.txt";

constexpr int numSamples = 4096;
constexpr int windowLength = 32;

// Oscillator -> SV filter -> amplifier (with an envelope on its level), into the output. The
// envelope's short release lets voices fall silent and start again.
struct Voice
{
    int osc, env, svf, amp;
};

Voice addVoice(PatchBuilder& b)
{
    Voice v{b.add("Oscillator"), b.add("Envelope"), b.add("StateVariableFilter"), b.add("Amplifier")};
    b.set(v.osc, "level", 0.5);
    b.set(v.env, "attack", 0.005);
    b.set(v.env, "decay", 0.01);
    b.set(v.env, "release", 0.01);
    b.connect(v.osc, v.svf, 0);
    b.connect(v.svf, v.amp, 0);
    b.connect(v.env, v.amp, 1);
    b.toMainOut(v.amp, 0.5f);
    return v;
}

PresetData feedbackLoop()
{
    PatchBuilder b;
    const auto v = addVoice(b);
    const int lfo = b.add("StereoLFO");
    b.connect(lfo, v.svf, 1, 0.3f);
    // Later modules into earlier ones: the amplifier back into the oscillator's frequency, and
    // a chorus after the amplifier back into the filter's cutoff.
    b.connect(v.amp, v.osc, 2, 0.2f);
    const int chorus = b.add("Chorus");
    b.connect(v.amp, chorus, 0);
    b.connect(chorus, v.svf, 1, 0.5f);
    b.toMainOut(chorus, 0.3f);
    return b.patch;
}

PresetData selfConnections()
{
    PatchBuilder b;
    const auto v = addVoice(b);
    const int delay = b.add("StereoDelay");
    b.set(delay, "timeL", 0.003);
    b.set(delay, "timeR", 0.004);
    b.connect(v.amp, delay, 0);
    b.connect(delay, delay, 0, 0.4f);
    b.toMainOut(delay, 0.5f);
    const int lfo = b.add("StereoLFO");
    b.connect(lfo, lfo, 4, 0.5f);
    b.connect(lfo, v.osc, 2, 0.1f);
    b.connect(v.env, v.env, 4, 0.2f);
    b.connect(v.svf, v.svf, 1, 0.3f);
    return b.patch;
}

PresetData voicesStartAndStop()
{
    PatchBuilder b;
    addVoice(b);
    const int dc = b.add("DCGenerator");
    const int mixer = b.add("Mixer");
    const int compressor = b.add("Compressor");
    const auto second = addVoice(b);
    b.set(second.osc, "polyphonyMode", 2);
    b.connect(dc, mixer, 1, 0.3f);
    b.connect(second.amp, mixer, 0);
    b.connect(mixer, compressor, 0);
    b.toMainOut(compressor, 0.5f);
    return b.patch;
}

// Every module type once, in one chain, with a back edge from the end to the third module.
PresetData everyType()
{
    PatchBuilder b;
    std::vector<int> ids;
    for (const auto& type : audioModuleTypeNames())
    {
        ids.push_back(b.add(type));
        // The generators' and the amplifier's levels start at 0; a key a module lacks is ignored.
        b.set(ids.back(), "level", 0.5);
        b.set(ids.back(), "outputLevel", 0.5);
    }
    for (size_t i = 0; i + 1 < ids.size(); ++i)
        if (b.numInputs(ids[i + 1]) > 0)
            b.connect(ids[i], ids[i + 1], 0, 0.7f);
    b.connect(ids.back(), ids[2], 0, 0.2f);
    b.toMainOut(ids.back());
    b.toMainOut(ids[ids.size() / 2], 0.3f);
    return b.patch;
}

juce::MidiBuffer notes()
{
    juce::MidiBuffer midi;
    const int starts[] = {0, 37, 150, 333, 701, 702, 1500, 2222, 2900, 3001};
    for (int i = 0; i < 10; ++i)
    {
        const int note = 48 + i * 3;
        midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(60 + i * 6)), starts[i]);
        midi.addEvent(juce::MidiMessage::noteOff(1, note), starts[i] + 400 + i * 97);
    }
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 11000), 1000);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 90), 1800);
    return midi;
}

// Per channel and window, the sum of |x| and the sum of x weighted by its place in the window,
// which moves when the sound moves by a sample.
std::vector<float> renderCase(const PresetData& patch, int blockSize)
{
    HeadlessRenderer renderer(44100.0, blockSize);
    renderer.applyPatch(patch);
    // Reverbs draw their shuffles from one generator shared by the whole process: give each the
    // shuffles a fresh process would, so what ran before does not change the sound.
    for (const auto& module : renderer.getProcessor().registry.components)
        if (auto* reverb = dynamic_cast<DigitalReverb*>(module.get()))
        {
            ShuffleGenerator generator;
            for (auto& stage : reverb->stages)
                stage.drawShuffle(generator);
        }
    const auto out = renderer.render(numSamples, notes());

    std::vector<float> signature;
    for (const auto* channel : {&out.left, &out.right})
        for (int w = 0; w < numSamples / windowLength; ++w)
        {
            double magnitude = 0.0, moment = 0.0;
            for (int j = 0; j < windowLength; ++j)
            {
                const double x = (*channel)[static_cast<size_t>(w * windowLength + j)];
                magnitude += std::abs(x);
                moment += x * (j + 1);
            }
            signature.push_back(static_cast<float>(magnitude));
            signature.push_back(static_cast<float>(moment));
        }
    return signature;
}

} // namespace

TEST(GoldenPatchRender, WholePatchesSoundAsRecorded)
{
    GoldenFile golden(goldenPath);
    ASSERT_TRUE(golden.isRecording() || golden.hasCases()) << "no golden data at " << goldenPath;

    const std::pair<const char*, std::function<PresetData()>> patches[] = {
        {"feedback-loop", feedbackLoop},
        {"self-connections", selfConnections},
        {"voices-start-and-stop", voicesStartAndStop},
        {"every-type", everyType},
    };
    for (const auto& [patchName, makePatch] : patches)
        // Blocks that end in the middle of any run of 32 or 64 samples.
        for (int blockSize : {100, 37, 512})
        {
            const auto name = std::string(patchName) + "-" + std::to_string(blockSize);
            const auto actual = renderCase(makePatch(), blockSize);
            ASSERT_GT(*std::max_element(actual.begin(), actual.end()), 0.0f) << name << " is silent";
            ASSERT_TRUE(golden.matches(name, actual, [](size_t i) { return "value " + std::to_string(i); }));
        }

    golden.finishRecording();
    if (golden.isRecording())
        GTEST_SKIP() << "recorded " << goldenPath;
}

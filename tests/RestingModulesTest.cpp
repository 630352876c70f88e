// A module at rest is not processed while nothing reaches it; what it then does instead (its LFOs
// and delay positions moving on) must leave it exactly where processing would have. Each case
// renders a voice into the module twice: once free to rest, once kept awake by a source adding
// silence (-0, which leaves every sum as it is) to its input, and the two renders must agree
// sample for sample.
#include "bench/PatchBuilder.h"
#include "engine/HeadlessRenderer.h"
#include "engine/ModuleFactory.h"
#include "modules/DigitalReverb.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace
{
class NegativeZeroSource : public SynthComponent
{
  public:
    juce::ValueTree toValueTree() override
    {
        auto t = SynthComponent::toValueTree();
        t.setProperty("type", "NegativeZeroSource", nullptr);
        return t;
    }
    void fromValueTree(const juce::ValueTree& t) override { SynthComponent::fromValueTree(t); }
    void handleEvents(double) override {}
    void processSample(double) override
    {
        StereoLanes out;
        for (auto& lane : out)
            lane[0] = lane[1] = -0.0f;
        addAllLanesToConnections(out);
    }
};

struct Render
{
    HeadlessRenderer::Output out;
    bool restingBeforeNotes = false;
};

// `modulated`: the module's LFOs restart on each note and the envelope sweeps its depth (input 2),
// so its lanes move apart instead of running in step. (Input 2 of EQ5 is the high-pass cutoff, of
// the clip distortion its mix, of the mixer its third channel, of the filters their Q.)
Render renderThrough(const std::string& type, int polyphonyMode, bool keptAwake, bool modulated = false)
{
    PatchBuilder b;
    const int osc = b.add("Oscillator");
    const int env = b.add("Envelope");
    const int amp = b.add("Amplifier");
    const int keeper = b.add("NegativeZeroSource");
    const int module = b.add(type);
    b.set(osc, "level", 0.5);
    b.set(osc, "waveType", 3.0);
    b.set(env, "attack", 0.005);
    b.set(env, "decay", 0.01);
    b.set(env, "release", 0.01);
    b.set(module, "polyphonyMode", polyphonyMode);
    b.connect(osc, amp, 0);
    b.connect(env, amp, 1);
    b.connect(amp, module, 0);
    if (keptAwake)
        b.connect(keeper, module, 0);
    if (modulated)
    {
        b.set(module, "retrigger", 1.0);
        b.connect(env, module, 2, 0.5f);
    }
    b.toMainOut(module, 0.5f);

    HeadlessRenderer renderer(44100.0, 100);
    renderer.applyPatch(b.patch);
    SynthComponent* target = nullptr;
    for (const auto& m : renderer.getProcessor().registry.components)
    {
        // Both renders take the shuffles a fresh process would.
        if (auto* reverb = dynamic_cast<DigitalReverb*>(m.get()))
        {
            ShuffleGenerator generator;
            for (auto& stage : reverb->stages)
                stage.drawShuffle(generator);
        }
        if (m->id == module)
            target = m.get();
    }

    Render r;
    r.out = renderer.render(1500);
    r.restingBeforeNotes = target != nullptr && target->isAtRest();
    juce::MidiBuffer midi;
    // A note, a long silence (delays and the chorus come to rest again), then two notes.
    midi.addEvent(juce::MidiMessage::noteOn(1, 57, static_cast<juce::uint8>(100)), 113);
    midi.addEvent(juce::MidiMessage::noteOff(1, 57), 1200);
    midi.addEvent(juce::MidiMessage::noteOn(1, 64, static_cast<juce::uint8>(90)), 6017);
    midi.addEvent(juce::MidiMessage::noteOn(1, 67, static_cast<juce::uint8>(90)), 6450);
    midi.addEvent(juce::MidiMessage::noteOff(1, 64), 7000);
    const auto rest = renderer.render(9000, midi);
    r.out.left.insert(r.out.left.end(), rest.left.begin(), rest.left.end());
    r.out.right.insert(r.out.right.end(), rest.right.begin(), rest.right.end());
    return r;
}
} // namespace

TEST(RestingModules, RestingSoundsExactlyAsProcessing)
{
    ScopedExtraModuleType keeperType{"NegativeZeroSource", [] { return std::make_shared<NegativeZeroSource>(); }};
    struct Case
    {
        const char* type;
        bool modulated;
    };
    for (const Case c : {Case{"Chorus", false},
                         Case{"Flanger", false},
                         Case{"Phaser", false},
                         Case{"DigitalReverb", false},
                         Case{"ClipDistortion", false},
                         Case{"EQ5", false},
                         Case{"Mixer", false},
                         Case{"Compressor", false},
                         Case{"StereoDelay", false},
                         Case{"DCGenerator", false},
                         Case{"Envelope", false},
                         Case{"Chorus", true},
                         Case{"Flanger", true},
                         Case{"Phaser", true},
                         Case{"EQ5", true},
                         Case{"ClipDistortion", true},
                         Case{"Mixer", true},
                         Case{"Compressor", true},
                         Case{"StereoDelay", true},
                         Case{"StateVariableFilter", false},
                         Case{"StateVariableFilter", true},
                         Case{"BiquadFilter", false},
                         Case{"BiquadFilter", true}})
        for (int mode : {0, 2})
        {
            SCOPED_TRACE(std::string(c.type) + (mode == 0 ? " poly" : " mono") + (c.modulated ? ", modulated" : ""));
            const auto free = renderThrough(c.type, mode, false, c.modulated);
            const auto awake = renderThrough(c.type, mode, true, c.modulated);
            EXPECT_TRUE(free.restingBeforeNotes);
            ASSERT_EQ(free.out.left.size(), awake.out.left.size());
            float loudest = 0.0f;
            for (size_t i = 0; i < free.out.left.size(); ++i)
            {
                ASSERT_EQ(free.out.left[i], awake.out.left[i]) << "left, sample " << i;
                ASSERT_EQ(free.out.right[i], awake.out.right[i]) << "right, sample " << i;
                loudest = std::max(loudest, std::abs(free.out.left[i]));
            }
            EXPECT_GT(loudest, 0.01f);
        }
}

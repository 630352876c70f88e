/*
 * Checks the MIDI module factory and each MIDI module type's saved state. parametersOf and
 * ownKeysOf list a module's parameters and saved keys in the same order, so index i of one names
 * index i of the other. The tests build modules by type name, round-trip random settings through
 * toValueTree and fromValueTree, and restore defaults for missing or invalid keys. They also push
 * hostile parameter values and random MIDI through a MidiChainFixture, requiring every event that
 * reaches the recorder to be in range.
 */
#include "MidiChainFixture.h"
#include "engine/ModuleFactory.h"
#include "modules/Sequencer.h"
#include "modules/Transposer.h"
#include "modules/TuningRemapper.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace
{
// These are the exact type names the factory accepts, and the lookup is case-sensitive.
const char* const midiTypes[] = {"Transposer", "TuningRemapper", "Sequencer"};

// Every Parameter a module saves or reads, in saved-key order.
std::vector<Parameter*> parametersOf(MidiComponent& m)
{
    if (auto* t = dynamic_cast<Transposer*>(&m))
        return {&t->transposeOctave, &t->transposeSemitones, &t->transposeCents};
    if (auto* r = dynamic_cast<TuningRemapper*>(&m))
        return {&r->tuningSystem, &r->key, &r->baseFrequencyMode, &r->baseFrequencyKey};
    // A module that is neither a Transposer nor a TuningRemapper is cast by reference to
    // Sequencer, which throws std::bad_cast if it is something else.
    auto& s = dynamic_cast<Sequencer&>(m);
    std::vector<Parameter*> p{&s.steps, &s.startMode};
    // Each step contributes six parameters in the order note, octave, velocity, length, ccType,
    // ccAmount, matching the index-suffixed keys of ownKeysOf.
    for (size_t i = 0; i < Sequencer::numSteps; ++i)
        for (Parameter* q :
             {&s.notes[i], &s.octaves[i], &s.velocities[i], &s.lengths[i], &s.ccTypes[i], &s.ccAmounts[i]})
            p.push_back(q);
    return p;
}

std::vector<juce::String> ownKeysOf(const juce::String& type)
{
    if (type == "Transposer")
        return {"transposeOctaves", "transposeSemitones", "transposeCents"};
    if (type == "TuningRemapper")
        return {"tuningSystem", "key", "baseFrequencyMode", "baseFrequencyKey"};
    std::vector<juce::String> keys{"steps", "startMode"};
    for (int i = 0; i < Sequencer::numSteps; ++i)
        for (const char* k : {"note", "octave", "velocity", "length", "ccType", "ccAmount"})
            keys.push_back(k + juce::String(i));
    return keys;
}

std::vector<juce::String> propertyNames(const juce::ValueTree& tree)
{
    std::vector<juce::String> names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.push_back(tree.getPropertyName(i).toString());
    return names;
}
} // namespace

TEST(MidiModuleFactory, BuildsEachMidiModuleByItsTypeName)
{
    Synth synth;
    for (const char* type : midiTypes)
    {
        // A factory-made module carries the synth pointer, id -1, its type name under "type",
        // receiving channels 1 and sending channel 17.
        auto m = createMidiComponent(&synth, type);
        ASSERT_NE(m, nullptr) << type;
        EXPECT_EQ(m->synth, &synth);
        EXPECT_EQ(m->id, -1);
        EXPECT_EQ(m->toValueTree()["type"].toString(), type);
        EXPECT_EQ(m->receivingMidiChannels.load(), 1);
        EXPECT_EQ(m->sendingMidiChannel.load(), 17);
        EXPECT_EQ(m->isBypassed(), juce::String(type) == "Sequencer") << "a new Sequencer starts bypassed";
    }
    // Names are matched case-sensitively, and MIDI types are not built by the audio-module
    // factory.
    EXPECT_EQ(createMidiComponent(&synth, "sequencer"), nullptr);
    EXPECT_EQ(createSynthComponent(&synth, "Transposer"), nullptr);
}

TEST(MidiModuleState, RoundTripsThroughAFreshModuleWithExactKeys)
{
    Synth synth;
    // The fixed seed makes the random settings repeatable.
    std::mt19937 rng(7);
    for (const char* type : midiTypes)
    {
        auto source = createMidiComponent(&synth, type);
        source->receivingMidiChannels = 0x0006;
        source->sendingMidiChannel = 9;
        source->bypass.setValue(1.0f);
        for (Parameter* p : parametersOf(*source))
            p->setValue(std::uniform_real_distribution<float>(p->min, p->max)(rng));

        const auto saved = source->toValueTree();
        // Common keys come first in this order, followed by the type's own keys, and the exact
        // order is part of the check.
        auto expectedKeys = std::vector<juce::String>{
            "id",  "name", "abbreviatedName", "colour", "bypassed", "receivingMidiChannels", "sendingMidiChannel",
            "type"};
        for (const auto& k : ownKeysOf(type))
            expectedKeys.push_back(k);
        EXPECT_EQ(propertyNames(saved), expectedKeys) << type;
        // bypassed is saved as a bool, not as a number.
        EXPECT_TRUE(saved["bypassed"].isBool());

        auto restored = createMidiComponent(&synth, type);
        restored->fromValueTree(saved);
        // A fresh module restored from the tree must save an equivalent tree, and every parameter
        // must match value for value.
        EXPECT_TRUE(restored->toValueTree().isEquivalentTo(saved)) << type;
        const auto a = parametersOf(*source);
        const auto b = parametersOf(*restored);
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i]->getValue(), b[i]->getValue()) << type << " " << ownKeysOf(type)[i];
    }
}

TEST(MidiModuleState, MissingOrBrokenKeyRestoresTheDefaultNotTheCurrentValue)
{
    const juce::var missing;
    struct Case
    {
        const char* type;
        const char* key;
        juce::var stored; // void: the key is left out
        std::function<Parameter&(MidiComponent&)> parameter;
        float other, expected;
    };
    // 400 for baseFrequencyKey restores 16, and -9 for steps restores 1. A NaN length restores 1.
    const Case cases[] = {
        {"Transposer", "transposeCents", missing,
         [](MidiComponent& m) -> Parameter& { return dynamic_cast<Transposer&>(m).transposeCents; }, 30, 0},
        {"TuningRemapper", "key", missing,
         [](MidiComponent& m) -> Parameter& { return dynamic_cast<TuningRemapper&>(m).key; }, 7, 0},
        {"TuningRemapper", "baseFrequencyKey", 400.0,
         [](MidiComponent& m) -> Parameter& { return dynamic_cast<TuningRemapper&>(m).baseFrequencyKey; }, 3, 16},
        {"Sequencer", "octave3", missing,
         [](MidiComponent& m) -> Parameter& { return dynamic_cast<Sequencer&>(m).octaves[3]; }, 7, 4},
        {"Sequencer", "velocity15", missing,
         [](MidiComponent& m) -> Parameter& { return dynamic_cast<Sequencer&>(m).velocities[15]; }, 0.1f, 0.7f},
        {"Sequencer", "length2", std::nan(""),
         [](MidiComponent& m) -> Parameter& { return dynamic_cast<Sequencer&>(m).lengths[2]; }, 5, 1},
        {"Sequencer", "steps", -9.0, [](MidiComponent& m) -> Parameter& { return dynamic_cast<Sequencer&>(m).steps; },
         8, 1},
    };
    Synth synth;
    for (const auto& c : cases)
    {
        auto m = createMidiComponent(&synth, c.type);
        auto saved = m->toValueTree();
        // A void var marks the cases where the key is deleted instead of overwritten.
        if (c.stored.isVoid())
            saved.removeProperty(c.key, nullptr);
        else
            saved.setProperty(c.key, c.stored, nullptr);
        // The parameter is changed after saving, so only a fromValueTree that falls back to the
        // default can pass.
        c.parameter(*m).setValue(c.other);
        m->fromValueTree(saved);
        EXPECT_FLOAT_EQ(c.parameter(*m).getValue(), c.expected) << c.type << " " << c.key;
    }
}

// Hostile parameter values and random MIDI at several rates: whatever comes out is a valid event.
TEST(MidiModuleRobustness, HostileSettingsAndRandomMidiGiveValidEvents)
{
    const double rates[] = {44100.0, 48000.0, 96000.0};
    // The fills are zero, far above and far below any range, and NaN. Index 4 draws uniform values
    // within ±1e5 instead.
    const float fills[] = {0.0f, 1.0e5f, -1.0e5f, std::nanf("")};
    for (const char* type : midiTypes)
        for (double rate : rates)
            for (int f = 0; f < 5; ++f) // the four fills, then random values
            {
                MidiChainFixture chain(rate, 256);
                auto m = chain.addMidi(createMidiComponent(&chain.harness.synth, type), 0);
                m->receivingMidiChannels = 0xFFFF;
                m->bypass.setValue(0.0f);
                // The seed comes from the fill index and the rate, so every combination is
                // repeatable.
                std::mt19937 rng(static_cast<unsigned>(f * 31 + rate));
                for (Parameter* p : parametersOf(*m))
                    p->setValue(f < 4 ? fills[f] : std::uniform_real_distribution<float>(-1.0e5f, 1.0e5f)(rng));

                std::uniform_int_distribution<int> byte(0, 127), channel(1, 16), kind(0, 3);
                for (int block = 0; block < 64; ++block)
                {
                    for (int n = 0; n < 8; ++n)
                    {
                        switch (kind(rng))
                        {
                        case 0:
                            // Velocity is 1 + byte % 127, so it lies in 1..127 and a note-on here
                            // is never velocity 0.
                            chain.harness.noteOn(byte(rng), 1 + byte(rng) % 127, channel(rng));
                            break;
                        case 1:
                            chain.harness.noteOff(byte(rng), channel(rng));
                            break;
                        case 2:
                            // Controller numbers are limited to 0..119.
                            chain.harness.controller(byte(rng) % 120, byte(rng), channel(rng));
                            break;
                        default:
                            // Two 7-bit halves give a bend value from 0 to 16383.
                            chain.harness.pitchBend(byte(rng) * 128 + byte(rng), channel(rng));
                            break;
                        }
                    }
                    // The transport starts at -3 beats and advances 0.37 per block, so negative
                    // positions are covered too.
                    chain.harness.synth.ppqPosition = block * 0.37 - 3.0;
                    for (const auto& e : chain.block())
                    {
                        // Every event needs a finite time, a finite pitch offset within ±80, data
                        // bytes of at most 127, and a voice index that is either noVoice or inside
                        // the voice range.
                        ASSERT_TRUE(std::isfinite(e.pitchOffset)) << type;
                        ASSERT_LE(std::abs(e.pitchOffset), 80.0f) << type;
                        ASSERT_TRUE(std::isfinite(e.time)) << type;
                        ASSERT_LE(e.data1, 127);
                        ASSERT_LE(e.data2, 127);
                        ASSERT_TRUE(e.voiceIndex == noVoice || (e.voiceIndex >= 0 && e.voiceIndex < numVoices));
                    }
                }
            }
}

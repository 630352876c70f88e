/*
 * Pins down the saved state of each effect: the factory builds it with its identity, the
 * properties after type come out in a fixed key order, a saved tree restores into a fresh module
 * unchanged, and a tree holding only the type restores defaults. effectTypes is the one table
 * every test walks. Each entry pairs the identity fields with the expected keys and a change hook.
 * The hook moves the state off its defaults, so a round trip cannot pass by chance.
 */
#include <gtest/gtest.h>

#include "engine/ModuleFactory.h"
#include "engine/Synth.h"
#include "modules/Chorus.h"
#include "modules/DigitalReverb.h"
#include "modules/Flanger.h"
#include "modules/Phaser.h"
#include "modules/StereoDelay.h"
#include "support/FactoryIdentity.h"

#include <functional>

namespace
{
struct EffectType : ModuleIdentity
{
    std::vector<std::string> keys;
    // Moves the state away from its defaults.
    std::function<void(SynthComponent&)> change;
};

// Reverb keys in saved order: eight general keys, then diffuserTime0 to 7, then fdnTime0 to 7,
// then modulateDiffuserDelays last, 25 in all.
std::vector<std::string> reverbKeys()
{
    std::vector<std::string> k{"type",          "time",     "dryMix",       "wetMix", "diffusionStages",
                               "allpassCutoff", "allpassQ", "lowpassCutoff"};
    for (int i = 0; i < 8; ++i)
        k.push_back("diffuserTime" + std::to_string(i));
    for (int i = 0; i < 8; ++i)
        k.push_back("fdnTime" + std::to_string(i));
    k.push_back("modulateDiffuserDelays");
    return k;
}

const std::vector<EffectType>& effectTypes()
{
    // A function-local static, so the table is built once and the references handed out stay
    // valid.
    static const std::vector<EffectType> types = {
        {"Flanger",
         "Flanger",
         "Flngr",
         "00ffcc",
         Mono,
         {"type", "rate", "depth", "feedback", "mix", "retrigger", "tempoSynced", "noteDivision"},
         [](SynthComponent& c)
         {
             auto& m = dynamic_cast<Flanger&>(c);
             m.rate.setValue(3.5f);
             m.feedback.setValue(0.9f);
             m.retrigger.setValue(1.0f);
             m.tempo.tempoSynced.store(true);
             m.tempo.noteDivision.store(-3); // kept as it comes
         }},
        {"Chorus",
         "Chorus",
         "Chor",
         "00dddd",
         Poly,
         {"type", "rate", "depth", "mix", "voices", "retrigger", "tempoSynced", "noteDivision"},
         [](SynthComponent& c)
         {
             auto& m = dynamic_cast<Chorus&>(c);
             m.voices.setValue(3.5f);
             m.mix.setValue(0.1f);
             m.tempo.noteDivision.store(40);
         }},
        {"Phaser",
         "Phaser",
         "Phas",
         "7499ff",
         Mono,
         {"type", "rate", "depth", "frequency", "feedback", "mix", "phaseSpread", "retrigger", "tempoSynced",
          "noteDivision"},
         [](SynthComponent& c)
         {
             auto& m = dynamic_cast<Phaser&>(c);
             m.frequency.setValue(2500.0f);
             m.phaseSpread.setValue(0.9f);
             m.tempo.tempoSynced.store(true);
             m.tempo.noteDivision.store(3);
         }},
        {"StereoDelay",
         "Stereo Delay",
         "Delay",
         "510fde",
         Poly,
         {"type", "feedbackL", "feedbackR", "timeL", "timeR", "dryMix", "wetMix", "filterCutoff", "tempoSyncedL",
          "tempoSyncedR"},
         [](SynthComponent& c)
         {
             auto& m = dynamic_cast<StereoDelay&>(c);
             m.timeL.setValue(1.25f);
             m.feedbackR.setValue(0.1f);
             m.filterCutoff.setValue(800.0f);
             m.tempoSyncedR.store(true);
         }},
        {"DigitalReverb", "Digital Reverb", "DRvb", "8b5cf6", Mono, reverbKeys(),
         [](SynthComponent& c)
         {
             auto& m = dynamic_cast<DigitalReverb&>(c);
             m.time.setValue(7.0f);
             m.diffuserTimes[6].setValue(0.001f);
             m.fdnTimes[2].setValue(0.1f);
             m.apQ.setValue(2.0f);
             m.modulateDiffuserDelays.setValue(0.0f);
         }},
    };
    return types;
}

// Returns the property names from "type" onward, in tree order; names saved before "type" are left
// out, and a tree without "type" gives an empty list.
std::vector<std::string> keysFromType(const juce::ValueTree& tree)
{
    std::vector<std::string> keys;
    bool started = false;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto key = tree.getPropertyName(i).toString().toStdString();
        // Once "type" has been seen the flag stays set, so "type" itself is the first key kept.
        started = started || key == "type";
        if (started)
            keys.push_back(key);
    }
    return keys;
}
} // namespace

TEST(EffectsSavedState, FactoryBuildsEachEffectWithItsIdentity)
{
    Synth synth;
    // Each entry's identity fields are compared, through the shared helper, with what the factory
    // builds.
    for (const auto& t : effectTypes())
        expectFactoryIdentity(synth, t);
}

TEST(EffectsSavedState, RoundTripsThroughAFreshModuleWithItsKeys)
{
    Synth synth;
    for (const auto& t : effectTypes())
    {
        auto m = createSynthComponent(&synth, t.type);
        t.change(*m);
        const auto saved = m->toValueTree();
        EXPECT_EQ(saved.getType().toString(), "juce::Component");
        EXPECT_EQ(saved.getProperty("type").toString(), juce::String(t.type));
        // Comparing vectors checks the order as well as the names.
        EXPECT_EQ(keysFromType(saved), t.keys) << t.type;

        auto fresh = createSynthComponent(&synth, t.type);
        // A fresh module starts at its defaults, so an equal re-save shows that every changed key
        // was read back.
        fresh->fromValueTree(saved);
        EXPECT_TRUE(fresh->toValueTree().isEquivalentTo(saved))
            << t.type << "\n"
            << saved.toXmlString() << fresh->toValueTree().toXmlString();
    }
}

TEST(EffectsSavedState, MissingKeysRestoreDefaults)
{
    Synth synth;
    for (const auto& t : effectTypes())
    {
        auto m = createSynthComponent(&synth, t.type);
        // The change is applied first, so any key that fromValueTree failed to reset would still
        // show the changed value.
        t.change(*m);
        juce::ValueTree bare("juce::Component");
        bare.setProperty("type", t.type, nullptr);
        m->fromValueTree(bare);

        auto pristine = createSynthComponent(&synth, t.type);
        auto expected = pristine->toValueTree();
        auto loaded = m->toValueTree();
        for (const auto& key : t.keys)
        {
            // This key does not take the pristine default on load: a tree without it loads with
            // modulation off, whatever a new module starts with.
            if (key == "modulateDiffuserDelays")
            {
                EXPECT_EQ(static_cast<double>(loaded.getProperty(key.c_str())), 0.0)
                    << "an old tree leaves modulation off";
                continue;
            }
            EXPECT_EQ(loaded.getProperty(key.c_str()), expected.getProperty(key.c_str())) << t.type << " " << key;
        }
    }
}

TEST(EffectsSavedState, TempoFieldsLoadAsStored)
{
    Flanger f;
    juce::ValueTree tree("juce::Component");
    // Values outside the usual set, 2 for a flag and 40 for a division, are loaded rather than
    // rejected.
    tree.setProperty("tempoSynced", 2, nullptr);
    tree.setProperty("noteDivision", 40, nullptr);
    f.fromValueTree(tree);
    EXPECT_TRUE(f.tempo.isSynced());
    EXPECT_EQ(f.tempo.division(), 40);
    EXPECT_FLOAT_EQ(f.getTempoSyncedRate(), 0.25f) << "used as the last division, at 120 BPM without a Synth";
}

/*
 * Checks the factory identity and saved state of seven utility modules: property order in
 * toValueTree, round trips through fresh modules, reset to defaults on missing or NaN keys, and
 * clamping. The table in utilityModules lists each module's type, display name, abbreviation,
 * colour and own keys in saved order. withChangedKeys turns a module's default tree into one where
 * every own key and three base keys differ. The tests load that tree with fromValueTree and read
 * it back with toValueTree.
 */
#include "engine/ModuleFactory.h"
#include "engine/Synth.h"
#include "engine/SynthComponent.h"
#include "support/FactoryIdentity.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
struct ModuleKeys
{
    const char* type;
    const char* name;
    const char* abbreviatedName;
    const char* colour;
    std::vector<const char*> keys; // the module's own keys, in saved order
};

const std::vector<ModuleKeys>& utilityModules()
{
    static const std::vector<ModuleKeys> modules = {
        {"StereoLFO",
         "Stereo LFO",
         "LFO",
         "119700",
         {"level",
          "waveType",
          "frequency_l",
          "frequency_r",
          "pulse_width_l",
          "pulse_width_r",
          "env_ratio_stage_1",
          "env_ratio_stage_2",
          "env_ratio_stage_3",
          "env_ratio_stage_4",
          "env_level_stage_1",
          "env_level_stage_2",
          "env_level_stage_3",
          "env_level_stage_4",
          "env_curve_stage_1",
          "env_curve_stage_2",
          "env_curve_stage_3",
          "env_curve_stage_4",
          "tempoSyncedL",
          "tempoSyncedR",
          "retrigger",
          "lockStereo",
          "start_phase_l",
          "start_phase_r"}},
        {"Mixer",
         "Mixer",
         "Mix",
         "93b8a5",
         {"levelChannel1", "levelChannel2", "levelChannel3", "levelChannel4", "panChannel1", "panChannel2",
          "panChannel3", "panChannel4"}},
        {"DCGenerator", "DC Generator", "DC", "d0a192", {"outputLevel"}},
        {"Amplifier", "Amplifier", "Amp", "7d8d96", {"outputLevel"}},
        {"BinaryConverter", "Binary Converter", "BinCv", "bbd4e4", {"threshold"}},
        {"Compressor",
         "Compressor",
         "Comp",
         "f79e00",
         {"inputGain", "makeupGain", "sidechain", "stereoLevelMode", "threshold", "ratio", "knee", "attack", "release",
          "gainDetectionAttack", "gainDetectionRelease"}},
        {"LevelDetector", "Level Detector", "LvlDet", "ffb133", {"inputGain", "attack", "release"}},
    };
    return modules;
}

// Saved trees start with eight base properties, then "type" at index 8, then the module's own keys
// from index 9.
constexpr int baseKeyCount = 8; // "id" ... "modulePresetName", before "type"

// Every own key moved off its default: flags set, numbers to 0.3 (clamped by the Parameter).
juce::ValueTree withChangedKeys(const juce::ValueTree& original, const ModuleKeys& m)
{
    auto tree = original.createCopy();
    for (const char* key : m.keys)
    {
        if (tree.getProperty(key).isBool())
            tree.setProperty(key, true, nullptr);
        else
            tree.setProperty(key, 0.3, nullptr);
    }
    // Three base keys change as well: bypass is turned on, the polyphony mode is set to 2 (which
    // the round-trip test expects to read back as Mono), and the id is set to 7.
    tree.setProperty("bypassed", 1.0, nullptr);
    tree.setProperty("polyphonyMode", 2, nullptr);
    tree.setProperty("id", 7, nullptr);
    return tree;
}
} // namespace

TEST(UtilityModuleStateTest, FactoryMakesEachModuleWithItsIdentityAndKeys)
{
    Synth synth;
    for (const auto& m : utilityModules())
    {
        // A null result skips the remaining tree checks for that type.
        auto module = expectFactoryIdentity(synth, {m.type, m.name, m.abbreviatedName, m.colour, Poly});
        if (module == nullptr)
            continue;

        const auto tree = module->toValueTree();
        EXPECT_EQ(tree.getType().toString(), "juce::Component");
        EXPECT_EQ(tree.getPropertyName(baseKeyCount).toString(), "type");
        EXPECT_EQ(tree.getProperty("type").toString(), m.type);
        // For example, DC Generator has one own key, so its tree must have 8 + 1 + 1 = 10
        // properties, with "outputLevel" at index 9.
        ASSERT_EQ(tree.getNumProperties(), baseKeyCount + 1 + static_cast<int>(m.keys.size())) << m.type;
        for (size_t i = 0; i < m.keys.size(); ++i)
            EXPECT_EQ(tree.getPropertyName(baseKeyCount + 1 + static_cast<int>(i)).toString(), m.keys[i]) << m.type;
    }
}

TEST(UtilityModuleStateTest, SavedStateRoundTripsThroughAFreshModule)
{
    Synth synth;
    for (const auto& m : utilityModules())
    {
        // fresh is never changed and supplies the defaults that every key must move away from.
        auto fresh = createSynthComponent(&synth, m.type);
        const auto defaults = fresh->toValueTree();

        auto first = createSynthComponent(&synth, m.type);
        first->fromValueTree(withChangedKeys(defaults, m));
        const auto saved = first->toValueTree();
        for (const char* key : m.keys)
            EXPECT_NE(saved.getProperty(key), defaults.getProperty(key)) << m.type << " did not read " << key;
        EXPECT_EQ(first->id, 7);
        EXPECT_EQ(first->getPolyphonyMode(), Mono);

        // A third module loading the saved tree must save an equivalent tree, so a second pass
        // loses or alters nothing.
        auto second = createSynthComponent(&synth, m.type);
        second->fromValueTree(saved);
        EXPECT_TRUE(second->toValueTree().isEquivalentTo(saved)) << m.type;
    }
}

TEST(UtilityModuleStateTest, AbsentOrNonNumericKeysRestoreDefaults)
{
    Synth synth;
    for (const auto& m : utilityModules())
    {
        const auto defaults = createSynthComponent(&synth, m.type)->toValueTree();
        // The absent pass loads an empty tree. The other pass sets every non-boolean key to NaN
        // and leaves the boolean keys out.
        for (bool absent : {true, false})
        {
            auto module = createSynthComponent(&synth, m.type);
            module->fromValueTree(withChangedKeys(defaults, m));

            juce::ValueTree tree("juce::Component");
            if (!absent)
                for (const char* key : m.keys)
                    if (!defaults.getProperty(key).isBool())
                        tree.setProperty(key, std::numeric_limits<double>::quiet_NaN(), nullptr);
            // The module already holds the changed state, so this shows that a missing or NaN key
            // resets to its default rather than keeping the previous value.
            module->fromValueTree(tree);

            const auto restored = module->toValueTree();
            for (const char* key : m.keys)
                EXPECT_EQ(restored.getProperty(key), defaults.getProperty(key))
                    << m.type << " " << key << (absent ? " absent" : " NaN");
        }
    }
}

TEST(UtilityModuleStateTest, OutOfRangeValuesAreClamped)
{
    Synth synth;
    auto module = createSynthComponent(&synth, "BinaryConverter");
    juce::ValueTree tree("juce::Component");
    // A threshold of 2.0 is above the range and comes back as 1.0, its upper end.
    tree.setProperty("threshold", 2.0, nullptr);
    module->fromValueTree(tree);
    EXPECT_EQ(static_cast<double>(module->toValueTree().getProperty("threshold")), 1.0);

    auto mixer = createSynthComponent(&synth, "Mixer");
    tree = juce::ValueTree("juce::Component");
    // A huge negative pan comes back as −90, the lower end of the pan range.
    tree.setProperty("panChannel3", -1.0e300, nullptr);
    mixer->fromValueTree(tree);
    EXPECT_EQ(static_cast<double>(mixer->toValueTree().getProperty("panChannel3")), -90.0);
}

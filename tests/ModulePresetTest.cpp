/*
 * Checks the module preset store end to end inside a temporary home folder. Presets saved through
 * ModulePresetList become .mpreset XML files under "module presets/<type>", are listed by name,
 * and are applied back onto a module's state tree or onto a live module. The fixture's load() sets
 * the list's type and rereads the folder, so each test writes files first and calls load() before
 * asking for names or findPreset. Older files holding a PARAMETERS list are expected to be
 * rewritten into the state form on load. Save and delete are expected to act on the file each
 * preset was read from, not on a path derived from its name.
 */
#include <gtest/gtest.h>

#include "JucePrinters.h"

#include "TemporaryHome.h"
#include "modules/Compressor.h"
#include "presets/ModulePreset.h"
#include "support/TestModules.h"

namespace
{
// Builds a module state tree as a Compressor would carry it: id 12, a name, a colour, a threshold
// and one midiConnections child. Tests use the id, name and route child to tell which parts
// applying a preset replaces and which it keeps.
juce::ValueTree compressorState(double threshold)
{
    juce::ValueTree state("juce::Component");
    state.setProperty("id", 12, nullptr);
    state.setProperty("name", "My Comp", nullptr);
    state.setProperty("colour", "46ff2e", nullptr);
    state.setProperty("type", "Compressor", nullptr);
    state.setProperty("threshold", threshold, nullptr);
    juce::ValueTree routes("midiConnections");
    routes.appendChild(juce::ValueTree("midiConnection").setProperty("source", 1, nullptr), nullptr);
    state.appendChild(routes, nullptr);
    return state;
}

// ASSERT_TRUE inside a void helper only returns from the helper, so a failed write lets the
// calling test carry on, and its later expectations fail instead.
void writeText(const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(file.replaceWithText(text));
}

// Composes an older-form preset, where MODULE_PRESET_DATA holds a PARAMETERS list instead of a
// module state child; parameters is pasted in raw, so callers pass ready-made XML elements.
juce::String olderForm(const char* name, const char* type, const char* parameters)
{
    return juce::String("<MODULE_PRESET name=\"") + name + "\" moduleType=\"" + type +
           "\"><MODULE_PRESET_DATA moduleType=\"" + type + "\"><PARAMETERS>" + parameters +
           "</PARAMETERS></MODULE_PRESET_DATA></MODULE_PRESET>";
}

// Each test gets its own TemporaryHome, so the preset folder starts empty; root and
// compressorFolder are the paths the tests expect the list to use.
class ModulePresetTest : public ::testing::Test
{
  protected:
    TemporaryHome home;
    juce::File root = home.presets().getChildFile("module presets");
    juce::File compressorFolder = root.getChildFile("Compressor");
    ModulePresetList list;

    // Calling this again rereads the folder from disk, which is how tests pick up files they wrote
    // by hand after an earlier load.
    juce::StringArray load(const char* type = "Compressor")
    {
        list.moduleType = type;
        list.load();
        return list.getPresetNames(type);
    }
};
} // namespace

TEST_F(ModulePresetTest, SavedPresetsListByNameIgnoringCaseAndTypeFilter)
{
    // Loading from an empty store creates the type's folder, which the next check relies on.
    EXPECT_TRUE(load().isEmpty());
    EXPECT_TRUE(compressorFolder.isDirectory());

    ASSERT_TRUE(list.savePreset(ModulePreset::fromModuleState("Warm Pad", "Compressor", compressorState(0.5))));
    ASSERT_TRUE(list.savePreset(ModulePreset::fromModuleState("pad", "Compressor", compressorState(0.2))));
    ASSERT_TRUE(list.savePreset(ModulePreset::fromModuleState("Bright", "Compressor", compressorState(0.3))));
    // Each hand-written file probes one filter. lower has a lower-case moduleType and is still
    // listed, so the type match ignores case. mixer has another type, nameless has no name, other
    // has the wrong root tag, broken is not well-formed, and the .xml file lacks the .mpreset
    // extension. Of these, only lower joins the three saved presets.
    writeText(compressorFolder.getChildFile("lower.mpreset"),
              "<MODULE_PRESET name=\"lower\" moduleType=\"compressor\"><MODULE_PRESET_DATA moduleType=\"Compressor\">"
              "<juce::Component type=\"Compressor\"/></MODULE_PRESET_DATA></MODULE_PRESET>");
    writeText(compressorFolder.getChildFile("mixer.mpreset"),
              "<MODULE_PRESET name=\"Mix\" moduleType=\"Mixer\"><MODULE_PRESET_DATA/></MODULE_PRESET>");
    writeText(compressorFolder.getChildFile("nameless.mpreset"), "<MODULE_PRESET moduleType=\"Compressor\"/>");
    writeText(compressorFolder.getChildFile("other.mpreset"), "<SOMETHING name=\"x\" moduleType=\"Compressor\"/>");
    writeText(compressorFolder.getChildFile("broken.mpreset"), "<MODULE_PRESET name=");
    writeText(compressorFolder.getChildFile("not a preset.xml"),
              "<MODULE_PRESET name=\"xml\" moduleType=\"Compressor\"/>");

    // The order ignores case (Bright, lower, pad, Warm Pad); a plain byte order would put every
    // upper-case name before lower and pad.
    EXPECT_EQ(load(), juce::StringArray({"Bright", "lower", "pad", "Warm Pad"}));
    // An empty type filter returns every loaded preset; the mixer file was already dropped at
    // load, so the count stays 4.
    EXPECT_EQ(list.getPresetNames({}).size(), 4);
    // The space in the preset name becomes an underscore in the file name.
    EXPECT_TRUE(compressorFolder.getChildFile("Warm_Pad.mpreset").existsAsFile());

    // The file holds the module's state without its id, in the file format.
    const auto xml = juce::parseXML(compressorFolder.getChildFile("Warm_Pad.mpreset"));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "MODULE_PRESET");
    // Attribute order is part of the format: name first, then moduleType.
    EXPECT_EQ(xml->getAttributeName(0), "name");
    EXPECT_EQ(xml->getAttributeName(1), "moduleType");
    const auto* data = xml->getChildByName("MODULE_PRESET_DATA");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getStringAttribute("moduleType"), "Compressor");
    ASSERT_EQ(data->getNumChildElements(), 1);
    EXPECT_EQ(data->getChildElement(0)->getTagName(), "juce::Component");
    // The id belongs to the module's slot, so it is stripped before the state is written.
    EXPECT_FALSE(data->getChildElement(0)->hasAttribute("id"));
    EXPECT_EQ(data->getChildElement(0)->getStringAttribute("threshold"), "0.5");

    // A Mixer list does not see the Compressor's presets.
    EXPECT_TRUE(load("Mixer").isEmpty());
}

TEST_F(ModulePresetTest, OlderParameterListsAreConvertedOnceKeepingTheModulesNameAndRoutes)
{
    const auto file = compressorFolder.getChildFile("old.mpreset");
    // Two parameters carry ids and one does not; the entry without an id is dropped during
    // conversion.
    writeText(file, olderForm("Old", "Compressor",
                              "<MODULE_PARAMETER parameterId=\"threshold\" value=\"0.25\"/>"
                              "<MODULE_PARAMETER parameterId=\"ratio\" value=\"4\"/>"
                              "<MODULE_PARAMETER value=\"9\"/>"));
    // This file's only parameter has no id, so there is nothing to convert it into.
    writeText(compressorFolder.getChildFile("useless.mpreset"),
              olderForm("Useless", "Compressor", "<MODULE_PARAMETER value=\"1\"/>"));

    EXPECT_EQ(load(), juce::StringArray({"Old", "Useless"}));
    const auto* old = list.findPreset("Old");
    ASSERT_NE(old, nullptr);
    // After conversion the preset holds a state tree, so its parameter list is empty. Its file is
    // still old.mpreset because the conversion rewrites that file in place.
    EXPECT_TRUE(old->data.parameters.isEmpty());
    EXPECT_EQ(old->file, file);

    // On disk, a state child typed as the module replaces PARAMETERS. It holds colour 000000 and
    // one attribute per parameter id, and it has no name, so applying it keeps the module's own
    // name.
    const auto xml = juce::parseXML(file);
    const auto* state = xml->getChildByName("MODULE_PRESET_DATA")->getChildElement(0);
    EXPECT_EQ(state->getTagName(), "juce::Component");
    EXPECT_EQ(xml->getChildByName("MODULE_PRESET_DATA")->getChildByName("PARAMETERS"), nullptr);
    EXPECT_EQ(state->getStringAttribute("type"), "Compressor");
    EXPECT_EQ(state->getStringAttribute("colour"), "000000");
    EXPECT_EQ(state->getStringAttribute("threshold"), "0.25");
    EXPECT_EQ(state->getStringAttribute("ratio"), "4");
    EXPECT_FALSE(state->hasAttribute("name"));

    // Applying the converted preset sets its values and keeps the module's id, name and routes.
    const auto applied = old->applyTo(compressorState(0.9));
    EXPECT_EQ(applied["threshold"].toString(), "0.25");
    EXPECT_EQ(applied["colour"].toString(), "000000");
    EXPECT_EQ(static_cast<int>(applied["id"]), 12);
    EXPECT_EQ(applied["name"].toString(), "My Comp");
    EXPECT_EQ(applied.getChildWithName("midiConnections").getNumChildren(), 1);

    // No usable parameter: listed, without state or parameters, file untouched.
    const auto* useless = list.findPreset("Useless");
    // Useless is listed under its name but holds neither form, and its file still contains
    // PARAMETERS, so nothing was written back.
    EXPECT_FALSE(useless->data.state.isValid());
    EXPECT_TRUE(useless->data.parameters.isEmpty());
    EXPECT_TRUE(compressorFolder.getChildFile("useless.mpreset").loadFileAsString().contains("PARAMETERS"));
}

TEST_F(ModulePresetTest, ApplyingACurrentPresetReplacesTheStateButNotTheId)
{
    // The saved state differs from the target in name, threshold and routes (now none), so each
    // check can tell which side a value came from.
    auto saved = compressorState(0.5);
    saved.setProperty("name", "Saved Name", nullptr);
    saved.getChildWithName("midiConnections").removeAllChildren(nullptr);
    const auto preset = ModulePreset::fromModuleState("P", "Compressor", saved);
    // fromModuleState drops the id while building the preset.
    EXPECT_FALSE(preset.data.state.hasProperty("id"));
    EXPECT_EQ(preset.data.moduleType, "Compressor");

    auto module = compressorState(0.9);
    module.setProperty("id", 3, nullptr);
    // applyTo returns a new tree. Name, threshold 0.5 and the empty route list come from the
    // preset, and id 3 comes from the target; the passed tree keeps its own threshold.
    const auto applied = preset.applyTo(module);
    EXPECT_EQ(static_cast<int>(applied["id"]), 3);
    EXPECT_EQ(applied["name"].toString(), "Saved Name");
    EXPECT_EQ(static_cast<double>(applied["threshold"]), 0.5);
    EXPECT_EQ(applied.getChildWithName("midiConnections").getNumChildren(), 0);
    EXPECT_EQ(static_cast<double>(module["threshold"]), 0.9); // the module's own tree is not touched

    // A state child carrying an id loads without it.
    writeText(compressorFolder.getChildFile("with-id.mpreset"),
              "<MODULE_PRESET name=\"I\" moduleType=\"Compressor\"><MODULE_PRESET_DATA moduleType=\"Compressor\">"
              "<juce::Component id=\"7\" type=\"Compressor\"><midiConnections id=\"1\"/></juce::Component>"
              "</MODULE_PRESET_DATA></MODULE_PRESET>");
    // Only the top-level id is removed on load; the midiConnections child keeps its own id
    // attribute.
    load();
    const auto& state = list.findPreset("I")->data.state;
    EXPECT_FALSE(state.hasProperty("id"));
    EXPECT_TRUE(state.getChild(0).hasProperty("id"));
}

TEST_F(ModulePresetTest, SaveAndDeleteActOnTheFileEachPresetCameFrom)
{
    // "Warm Pad" and "Warm_Pad" both map to Warm_Pad.mpreset: they get separate files.
    ASSERT_TRUE(list.savePreset(ModulePreset::fromModuleState("Warm_Pad", "Compressor", compressorState(0.1))));
    ASSERT_TRUE(list.savePreset(ModulePreset::fromModuleState("Warm Pad", "Compressor", compressorState(0.2))));
    EXPECT_EQ(load(), juce::StringArray({"Warm Pad", "Warm_Pad"}));
    EXPECT_TRUE(compressorFolder.getChildFile("Warm_Pad (2).mpreset").existsAsFile());

    // A file whose name says nothing about the preset inside.
    const auto odd = compressorFolder.getChildFile("something else.mpreset");
    // saveToFile writes straight to the given file, outside the list's naming; the list only meets
    // this file on its next scan.
    ASSERT_TRUE(ModulePreset::fromModuleState("Lead", "Compressor", compressorState(0.3)).saveToFile(odd));

    // Overwriting "Lead" writes into that file; no Lead.mpreset appears.
    ASSERT_TRUE(list.savePreset(ModulePreset::fromModuleState("Lead", "Compressor", compressorState(0.4))));
    EXPECT_FALSE(compressorFolder.getChildFile("Lead.mpreset").exists());
    EXPECT_EQ(
        juce::parseXML(odd)->getChildByName("MODULE_PRESET_DATA")->getChildElement(0)->getStringAttribute("threshold"),
        "0.4");

    // Deleting removes exactly that file; the others stay.
    EXPECT_TRUE(list.deletePreset("Lead"));
    EXPECT_FALSE(odd.exists());
    // Deleting Warm Pad removes its own numbered file and leaves Warm_Pad.mpreset, which belongs
    // to the other preset.
    EXPECT_TRUE(list.deletePreset("Warm Pad"));
    EXPECT_TRUE(compressorFolder.getChildFile("Warm_Pad.mpreset").existsAsFile());
    EXPECT_EQ(list.getPresetNames("Compressor"), juce::StringArray({"Warm_Pad"}));
    // An unknown name deletes nothing and returns false.
    EXPECT_FALSE(list.deletePreset("Missing"));
}

TEST_F(ModulePresetTest, HostileNamesAndTypesStayInsideTheModulePresetFolder)
{
    // Parent references, an absolute path, a tilde, forward and back separators, an empty name and
    // a blank one; every save must end up inside the Compressor folder.
    const juce::StringArray names{"../x", "/tmp/x", "~x", "..", "a/b", "", "  ", "x\\..\\y"};
    for (const auto& name : names)
    {
        const bool saved = list.savePreset(ModulePreset::fromModuleState(name, "Compressor", compressorState(0.5)));
        // Only the empty name is refused; the blank name of two spaces is saved.
        EXPECT_EQ(saved, name.isNotEmpty()) << name;
    }
    // 7 of the 8 names are listed after reloading.
    EXPECT_EQ(load().size(), names.size() - 1);

    // The type is turned into a folder name as well: ../Evil becomes the folder _._Evil under the
    // module presets root.
    list.moduleType = "../Evil";
    list.load();
    EXPECT_TRUE(root.getChildFile("_._Evil").isDirectory());

    // Walks every file under the temporary home recursively; each must sit in the Compressor
    // folder, where all the saves went. The _._Evil folder is a directory, so findFiles does not
    // return it.
    for (const auto& f : home.folder().findChildFiles(juce::File::findFiles, true, "*"))
        EXPECT_TRUE(f.isAChildOf(compressorFolder)) << f.getFullPathName();
    EXPECT_FALSE(home.presets().getChildFile("x.mpreset").exists());
}

// modulePresetFileName turns space and slash into underscores and appends .mpreset;
// copyStateWithoutId on an invalid tree gives an invalid tree.
TEST(ModulePresetFiles, NamingAndCopyingWithoutId)
{
    EXPECT_EQ(modulePresetFileName("Warm Pad"), "Warm_Pad.mpreset");
    EXPECT_EQ(modulePresetFileName("A/B"), "A_B.mpreset");
    EXPECT_FALSE(copyStateWithoutId({}).isValid());

    // An older-form preset without state writes its parameter list.
    ModulePreset preset;
    preset.name = "P";
    preset.moduleType = "Mixer";
    preset.data.moduleType = "Mixer";
    preset.data.parameters.add({"level1", 0.5});
    preset.data.parameters.add({"", 1});
    const auto tree = preset.toValueTree();
    const auto list = tree.getChildWithName("MODULE_PRESET_DATA").getChildWithName("PARAMETERS");
    ASSERT_EQ(list.getNumChildren(), 1);
    EXPECT_EQ(list.getChild(0)["parameterId"].toString(), "level1");
}

TEST_F(ModulePresetTest, AModuleSavesAndTakesBackItsPresetKeepingItsSlot)
{
    // The source's id, name, bypass and route differ from a fresh ConstantSource, so the round
    // trip shows which of them travel with the preset.
    ConstantSource source;
    source.id = 4;
    source.name = "Drone";
    source.bypass.setValue(1.0f);
    source.midiConnections.assign({MidiConnection{1, 0, 0.5f}});
    // fromModule takes the preset's type from the module itself.
    const auto preset = ModulePreset::fromModule("Held", source);
    EXPECT_EQ(preset.moduleType, "ConstantSource");
    ASSERT_TRUE(list.savePreset(preset));

    ConstantSource other;
    other.id = 9;
    load("ConstantSource");
    ASSERT_NE(list.findPreset("Held"), nullptr);
    // Applied to a live module, the preset keeps the target's id 9, brings the name, bypass and
    // route, and records its own name on the module.
    list.findPreset("Held")->applyTo(other);
    EXPECT_EQ(other.id, 9);
    EXPECT_EQ(other.name, "Drone");
    EXPECT_EQ(other.bypass.getValue(), 1.0f);
    EXPECT_EQ(other.midiConnections.size(), 1u);
    EXPECT_EQ(other.modulePresetName, "Held");

    // A converted older preset changes the values it holds, not the module's name or routes.
    writeText(root.getChildFile("ConstantSource/old.mpreset"),
              olderForm("Old", "ConstantSource", "<MODULE_PARAMETER parameterId=\"bypassed\" value=\"0\"/>"));
    load("ConstantSource");
    list.findPreset("Old")->applyTo(other);
    EXPECT_EQ(other.id, 9);
    EXPECT_EQ(other.name, "Drone");
    EXPECT_EQ(other.bypass.getValue(), 0.0f);
    EXPECT_EQ(other.colour, juce::Colour(0xff000000));
    EXPECT_EQ(other.midiConnections.size(), 1u);
}

// A module takes a preset's state whole: a parameter the preset does not hold returns to its
// default instead of keeping the module's current value; the module keeps its slot.
TEST_F(ModulePresetTest, AParameterMissingFromThePresetReturnsToItsDefault)
{
    // The target has id 7 and a non-default makeup gain; the preset's state will lack the
    // makeupGain key entirely.
    Compressor module;
    module.id = 7;
    module.threshold.setValue(0.5f);
    module.makeup_gain.setValue(6.0f);

    Compressor saved;
    saved.threshold.setValue(0.25f);
    auto state = saved.toValueTree();
    // Removing the key, rather than storing some value for it, is what makes the parameter missing
    // from the preset.
    state.removeProperty("makeupGain", nullptr);
    ModulePreset::fromModuleState("Partial", "Compressor", state).applyTo(module);

    EXPECT_EQ(module.id, 7);
    EXPECT_FLOAT_EQ(module.threshold.getValue(), 0.25f);
    // The missing key yields the default, not the module's earlier 6.0.
    EXPECT_EQ(module.makeup_gain.getValue(), module.makeup_gain.defaultValue);
    EXPECT_EQ(module.modulePresetName, "Partial");
}

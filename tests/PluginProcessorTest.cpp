/*
 * Tests the plugin processor as hosts and the standalone app see it: its name, buses and layout
 * rules, host tempo sync, preset folders, the start-up preset, the resources folder, and the
 * ending of notes on release and reset. The fixture's make builds each processor over a fresh
 * temporary preset folder and sets the wrapper type for that one construction only.
 * writeStartupPreset puts a file where the processor looks for its start-up preset, and
 * presetFileWith wraps PresetData in the PRESET and METADATA envelope that such a file uses.
 * TearDown deletes the folder, so no test sees another's files.
 */
#include "TemporaryHome.h"
#include "engine/AudioPluginAudioProcessor.h"
#include "engine/TemporaryFolder.h"
#include "modules/DigitalReverb.h"
#include "presets/PresetOptions.h"
#include "support/PatchTestModules.h"

#include <gtest/gtest.h>

namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;

class PluginProcessor : public ::testing::Test
{
  protected:
    PatchTestTypes types;
    // A new folder per test, so presets written by one test never reach another.
    const juce::File root = createUniqueTemporaryFolder("MorvaneProcessor");
    const juce::File presets = root.getChildFile("Presets");
    // The processor tries this preset at start-up; the tests expect its location to become Factory
    // / Default / Long Flute when it loads.
    const juce::File startupPreset = presets.getChildFile("Factory/Factory.library/Default.bank/Long Flute.preset");

    void TearDown() override { root.deleteRecursively(); }

    std::unique_ptr<AudioPluginAudioProcessor> make(Wrapper type = Wrapper::wrapperType_VST3,
                                                    const juce::File& resources = {})
    {
        // JUCE reads this static when the next processor is built, which decides whether it acts
        // as a plugin or as the standalone app.
        juce::AudioProcessor::setTypeOfNextNewPlugin(type);
        auto p = std::make_unique<AudioPluginAudioProcessor>(
            presets, resources == juce::File() ? root.getChildFile("Resources") : resources);
        // Restored at once so processors built later, here or elsewhere, do not inherit the chosen
        // type.
        juce::AudioProcessor::setTypeOfNextNewPlugin(Wrapper::wrapperType_Undefined);
        return p;
    }

    void writeStartupPreset(const juce::String& text)
    {
        // The bank folders do not exist yet in a fresh root, and the file cannot be written
        // without them.
        startupPreset.getParentDirectory().createDirectory();
        ASSERT_TRUE(startupPreset.replaceWithText(text));
    }

    static juce::String presetFileWith(const PresetData& data)
    {
        // The envelope carries a fixed uuid and an empty METADATA with no version, followed by the
        // preset data itself.
        juce::ValueTree preset("PRESET");
        preset.setProperty("uuid", "00000000-0000-0000-0000-000000000001", nullptr);
        preset.appendChild(juce::ValueTree("METADATA"), nullptr);
        preset.appendChild(data.toValueTree(), nullptr);
        return preset.toXmlString();
    }

    static juce::AudioProcessor::BusesLayout layoutOf(juce::Array<juce::AudioChannelSet> inputs,
                                                      juce::Array<juce::AudioChannelSet> outputs)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = inputs;
        layout.outputBuses = outputs;
        return layout;
    }
};
} // namespace

TEST_F(PluginProcessor, PresentsItselfToHostsAsOneInstrument)
{
    auto p = make();
    EXPECT_EQ(p->getName(), "Morvane");
    EXPECT_EQ(p->getAlternateDisplayNames(), juce::StringArray{"Morv"});
    EXPECT_TRUE(p->acceptsMidi());
    EXPECT_FALSE(p->producesMidi());
    EXPECT_FALSE(p->isMidiEffect());
    EXPECT_EQ(p->getTailLengthSeconds(), 0.0);
    EXPECT_EQ(p->getNumPrograms(), 1);
    EXPECT_EQ(p->getCurrentProgram(), 0);
    EXPECT_EQ(p->getProgramName(0), "Default");
    EXPECT_TRUE(p->getParameters().isEmpty());
    EXPECT_TRUE(p->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor(p->createEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_GE(editor->getWidth(), 1250);
    EXPECT_LE(editor->getWidth(), 3000);
}

TEST_F(PluginProcessor, DeclaresMainInputSidechainAndOutput)
{
    auto p = make();
    ASSERT_EQ(p->getBusCount(true), 2);
    ASSERT_EQ(p->getBusCount(false), 1);
    EXPECT_EQ(p->getBus(true, 0)->getName(), "Main Input");
    EXPECT_TRUE(p->getBus(true, 0)->isEnabled());
    EXPECT_EQ(p->getBus(true, 1)->getName(), "Sidechain");
    EXPECT_FALSE(p->getBus(true, 1)->isEnabled());
    EXPECT_EQ(p->getBus(true, 1)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ(p->getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(p->getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST_F(PluginProcessor, BusLayoutRulesDifferOnlyInTheSidechainTest)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const auto off = juce::AudioChannelSet::disabled();
    const auto surround = juce::AudioChannelSet::create5point1();
    struct Case
    {
        juce::AudioProcessor::BusesLayout layout;
        bool plugin;
        bool standalone;
    };
    // Each case gives the expected answer for the plugin and for the standalone. The two differ
    // only for a surround sidechain, which the standalone accepts and the plugin rejects. Both
    // reject a mono or missing output and a mono main input, while a disabled or absent input list
    // passes.
    const Case cases[] = {
        {layoutOf({stereo, off}, {stereo}), true, true},
        {layoutOf({off, off}, {stereo}), true, true},
        {layoutOf({stereo, stereo}, {stereo}), true, true},
        {layoutOf({stereo, mono}, {stereo}), true, true},
        {layoutOf({stereo, surround}, {stereo}), false, true},
        {layoutOf({stereo, off}, {mono}), false, false},
        {layoutOf({stereo, off}, {}), false, false},
        {layoutOf({mono, off}, {stereo}), false, false},
        {layoutOf({}, {stereo}), true, true},
    };
    auto plugin = make(Wrapper::wrapperType_VST3);
    auto standalone = make(Wrapper::wrapperType_Standalone);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // The index is streamed so a failure names its case.
        EXPECT_EQ(plugin->isBusesLayoutSupported(cases[i].layout), cases[i].plugin) << i;
        EXPECT_EQ(standalone->isBusesLayoutSupported(cases[i].layout), cases[i].standalone) << i;
    }
}

TEST_F(PluginProcessor, HostSyncIsOnInThePluginAndOffInTheStandalone)
{
    EXPECT_TRUE(make(Wrapper::wrapperType_VST3)->synth.useHostBpm.load());
    auto standalone = make(Wrapper::wrapperType_Standalone);
    EXPECT_FALSE(standalone->synth.useHostBpm.load());
    // With host sync off, the standalone runs at the engine's own 120 BPM.
    EXPECT_EQ(standalone->synth.getBpm(), 120.0);
}

TEST_F(PluginProcessor, WithoutDefaultPresetStartsFromTheEmptyInitPatch)
{
    auto p = make();
    // Construction creates both preset folders even when no preset exists.
    EXPECT_TRUE(presets.getChildFile("Factory").isDirectory());
    EXPECT_TRUE(presets.getChildFile("User").isDirectory());
    EXPECT_EQ(p->factoryPresetDir, presets.getChildFile("Factory"));
    EXPECT_EQ(p->userPresetDir, presets.getChildFile("User"));
    EXPECT_EQ(p->currentPreset, PresetLocation("User", "Default", "Init"));
    EXPECT_TRUE(p->registry.components.empty());
    // The Init patch's master volume of 0.125, keytrack centre of 60 and 120 BPM are the engine's
    // defaults.
    EXPECT_EQ(p->synth.masterVolume.getValue(), 0.125f);
    EXPECT_EQ(p->synth.keytrackCentre.load(), 60);
    EXPECT_EQ(p->synth.bpm.load(), 120.0);
    ASSERT_NE(p->presetStore.findLibrary("Factory"), nullptr);
}

TEST_F(PluginProcessor, LoadsTheFactoryLongFlutePresetAtStartUp)
{
    PresetData data;
    data.components.add(testSourceTree(12, 0.5f));
    data.connections.add({12, -1, "mainOut", 1.0f, 1.0f, 1.0f});
    data.globalSettings.setProperty("volume", 0.7, nullptr);
    writeStartupPreset(presetFileWith(data));

    auto p = make();
    EXPECT_EQ(p->currentPreset, PresetLocation("Factory", "Default", "Long Flute"));
    ASSERT_EQ(p->registry.components.size(), 1u);
    EXPECT_EQ(p->registry.components[0]->id, 12);
    // One active component shows the loaded module reached the synth, not only the registry.
    EXPECT_EQ(p->synth.activeComponents().size(), 1u);
    EXPECT_FLOAT_EQ(p->synth.masterVolume.getValue(), 0.7f);
}

// A start-up preset of an older version is migrated on its way in, as the store migrates its own
// copy: colours written with their alpha digits first, and (before 1.0.4) halved reverb times.
TEST_F(PluginProcessor, StartUpPresetOfAnOlderVersionIsMigrated)
{
    PresetData data;
    auto source = testSourceTree(3, 0.5f);
    source.setProperty("colour", "ff123456", nullptr);
    data.components.add(source);
    DigitalReverb reverb;
    reverb.id = 4;
    reverb.time.setValue(1.5f);
    data.components.add(reverb.toValueTree());
    juce::ValueTree preset("PRESET");
    preset.setProperty("uuid", "00000000-0000-0000-0000-000000000001", nullptr);
    juce::ValueTree metadata("METADATA");
    // 1.0.3 lies before 1.0.4, so the reverb migration applies as well as the colour one.
    metadata.setProperty("version", "1.0.3", nullptr);
    preset.appendChild(metadata, nullptr);
    preset.appendChild(data.toValueTree(), nullptr);
    writeStartupPreset(preset.toXmlString());

    auto p = make();
    EXPECT_EQ(p->currentPreset, PresetLocation("Factory", "Default", "Long Flute"));
    ASSERT_NE(p->registry.findComponent(3), nullptr);
    // The colour string "ff123456" must be read as 0xff123456.
    EXPECT_EQ(p->registry.findComponent(3)->colour, juce::Colour(0xff123456));
    auto loaded = std::dynamic_pointer_cast<DigitalReverb>(p->registry.findComponent(4));
    ASSERT_NE(loaded, nullptr);
    // The saved reverb time of 1.5 comes back doubled, as 3.0.
    EXPECT_FLOAT_EQ(loaded->time.getValue(), 3.0f);
}

// A default preset that cannot be used, or whose modules memory cannot hold, leaves the empty
// patch, named as such.
TEST_F(PluginProcessor, UnusableDefaultPresetFallsBackToInit)
{
    PresetData starving;
    starving.components.add(testSourceTree(1));
    starving.components.add(hungryModuleTree(2, true));
    // The cases are an empty file, unclosed XML, text that is not XML, a PRESET with no
    // PRESET_DATA, and a well-formed preset whose second module cannot be built. In the last case
    // module 1 is dropped too, so a patch is taken whole or not at all.
    const juce::String contents[] = {"", "<PRESET><PRESET_DATA>", "not xml at all",
                                     "<PRESET uuid=\"x\"><METADATA/></PRESET>", presetFileWith(starving)};
    for (const auto& text : contents)
    {
        SCOPED_TRACE(text);
        writeStartupPreset(text);
        auto p = make();
        EXPECT_EQ(p->currentPreset, PresetLocation("User", "Default", "Init"));
        EXPECT_TRUE(p->registry.components.empty());
        // After every failed start-up no HungryModule may remain counted as live.
        EXPECT_EQ(HungryModule::live, 0);
    }

    // A folder now stands at the preset's path: the name exists, but there is no file to read.
    startupPreset.deleteFile();
    startupPreset.createDirectory();
    auto p = make();
    EXPECT_EQ(p->currentPreset, PresetLocation("User", "Default", "Init"));
}

TEST_F(PluginProcessor, LoadsTheWordListsFromItsResourcesFolder)
{
    // The word lists are a singleton, so this call fills the lists shared by every processor.
    make(Wrapper::wrapperType_VST3, juce::File(MORVANE_TEST_RESOURCES));
    EXPECT_FALSE(PresetOptions::getInstance().getCategories().isEmpty());
    EXPECT_FALSE(PresetOptions::getInstance().getDescriptors().isEmpty());

    // Loading from a folder that does not exist empties the lists; earlier lists are replaced, not
    // kept.
    make(Wrapper::wrapperType_VST3, root.getChildFile("missing"));
    EXPECT_TRUE(PresetOptions::getInstance().getCategories().isEmpty());
}

TEST_F(PluginProcessor, ResourcesLieBesideTheProgramOrInTheBundlesContentsFolder)
{
    const juce::File program("/opt/Morvane/Morvane");
    const juce::File plugin("/usr/lib/vst3/Morvane.vst3/Contents/x86_64-linux/Morvane.so");
    // For the standalone, Resources sits beside the executable. For the plugin it goes two levels
    // up, from x86_64-linux to Contents, and Resources is placed there.
    EXPECT_EQ(AudioPluginAudioProcessor::resourcesFolderFor(program, true), juce::File("/opt/Morvane/Resources"));
    EXPECT_EQ(AudioPluginAudioProcessor::resourcesFolderFor(plugin, false),
              juce::File("/usr/lib/vst3/Morvane.vst3/Contents/Resources"));
}

// The real constructor keeps presets in the user's application-data folder.
TEST_F(PluginProcessor, DefaultConstructionUsesTheApplicationDataFolder)
{
    TemporaryHome home;
    AudioPluginAudioProcessor p;
    // The folder the default constructor is expected to choose under the temporary home.
    const auto expected = home.presets();
    EXPECT_EQ(p.factoryPresetDir, expected.getChildFile("Factory"));
    EXPECT_EQ(p.userPresetDir, expected.getChildFile("User"));
    EXPECT_TRUE(p.factoryPresetDir.isDirectory());
    EXPECT_TRUE(p.userPresetDir.isDirectory());
}

TEST_F(PluginProcessor, ReleaseAndResetEndAllNotes)
{
    auto p = make();
    for (int which = 0; which < 2; ++which)
    {
        // Voices are marked active directly, without playing notes. Round 0 ends them through
        // releaseResources and round 1 through reset.
        p->synth.voices[4].active = true;
        p->synth.voices[9].active = true;
        if (which == 0)
            p->releaseResources();
        else
            p->reset();
        for (const auto& v : p->synth.voices)
            EXPECT_FALSE(v.active) << which;
    }
}

/*
 * Checks the library that ships in the resources folder. The checked-in files must match what
 * FactoryLibrary::build and write generate. Installing the library into an empty folder and
 * loading it through PresetStore must list every preset with valid metadata. Each preset must
 * apply to a processor exactly, play audibly and, unless it is a sequence, fall silent.
 * InstalledFactory does the install-and-load step and hands out every preset except Init with its
 * patch read from file. The last test constructs a processor over an empty presets folder to check
 * that first start installs the library and plays.
 */
#include "tools/factory/FactoryLibrary.h"
#include "engine/AudioPluginAudioProcessor.h"
#include "engine/HeadlessRenderer.h"
#include "engine/ModuleFactory.h"
#include "engine/TemporaryFolder.h"
#include "presets/FactoryLibraryInstaller.h"
#include "presets/PresetOptions.h"
#include "presets/PresetStore.h"
#include "tools/factory/Audition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <set>

namespace
{
// The resources folder path comes from a compile-time definition; shippedLibrary is the library
// folder inside it that install copies from.
const juce::File shippedResources{MORVANE_TEST_RESOURCES};
const juce::File shippedLibrary = shippedResources.getChildFile(FactoryLibraryInstaller::libraryFolderName);

// Preset files carry their dates in local time; the generator writes them in UTC.
class ScopedUtc
{
  public:
    ScopedUtc()
    {
        // Saved so the destructor can restore the caller's TZ exactly, or unset it again; tzset
        // makes the C library reread the zone at once.
        if (const char* tz = std::getenv("TZ"))
            saved = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~ScopedUtc()
    {
        if (saved)
            ::setenv("TZ", saved->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    // Empty when TZ was unset before construction.
    std::optional<std::string> saved;
};

std::map<juce::String, juce::String> contentsBelow(const juce::File& root)
{
    std::map<juce::String, juce::String> files;
    for (const auto& f : root.findChildFiles(juce::File::findFiles, true, "*"))
        files[f.getRelativePathFrom(root)] = f.loadFileAsString().replace("\r\n", "\n");
    return files;
}

// The shipped library as the program meets it: installed into an empty factory folder and read by
// the preset store.
class InstalledFactory
{
  public:
    InstalledFactory()
    {
        const auto factory = root.getChildFile("Factory");
        factory.createDirectory();
        // The result is stored, not asserted, so each test decides whether to check it.
        installResult = FactoryLibraryInstaller::install(shippedResources, factory);
        store.initialise(factory, root.getChildFile("User"));
    }
    ~InstalledFactory() { root.deleteRecursively(); }

    // Every preset of the library but "Init", with its patch read from its file.
    std::vector<Preset> presets() const
    {
        // Walks only the library named FactoryLibrary::name, through every bank, skipping the
        // preset named Init.
        std::vector<Preset> all;
        for (const auto& library : store.libraries)
            if (library.name == FactoryLibrary::name)
                for (const auto& bank : library.banks)
                    for (const auto& preset : bank.presets)
                        if (preset.metadata.name != "Init")
                        {
                            const auto patch = preset.readPatch();
                            // An unreadable patch is reported but the preset is still returned
                            // with default PresetData, so the loop continues.
                            EXPECT_TRUE(patch) << preset.metadata.name;
                            all.push_back(preset);
                            all.back().data = patch.value_or(PresetData());
                        }
        return all;
    }

    // Each instance gets its own unique folder, removed with everything installed by the
    // destructor.
    const juce::File root = createUniqueTemporaryFolder("MorvaneFactory");
    FactoryLibraryInstaller::Result installResult;
    PresetStore store;
};

juce::StringArray wordList(const char* file, const char* key)
{
    juce::StringArray words;
    readJsonStringArray(shippedResources.getChildFile(file), key, words);
    return words;
}

std::set<juce::String> moduleTypes(const juce::Array<juce::ValueTree>& trees)
{
    std::set<juce::String> types;
    for (const auto& tree : trees)
        types.insert(tree["type"].toString());
    return types;
}
} // namespace

// The library in the repository is exactly what the generator makes: nobody edited the files by
// hand, and no change to a sound was left ungenerated.
TEST(FactoryLibrary, ShippedFilesAreWhatTheGeneratorWrites)
{
    ScopedUtc utc;
    const auto folder = createUniqueTemporaryFolder("MorvaneFactoryGenerated");
    const auto generated = folder.getChildFile(FactoryLibraryInstaller::libraryFolderName);
    // Generated into a temporary folder while TZ is UTC, so the dates written do not depend on the
    // machine's zone.
    ASSERT_TRUE(FactoryLibrary::write(FactoryLibrary::build(), generated));

    const auto expected = contentsBelow(generated);
    const auto shipped = contentsBelow(shippedLibrary);
    // Checked in both directions: every generated file must be shipped with the same text, and
    // every shipped file must be one the generator makes.
    for (const auto& [path, text] : expected)
    {
        const auto it = shipped.find(path);
        EXPECT_TRUE(it != shipped.end() && it->second == text)
            << path << " is missing or out of date: rebuild and run MorvaneFactoryLibrary";
    }
    for (const auto& [path, text] : shipped)
        EXPECT_TRUE(expected.count(path) == 1) << path << " is not made by the generator";
    folder.deleteRecursively();
}

TEST(FactoryLibrary, InstallsAndListsEveryPresetWithItsMetadata)
{
    InstalledFactory factory;
    ASSERT_EQ(factory.installResult, FactoryLibraryInstaller::Result::installed);
    // The shipped manifest's version must be the one the generator stamps.
    EXPECT_EQ(FactoryLibraryInstaller::readVersion(shippedLibrary), FactoryLibrary::version);

    auto* library = factory.store.findLibrary(FactoryLibrary::name);
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(library->isFactory);
    const auto defaultBank = library->getBankNames().indexOf("Default");
    ASSERT_GE(defaultBank, 0);
    // The preset the first-start test expects must exist in the Default bank.
    EXPECT_NE(library->banks.getReference(defaultBank).findPreset("Long Flute"), nullptr);

    const auto presets = factory.presets();
    // At least 13 presets besides Init.
    EXPECT_GE(presets.size(), 13u);
    const auto categories = wordList("categories.json", "categories");
    const auto descriptors = wordList("descriptors.json", "descriptors");
    std::set<juce::String> ids;
    for (const auto& preset : presets)
    {
        const auto& m = preset.metadata;
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.author, "Brightmoor Audio");
        EXPECT_EQ(m.version, PresetMetadata::currentVersion);
        EXPECT_TRUE(categories.contains(m.category)) << m.category;
        EXPECT_FALSE(m.descriptors.isEmpty());
        for (const auto& d : m.descriptors)
            EXPECT_TRUE(descriptors.contains(d)) << d;
        EXPECT_TRUE(m.description.isNotEmpty());
        // insert returns false for a uuid already seen, so a duplicated id fails here.
        EXPECT_TRUE(ids.insert(preset.uuid.toString()).second) << "id used twice";
    }
}

TEST(FactoryLibrary, PresetsTogetherUseEveryModuleType)
{
    InstalledFactory factory;
    std::set<juce::String> used;
    std::set<juce::String> categories;
    for (const auto& preset : factory.presets())
    {
        used.merge(moduleTypes(preset.data.components));
        used.merge(moduleTypes(preset.data.midiComponents));
        categories.insert(preset.metadata.category);
    }

    std::set<juce::String> all;
    // Audio and MIDI type names together must equal the types the presets use: every registered
    // type appears somewhere, and no preset uses an unregistered one.
    for (const auto* names : {&audioModuleTypeNames(), &midiModuleTypeNames()})
        for (const auto& type : *names)
            all.insert(juce::String(type));
    EXPECT_EQ(used, all);
    // The set holds each category once, so a count of 1 means at least one preset uses it.
    for (const auto* category : {"Bass", "Lead", "Pad", "Keys", "Pluck", "Effect", "Sequence"})
        EXPECT_EQ(categories.count(category), 1u) << category;
}

// Applied to a processor, every preset builds all its modules and connections, and captures back
// to the same patch: nothing is dropped, clamped or left unread on the way.
TEST(FactoryLibrary, EveryPresetAppliesWhole)
{
    InstalledFactory factory;
    for (const auto& preset : factory.presets())
    {
        SCOPED_TRACE(preset.metadata.name);
        // A fresh renderer for each preset, so no state carries over between them.
        HeadlessRenderer renderer;
        auto& processor = renderer.getProcessor();
        renderer.applyPatch(preset.data);

        // One registered component per component in the patch, so none failed to build.
        EXPECT_EQ(processor.registry.components.size(), static_cast<size_t>(preset.data.components.size()));
        EXPECT_EQ(processor.registry.midiComponents.size(), static_cast<size_t>(preset.data.midiComponents.size()));

        PresetData captured;
        captured.capture(&processor.registry);
        EXPECT_EQ(captured.connections.size(), preset.data.connections.size());
        // Comparing the serialised XML catches any value changed on the way in or out, not just
        // differing counts.
        EXPECT_EQ(captured.toValueTree().toXmlString(), preset.data.toValueTree().toXmlString());
    }
}

// A chord held and released: finite, clearly audible, well below full scale, and silent again
// after the release (a sequence keeps playing while the transport runs).
TEST(FactoryLibrary, EveryPresetPlaysAndDiesAway)
{
    InstalledFactory factory;
    for (const auto& preset : factory.presets())
    {
        SCOPED_TRACE(preset.metadata.name);
        const auto audition = Audition::play(preset.data);
        EXPECT_TRUE(audition.finite);
        EXPECT_LT(audition.peak, 0.5f);
        EXPECT_GT(audition.peak, 0.05f);
        EXPECT_GT(audition.soundingRms, 0.01f);
        // Sequences are exempt from the silence check because they keep playing.
        if (preset.metadata.category != "Sequence")
        {
            EXPECT_LT(audition.finalPeak, 0.001f);
        }
    }
}

// A user who never ran anything but the program: the first start installs the factory library
// and plays "Long Flute" on the first note.
TEST(FactoryLibrary, FirstStartPlaysLongFlute)
{
    const auto root = createUniqueTemporaryFolder("MorvaneFirstStart");
    {
        // The presets folder does not exist yet; constructing the processor must install the
        // library and load Long Flute.
        AudioPluginAudioProcessor processor(root.getChildFile("Presets"), shippedResources);
        EXPECT_EQ(FactoryLibraryInstaller::readVersion(processor.factoryPresetDir.getChildFile("Factory.library")),
                  FactoryLibrary::version);
        EXPECT_EQ(processor.currentPreset, PresetLocation("Factory", "Default", "Long Flute"));
        EXPECT_FALSE(processor.registry.components.empty());

        processor.setRateAndBufferSizeDetails(44100.0, 512);
        processor.prepareToPlay(44100.0, 512);
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        // 40 blocks of 512 samples at 44.1 kHz is about 0.46 s; the note-on at the first sample is
        // never released, and only channel 0's peak is tracked.
        for (int block = 0; block < 40; ++block)
        {
            buffer.clear();
            midi.clear();
            if (block == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 72, static_cast<juce::uint8>(100)), 0);
            processor.processBlock(buffer, midi);
            peak = std::max(peak, buffer.getMagnitude(0, 512));
        }
        EXPECT_GT(peak, 0.05f);
        processor.releaseResources();
    }
    root.deleteRecursively();
}

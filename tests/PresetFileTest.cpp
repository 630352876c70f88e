/*
 * Tests how a Preset is written to and read from a file. A written file has a fixed XML layout: a
 * 32-digit hex uuid and METADATA attributes in a set order. Reading fills defaults for missing
 * parts, cuts or pads the uuid to 16 bytes, and migrates versions 1.0.3 and 1.0.4 to 1.0.5. A
 * migrated file is written back only when readFromFile or readHeadFromFile is given a change
 * journal folder; without one, as factory files are read, the file stays byte for byte as it was.
 * readHeadFromFile reads the id and metadata alone, and readPatch reads the patch from the same
 * file later.
 */
#include <gtest/gtest.h>

#include "JucePrinters.h"

#include "presets/Preset.h"
#include "presets/PresetFolders.h"

namespace
{
// Uses a hidden temporary file's path as a folder: the directory is created on construction and
// deleted with all its contents on destruction. temp is declared before folder, so its path exists
// when folder is initialised.
struct TempFolder
{
    juce::TemporaryFile temp{"", juce::TemporaryFile::useHiddenFile};
    juce::File folder = temp.getFile();
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};

// Builds a PRESET tree with an optional uuid and an optional version, where nullptr leaves the
// property out. It has a METADATA named "Pad" and an empty PRESET_DATA taken from a default
// PresetData.
juce::ValueTree presetTree(const char* uuid, const char* version)
{
    juce::ValueTree preset("PRESET");
    if (uuid != nullptr)
        preset.setProperty("uuid", uuid, nullptr);
    juce::ValueTree metadata("METADATA");
    metadata.setProperty("name", "Pad", nullptr);
    if (version != nullptr)
        metadata.setProperty("version", version, nullptr);
    preset.appendChild(metadata, nullptr);
    preset.appendChild(PresetData().toValueTree(), nullptr);
    return preset;
}

// Builds a component node with only a type, enough for the migration checks, which match on type.
juce::ValueTree moduleTree(const char* type)
{
    juce::ValueTree m("juce::Component");
    m.setProperty("type", type, nullptr);
    return m;
}

// A preset of version 1.0.3 (none stored) with a reverb whose time migrating doubles to 0.5.
juce::String olderPresetText()
{
    auto tree = presetTree("00112233445566778899aabbccddeeff", nullptr);
    tree.getChildWithName("PRESET_DATA")
        .getChildWithName("COMPONENTS")
        .appendChild(moduleTree("DigitalReverb").setProperty("time", "0.25", nullptr), nullptr);
    // Returns text rather than a tree, so tests can write it to files and later compare the file
    // contents exactly.
    return tree.createXml()->toString();
}

void writeText(const juce::File& file, const juce::String& text)
{
    // A fatal assertion inside a void helper returns only from the helper. The calling test goes
    // on, with the failure recorded.
    ASSERT_TRUE(file.replaceWithText(text));
}
} // namespace

TEST(PresetFile, WritesTheFileFormat)
{
    TempFolder dir;
    Preset preset;
    preset.metadata.name = "Warm Pad";
    preset.metadata.author = "Me";
    preset.metadata.descriptors = {"soft", "wide"};
    // juce::Time counts months from zero, so month 2 appears as 03 in the ISO text checked below,
    // with milliseconds 789 after the seconds.
    preset.metadata.dateCreated = juce::Time(2024, 2, 3, 4, 5, 6, 789);
    const auto file = dir.folder.getChildFile("Warm Pad.preset");
    ASSERT_TRUE(preset.writeToFile(file));

    const auto text = file.loadFileAsString();
    // Files begin with an XML declaration and use CRLF line endings.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE(text.contains("\r\n"));

    const auto xml = juce::parseXML(file);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "PRESET");
    // The root holds only the uuid attribute: the 16 raw bytes written as 32 lowercase hex digits
    // with no separators, since the group size is 0.
    ASSERT_EQ(xml->getNumAttributes(), 1);
    const auto uuid = xml->getStringAttribute("uuid");
    EXPECT_EQ(uuid.length(), 32);
    EXPECT_TRUE(uuid.containsOnly("0123456789abcdef"));
    EXPECT_EQ(uuid, juce::String::toHexString(preset.uuid.getRawData(), 16, 0));

    ASSERT_EQ(xml->getNumChildElements(), 2);
    const auto* metadata = xml->getChildElement(0);
    EXPECT_EQ(metadata->getTagName(), "METADATA");
    EXPECT_EQ(xml->getChildElement(1)->getTagName(), "PRESET_DATA");

    // All nine attributes are written, even empty ones such as tags, and always in this order.
    const char* order[] = {"name",     "author",      "dateCreated", "dateModified", "version",
                           "category", "description", "descriptors", "tags"};
    ASSERT_EQ(metadata->getNumAttributes(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(metadata->getAttributeName(i), order[i]);
    // Lists are joined with commas and no escaping. A descriptor that contains a comma therefore
    // splits in two when read, as the next test shows with "a,b".
    EXPECT_EQ(metadata->getStringAttribute("descriptors"), "soft,wide");
    EXPECT_EQ(metadata->getStringAttribute("tags"), "");
    // A new Preset's version defaults to 1.0.5, and that value is what is written.
    EXPECT_EQ(metadata->getStringAttribute("version"), "1.0.5");
    // Dates are stored as ISO 8601 text, including milliseconds.
    EXPECT_EQ(metadata->getStringAttribute("dateCreated"), preset.metadata.dateCreated.toISO8601(true));
    EXPECT_TRUE(metadata->getStringAttribute("dateCreated").startsWith("2024-03-03T04:05:06.789"));
}

TEST(PresetFile, WriteThenReadGivesBackEveryField)
{
    TempFolder dir;
    Preset preset;
    preset.metadata.name = "Bass";
    preset.metadata.author = "A";
    preset.metadata.category = "Bass";
    preset.metadata.description = "Deep";
    preset.metadata.descriptors = {"dark", "a,b"};
    preset.metadata.tags = {"x"};
    // Both times are built from milliseconds since the epoch and must come back exact to the
    // millisecond.
    preset.metadata.dateCreated = juce::Time(123456789012LL);
    preset.metadata.dateModified = juce::Time(1700000000123LL);
    preset.data.components.add(moduleTree("Oscillator"));
    preset.data.globalSettings.setProperty("bpm", 99.0, nullptr);

    const auto file = dir.folder.getChildFile("Bass.preset");
    ASSERT_TRUE(preset.writeToFile(file));
    const auto back = Preset::readFromFile(file, changeJournalFolder(dir.folder));

    EXPECT_EQ(back.uuid, preset.uuid);
    EXPECT_EQ(back.metadata.name, "Bass");
    EXPECT_EQ(back.metadata.author, "A");
    EXPECT_EQ(back.metadata.category, "Bass");
    EXPECT_EQ(back.metadata.description, "Deep");
    EXPECT_EQ(back.metadata.version, "1.0.5");
    EXPECT_EQ(back.metadata.dateCreated.toMilliseconds(), 123456789012LL);
    EXPECT_EQ(back.metadata.dateModified.toMilliseconds(), 1700000000123LL);
    // The single descriptor "a,b" comes back as two descriptors, "a" and "b".
    EXPECT_EQ(back.metadata.descriptors, juce::StringArray({"dark", "a", "b"}));
    EXPECT_EQ(back.metadata.tags, juce::StringArray({"x"}));
    ASSERT_EQ(back.data.components.size(), 1);
    EXPECT_EQ(back.data.components[0]["type"].toString(), "Oscillator");
    EXPECT_EQ(back.data.getBpm(), 99.0);
}

TEST(PresetFile, MissingPiecesTakeTheirDefaults)
{
    // No METADATA: the new-preset defaults, no migration.
    auto noMetadata = presetTree("00112233445566778899aabbccddeeff", nullptr);
    // Without METADATA the preset counts as new: its name is empty, its version is current and no
    // migration runs. The reverb time therefore stays the string "0.25".
    noMetadata.removeChild(noMetadata.getChildWithName("METADATA"), nullptr);
    noMetadata.getChildWithName("PRESET_DATA")
        .getChildWithName("COMPONENTS")
        .appendChild(moduleTree("DigitalReverb").setProperty("time", "0.25", nullptr), nullptr);
    const auto bare = Preset::fromValueTree(noMetadata);
    EXPECT_EQ(bare.metadata.name, "");
    EXPECT_EQ(bare.metadata.version, "1.0.5");
    EXPECT_EQ(bare.data.components[0]["time"].toString(), "0.25");

    // METADATA without properties: the stored-preset defaults.
    juce::ValueTree emptyMetadata("PRESET");
    emptyMetadata.appendChild(juce::ValueTree("METADATA"), nullptr);
    const auto stored = Preset::fromValueTree(emptyMetadata);
    EXPECT_EQ(stored.metadata.name, "Untitled");
    EXPECT_EQ(stored.metadata.dateCreated.toMilliseconds(), 0);
    EXPECT_TRUE(stored.uuid.isNull());
    EXPECT_EQ(stored.metadata.version, "1.0.5"); // migrated from the default "1.0.3"

    // The uuid "01" is only one byte and is padded. A dateCreated that cannot be parsed reads as 0
    // ms.
    auto badDate = presetTree("01", "1.0.5");
    badDate.getChildWithName("METADATA").setProperty("dateCreated", "yesterday", nullptr);
    EXPECT_EQ(Preset::fromValueTree(badDate).metadata.dateCreated.toMilliseconds(), 0);

    auto lists = presetTree("01", "1.0.5");
    lists.getChildWithName("METADATA").setProperty("tags", "a,, b", nullptr);
    // Tags split at every comma with no trimming: "a,, b" gives "a", an empty string and " b".
    EXPECT_EQ(Preset::fromValueTree(lists).metadata.tags, juce::StringArray({"a", "", " b"}));

    // Another root: a default preset with a fresh random id.
    const auto other = Preset::fromValueTree(juce::ValueTree("SOMETHING"));
    EXPECT_EQ(other.metadata.name, "");
    EXPECT_FALSE(other.uuid.isNull());
}

TEST(PresetFile, UuidTextIsCutOrPaddedToSixteenBytes)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Hex digits are read in pairs into bytes, and upper case is accepted. Digits past the 32nd
    // are dropped. Shorter text is padded on the right with zero bytes, so "0123456789" gives the
    // five bytes 01 23 45 67 89 followed by eleven zero bytes. Missing or empty text gives the
    // null uuid.
    const Case cases[] = {
        {nullptr, "00000000000000000000000000000000"},
        {"", "00000000000000000000000000000000"},
        {"00112233445566778899AABBCCDDEEFF", "00112233445566778899aabbccddeeff"},
        {"00112233445566778899aabbccddeeff01234567", "00112233445566778899aabbccddeeff"},
        {"0123456789", "01234567890000000000000000000000"},
    };
    for (const auto& c : cases)
    {
        const auto preset = Preset::fromValueTree(presetTree(c.text, "1.0.5"));
        // Adds the input text, or "(none)", to a failure message.
        EXPECT_EQ(juce::String::toHexString(preset.uuid.getRawData(), 16, 0), c.expected)
            << (c.text ? c.text : "(none)");
    }
}

TEST(PresetFile, MigrationsDoubleReverbTimesAndDropColourAlphaDigits)
{
    // Starting from 1.0.3, both migrations run in turn. The DigitalReverb time is doubled from
    // 0.25 to 0.5 and stored as a double. The StereoDelay time is left as it is. The Mixer colour
    // in COMPONENTS loses its first two hex digits, while the same kind of colour under
    // MIDI_COMPONENTS is untouched.
    auto tree = presetTree("01", "1.0.3");
    auto components = tree.getChildWithName("PRESET_DATA").getChildWithName("COMPONENTS");
    components.appendChild(moduleTree("DigitalReverb").setProperty("time", "0.25", nullptr), nullptr);
    components.appendChild(moduleTree("StereoDelay").setProperty("time", "0.25", nullptr), nullptr);
    components.appendChild(moduleTree("Mixer").setProperty("colour", "ff510fde", nullptr), nullptr);
    tree.getChildWithName("PRESET_DATA")
        .getChildWithName("MIDI_COMPONENTS")
        .appendChild(moduleTree("Transposer").setProperty("colour", "ff123456", nullptr), nullptr);

    const auto preset = Preset::fromValueTree(tree);
    EXPECT_EQ(preset.metadata.version, "1.0.5");
    EXPECT_TRUE(preset.data.components[0]["time"].isDouble());
    EXPECT_DOUBLE_EQ(static_cast<double>(preset.data.components[0]["time"]), 0.5);
    EXPECT_EQ(preset.data.components[1]["time"].toString(), "0.25");
    EXPECT_EQ(preset.data.components[2]["colour"].toString(), "510fde");
    EXPECT_EQ(preset.data.midiComponents[0]["colour"].toString(), "ff123456");

    struct Case
    {
        const char* before;
        const char* after;
    };
    // Starting from 1.0.4, only the colour step runs. It drops the first two characters whatever
    // their count, so "ab", "a" and "" all end up empty.
    const Case colours[] = {{"ff510fde", "510fde"}, {"ab", ""}, {"a", ""}, {"", ""}};
    for (const auto& c : colours)
    {
        auto t = presetTree("01", "1.0.4");
        t.getChildWithName("PRESET_DATA")
            .getChildWithName("COMPONENTS")
            .appendChild(moduleTree("Mixer").setProperty("colour", c.before, nullptr), nullptr);
        EXPECT_EQ(Preset::fromValueTree(t).data.components[0]["colour"].toString(), c.after) << c.before;
    }

    // Any other version text is left alone.
    auto future = presetTree("01", "2.0");
    future.getChildWithName("PRESET_DATA")
        .getChildWithName("COMPONENTS")
        .appendChild(moduleTree("Mixer").setProperty("colour", "ff510fde", nullptr), nullptr);
    const auto untouched = Preset::fromValueTree(future);
    // An unknown version is neither raised to 1.0.5 nor migrated.
    EXPECT_EQ(untouched.metadata.version, "2.0");
    EXPECT_EQ(untouched.data.components[0]["colour"].toString(), "ff510fde");
}

TEST(PresetFile, MigratedFilesAreWrittenBackOnlyWhenAllowed)
{
    TempFolder dir;
    const auto original = olderPresetText();

    const auto user = dir.folder.getChildFile("user.preset");
    const auto factory = dir.folder.getChildFile("factory.preset");
    writeText(user, original);
    writeText(factory, original);

    // Without a journal folder the migration happens in memory only, and the file keeps its exact
    // text.
    const auto fromFactory = Preset::readFromFile(factory);
    EXPECT_EQ(fromFactory.metadata.version, "1.0.5");
    EXPECT_DOUBLE_EQ(static_cast<double>(fromFactory.data.components[0]["time"]), 0.5);
    EXPECT_EQ(factory.loadFileAsString(), original);

    // With a journal folder, the migrated preset replaces the file with version 1.0.5 recorded. A
    // second read therefore runs no migration, and the time stays 0.5 instead of doubling to 1.0.
    Preset::readFromFile(user, changeJournalFolder(dir.folder));
    const auto rewritten = juce::parseXML(user);
    ASSERT_NE(rewritten, nullptr);
    EXPECT_EQ(rewritten->getChildByName("METADATA")->getStringAttribute("version"), "1.0.5");
    // Migrating once more must not double the time again.
    EXPECT_DOUBLE_EQ(static_cast<double>(Preset::readFromFile(user, changeJournalFolder(dir.folder)).data.components[0]["time"]), 0.5);

    // Current files, other roots and missing metadata are never rewritten.
    const auto current = dir.folder.getChildFile("current.preset");
    // A file already at the current version is not rewritten, even when a journal folder is given.
    writeText(current, presetTree("01", "1.0.5").createXml()->toString());
    const auto currentText = current.loadFileAsString();
    Preset::readFromFile(current, changeJournalFolder(dir.folder));
    EXPECT_EQ(current.loadFileAsString(), currentText);

    const auto stranger = dir.folder.getChildFile("stranger.preset");
    // A root other than PRESET yields defaults and is left unwritten, even though its METADATA
    // names an old version.
    writeText(stranger, "<OTHER><METADATA version=\"1.0.3\"/></OTHER>");
    EXPECT_EQ(Preset::readFromFile(stranger, changeJournalFolder(dir.folder)).metadata.name, "");
    EXPECT_EQ(stranger.loadFileAsString(), "<OTHER><METADATA version=\"1.0.3\"/></OTHER>");
}

TEST(PresetFile, UnreadableFilesGiveADefaultPresetAndCreateNothing)
{
    TempFolder dir;
    const auto missing = dir.folder.getChildFile("missing.preset");
    const auto broken = dir.folder.getChildFile("broken.preset");
    writeText(broken, "<PRESET uuid=\"01\"><METADATA");

    // A missing file, truncated XML, a directory and a default juce::File all give a new-preset
    // default with a random uuid. No file is created and none is changed.
    for (const auto& file : {missing, broken, dir.folder, juce::File()})
    {
        const auto preset = Preset::readFromFile(file, changeJournalFolder(dir.folder));
        EXPECT_EQ(preset.metadata.name, "");
        EXPECT_EQ(preset.metadata.version, "1.0.5");
        EXPECT_FALSE(preset.uuid.isNull());
    }
    EXPECT_FALSE(missing.exists());
    EXPECT_EQ(broken.loadFileAsString(), "<PRESET uuid=\"01\"><METADATA");
}

// A list reads each preset's head alone: it gives the id, metadata, file and stamp the whole read
// gives, and holds no patch, which is read from the file as a load reads it.
TEST(PresetFile, AHeadReadGivesWhatTheWholeReadGivesButThePatch)
{
    TempFolder dir;
    Preset written;
    written.metadata.name = "Written";
    written.metadata.author = "Ann";
    written.metadata.category = "Pad";
    written.metadata.descriptors = {"Warm", "Airy"};
    written.metadata.tags = {"one"};
    // XML-special characters in the description check that the head read unescapes text the same
    // way the full parse does.
    written.metadata.description = "Soft <and> \"quoted\"";
    written.data.components.add(moduleTree("Oscillator"));
    written.data.globalSettings.setProperty("bpm", 99.0, nullptr);
    const auto writtenFile = dir.folder.getChildFile("written.preset");
    ASSERT_TRUE(written.writeToFile(writtenFile));

    auto patchFirst = presetTree("01", nullptr);
    // moveChild(1, 0) puts PRESET_DATA before METADATA, so the head read must still find METADATA
    // when it is not the first child.
    patchFirst.moveChild(1, 0, nullptr);
    const std::pair<const char*, juce::String> texts[] = {
        {"an older version", olderPresetText()},
        {"the patch before the metadata", patchFirst.createXml()->toString()},
        {"no id", presetTree(nullptr, "1.0.5").createXml()->toString()},
        {"no metadata", "<PRESET uuid=\"01\"><PRESET_DATA/></PRESET>"},
        {"another root", "<OTHER><METADATA name=\"x\"/></OTHER>"},
    };
    juce::Array<juce::File> files{writtenFile};
    for (const auto& [name, text] : texts)
    {
        files.add(dir.folder.getChildFile(juce::String(name) + ".preset"));
        writeText(files.getLast(), text);
    }

    for (const auto& file : files)
    {
        SCOPED_TRACE(file.getFileName());
        const auto head = Preset::readHeadFromFile(file);
        const auto whole = Preset::readFromFile(file);
        // What has no name is not listed, and its other defaults (a new id, the time of the read)
        // differ from read to read.
        EXPECT_EQ(head.metadata.name, whole.metadata.name);
        // Metadata and uuid are compared only for named presets. For unnamed ones the defaults
        // include a random id and the time of the read, which differ between the two reads.
        if (whole.metadata.name.isNotEmpty())
        {
            EXPECT_EQ(head.metadata.toValueTree().toXmlString(), whole.metadata.toValueTree().toXmlString());
            EXPECT_EQ(head.uuid, whole.uuid);
        }
        EXPECT_EQ(head.file, whole.file);
        EXPECT_EQ(head.stamp, whole.stamp);
        // The head holds no patch: no components and no global settings.
        EXPECT_TRUE(head.data.components.isEmpty());
        EXPECT_EQ(head.data.globalSettings.getNumProperties(), 0);
        // readPatch reads the file again and must give the same patch as the whole read, migration
        // included. Only the file with another root yields no patch.
        const auto patch = head.readPatch();
        EXPECT_EQ(patch.has_value(), !file.getFileName().startsWith("another root"));
        if (patch)
        {
            EXPECT_EQ(patch->toValueTree().toXmlString(), whole.data.toValueTree().toXmlString());
        }
    }
}

// A head whose version needs migrating has its file read whole and written back, as the whole read
// does, and is stamped as written; a factory file (no journal) is only read. One whose patch turns
// out unreadable keeps its head and its file.
TEST(PresetFile, AHeadOfAnOlderVersionHasItsFileMigratedAndWrittenBack)
{
    TempFolder dir;
    const auto original = olderPresetText();
    const auto user = dir.folder.getChildFile("user.preset");
    const auto factory = dir.folder.getChildFile("factory.preset");
    const auto damaged = dir.folder.getChildFile("damaged.preset");
    writeText(user, original);
    writeText(factory, original);
    // The text is cut just before "<COMPONENTS", so METADATA still parses but the patch cannot.
    const auto cut = original.upToLastOccurrenceOf("<COMPONENTS", false, false);
    writeText(damaged, cut);

    // Without a journal folder, the head reports the migrated version while the file stays
    // unchanged. readPatch applies the migration in memory, so the time reads 0.5.
    const auto fromFactory = Preset::readHeadFromFile(factory);
    EXPECT_EQ(fromFactory.metadata.version, "1.0.5");
    EXPECT_EQ(factory.loadFileAsString(), original);
    ASSERT_TRUE(fromFactory.readPatch().has_value());
    EXPECT_DOUBLE_EQ(static_cast<double>(fromFactory.readPatch()->components[0]["time"]), 0.5);

    // With a journal folder, the file is rewritten. The head's stamp equals the stamp of the
    // rewritten file, so the stamp is taken after the write-back.
    const auto fromUser = Preset::readHeadFromFile(user, changeJournalFolder(dir.folder));
    EXPECT_EQ(fromUser.metadata.version, "1.0.5");
    EXPECT_TRUE(fromUser.data.components.isEmpty());
    EXPECT_EQ(fromUser.stamp, FileStamp::of(user));
    const auto rewritten = juce::parseXML(user);
    ASSERT_NE(rewritten, nullptr);
    EXPECT_EQ(rewritten->getChildByName("METADATA")->getStringAttribute("version"), "1.0.5");
    EXPECT_DOUBLE_EQ(static_cast<double>(fromUser.readPatch()->components[0]["time"]), 0.5);

    // The damaged file still yields its head, named "Pad". Its patch cannot be read, and the file
    // is left as cut even though its version is old.
    const auto fromDamaged = Preset::readHeadFromFile(damaged, changeJournalFolder(dir.folder));
    EXPECT_EQ(fromDamaged.metadata.name, "Pad");
    EXPECT_FALSE(fromDamaged.readPatch().has_value());
    EXPECT_EQ(damaged.loadFileAsString(), cut);
}

#include "presets/MigrationWriteBack.h"
#include "TemporaryHome.h"
#include "engine/CheckedFileWriter.h"
#include "presets/ModulePreset.h"
#include "presets/Preset.h"
#include "presets/PresetFolders.h"
#include "support/PresetsHeldElsewhere.h"
#include "support/ScopedLockWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

// A file read in an older form is written back only while it is still as it was read, and only
// while no other instance is changing the presets, whose lock a read tries once, never waiting.
TEST(MigrationWriteBack, WritesBackOnlyAFileStillAsReadAndOnlyWhileTheLockIsFree)
{
    TemporaryHome home;
    const auto root = home.presets();
    const auto file = root.getChildFile("Old.preset");
    ASSERT_TRUE(root.createDirectory());
    ASSERT_TRUE(writeFileChecked(file, "old", 3));
    const auto asRead = FileStamp::of(file);
    int writes = 0;
    const auto writeNew = [&]
    {
        ++writes;
        return writeFileChecked(file, "new", 3);
    };

    // Another instance saved over it since it was read.
    ASSERT_TRUE(writeFileChecked(file, "theirs", 6));
    EXPECT_FALSE(writeBackMigrated(root, file, asRead, writeNew));
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(file.loadFileAsString(), "theirs");

    const auto theirs = FileStamp::of(file);
    {
        const ScopedLockWait longWait(10000ms);
        const PresetsHeldElsewhere elsewhere(root);
        ASSERT_TRUE(elsewhere.isHeld());
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(writeBackMigrated(root, file, theirs, writeNew));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2000ms);
        EXPECT_EQ(writes, 0);
    }

    EXPECT_TRUE(writeBackMigrated(root, file, theirs, writeNew));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(file.loadFileAsString(), "new");
}

// Both files read in older forms, a preset and a module preset, go through that guard: read while
// another instance is changing the presets, each is taken in its current form and its file stays
// as it is, until a read with the lock free writes it back.
TEST(MigrationWriteBack, PresetsAndModulePresetsReadWhileAnotherInstanceChangesThePresetsAreLeftAsTheyAre)
{
    TemporaryHome home;
    const auto root = presetsFolder();
    ASSERT_EQ(root, home.presets());
    const auto journal = changeJournalFolder(root);

    const auto presetFile = root.getChildFile("User/Old.library/Bank.bank/Old.preset");
    ASSERT_TRUE(presetFile.getParentDirectory().createDirectory());
    Preset older;
    older.metadata.name = "Old";
    auto olderTree = older.toValueTree();
    olderTree.getChildWithName("METADATA").setProperty("version", "1.0.4", nullptr);
    ASSERT_TRUE(writeXmlChecked(presetFile, *olderTree.createXml()));

    const auto modulePresetFile = modulePresetFolder("Compressor").getChildFile("Old.mpreset");
    ASSERT_TRUE(modulePresetFile.replaceWithText(
        "<MODULE_PRESET name=\"Old\" moduleType=\"Compressor\"><MODULE_PRESET_DATA moduleType=\"Compressor\">"
        "<PARAMETERS><MODULE_PARAMETER parameterId=\"threshold\" value=\"0.25\"/></PARAMETERS>"
        "</MODULE_PRESET_DATA></MODULE_PRESET>"));

    const struct
    {
        const char* what;
        juce::File file;
        std::function<bool()> readInCurrentForm;
    } reads[] = {
        {"a preset", presetFile,
         [&] { return Preset::readFromFile(presetFile, journal).metadata.version == PresetMetadata::currentVersion; }},
        {"a module preset", modulePresetFile,
         [&]
         {
             ModulePresetList list;
             list.moduleType = "Compressor";
             list.load();
             const auto* read = list.findPreset("Old");
             return read != nullptr && read->data.state.isValid();
         }},
    };
    for (const auto& read : reads)
    {
        SCOPED_TRACE(read.what);
        const auto before = read.file.loadFileAsString();
        {
            const PresetsHeldElsewhere elsewhere(root);
            ASSERT_TRUE(elsewhere.isHeld());
            EXPECT_TRUE(read.readInCurrentForm());
            EXPECT_EQ(read.file.loadFileAsString(), before);
        }
        EXPECT_TRUE(read.readInCurrentForm());
        EXPECT_NE(read.file.loadFileAsString(), before);
    }
}

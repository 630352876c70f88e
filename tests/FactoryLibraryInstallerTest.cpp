/*
 * Exercises FactoryLibraryInstaller::install and replaceFolder against real folders under a fresh
 * temporary root. Each fixture test writes a shipped library under Resources and sometimes an
 * installed copy under Presets/Factory, calls install, then compares whole file trees by relative
 * path and contents, so any leftover, missing or altered file fails. The results checked are
 * installed, upToDate, failed and noSource. Across those results the tests also require that the
 * user library stays untouched and that the factory folder ends up holding only the library.
 */
#include "presets/FactoryLibraryInstaller.h"
#include "engine/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
using Result = FactoryLibraryInstaller::Result;

// Every file below root with its contents, by relative path.
std::map<juce::String, juce::String> contentsBelow(const juce::File& root)
{
    // Keyed by path relative to root, so two trees in different places compare equal when their
    // files match; directories are not entries, so an empty folder makes no difference.
    std::map<juce::String, juce::String> files;
    for (const auto& f : root.findChildFiles(juce::File::findFiles, true, "*"))
        files[f.getRelativePathFrom(root)] = f.loadFileAsString();
    return files;
}

// A small library folder: a manifest with the given version text and one bank with one preset.
void writeLibrary(const juce::File& library, const juce::String& version, const juce::String& presetName = "Tone")
{
    // The bank is a .bank subfolder holding its own manifest and the preset files; creating it
    // also creates the library folder above it.
    const auto bank = library.getChildFile("Default.bank");
    // A failed ASSERT here returns only from this helper, not from the calling test.
    ASSERT_TRUE(bank.createDirectory());
    // The version text is spliced in verbatim, so callers can write empty, negative or non-numeric
    // versions to see how install treats them.
    ASSERT_TRUE(
        library.getChildFile("manifest.xml")
            .replaceWithText("<LIBRARY_MANIFEST name=\"Factory\" isFactory=\"1\" version=\"" + version + "\"/>"));
    ASSERT_TRUE(bank.getChildFile("manifest.xml").replaceWithText("<BANK_MANIFEST name=\"Default\"/>"));
    // Every preset written here has the same fixed uuid; the preset name sets both the file name
    // and the METADATA name, so libraries written with different names differ in their file paths.
    ASSERT_TRUE(bank.getChildFile(presetName + ".preset")
                    .replaceWithText("<PRESET uuid=\"0123456789abcdef0123456789abcdef\"><METADATA name=\"" +
                                     presetName + "\"/><PRESET_DATA/></PRESET>"));
}

class FactoryLibraryInstall : public ::testing::Test
{
  protected:
    // Every path below derives from this unique folder, and members initialise in declaration
    // order, which is why root comes first.
    const juce::File root = createUniqueTemporaryFolder("MorvaneInstall");
    const juce::File resources = root.getChildFile("Resources");
    // The shipped library that install(resources, factory) is expected to find inside the
    // resources folder.
    const juce::File source = resources.getChildFile("Factory.library");
    const juce::File factory = root.getChildFile("Presets/Factory");
    const juce::File user = root.getChildFile("Presets/User");
    // Where an installed library lands: the same folder name inside the factory folder.
    const juce::File installed = factory.getChildFile("Factory.library");

    void SetUp() override
    {
        // Only the factory folder is created here; source and installed exist only once a test
        // writes them, which the noSource test relies on.
        ASSERT_TRUE(factory.createDirectory());
        // A user library whose contents tests snapshot to prove install never touches the user
        // folder.
        writeLibrary(user.getChildFile("Mine.library"), "1", "My Sound");
    }
    void TearDown() override { root.deleteRecursively(); }

    // Nothing but the library itself may be left in the factory folder (no copies in progress).
    juce::StringArray factoryFolderNames() const
    {
        juce::StringArray names;
        // Non-recursive and including directories, so a staging folder left beside the library
        // shows up as an extra name.
        for (const auto& f : factory.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
            names.add(f.getFileName());
        return names;
    }
};
} // namespace

TEST_F(FactoryLibraryInstall, InstallsAMissingOrOlderLibraryWhole)
{
    writeLibrary(source, "3");
    const auto userBefore = contentsBelow(user);

    // With no installed copy, install copies the source in whole.
    EXPECT_EQ(FactoryLibraryInstaller::install(resources, factory), Result::installed);
    EXPECT_EQ(contentsBelow(installed), contentsBelow(source));

    // An older copy is replaced completely: nothing of it survives, not even files the new one lacks.
    installed.deleteRecursively();
    // The old copy holds a preset named Retired that the source lacks, so the equality below fails
    // if any old file survives.
    writeLibrary(installed, "2", "Retired");
    EXPECT_EQ(FactoryLibraryInstaller::install(resources, factory), Result::installed);
    EXPECT_EQ(contentsBelow(installed), contentsBelow(source));

    // Only the library remains: no staging or backup folder beside it.
    EXPECT_EQ(factoryFolderNames(), juce::StringArray{"Factory.library"});
    EXPECT_EQ(contentsBelow(user), userBefore);
}

TEST_F(FactoryLibraryInstall, LeavesACurrentOrNewerLibraryAlone)
{
    writeLibrary(source, "3");
    // Version 3 equals the source's and 4 exceeds it; both must give upToDate and keep the Kept
    // preset, which the source does not have.
    for (const auto* version : {"3", "4"})
    {
        SCOPED_TRACE(version);
        // Each pass starts from a fresh installed copy so the previous pass cannot affect it.
        installed.deleteRecursively();
        writeLibrary(installed, version, "Kept");
        const auto before = contentsBelow(installed);
        EXPECT_EQ(FactoryLibraryInstaller::install(resources, factory), Result::upToDate);
        EXPECT_EQ(contentsBelow(installed), before);
    }
}

// A manifest without a usable version counts as older: the library is replaced.
TEST_F(FactoryLibraryInstall, InstalledLibraryWithoutAVersionIsReplaced)
{
    writeLibrary(source, "1");
    // Empty text, zero, a word, a fraction and a negative number must each lose to the source's
    // version 1.
    for (const auto* version : {"", "0", "two", "1.5", "-3"})
    {
        SCOPED_TRACE(version);
        installed.deleteRecursively();
        writeLibrary(installed, version, "Unversioned");
        EXPECT_EQ(FactoryLibraryInstaller::install(resources, factory), Result::installed);
        EXPECT_EQ(contentsBelow(installed), contentsBelow(source));
    }
}

TEST_F(FactoryLibraryInstall, BrokenSourceLeavesTheInstalledLibraryIntact)
{
    writeLibrary(installed, "1", "Working");
    const auto before = contentsBelow(installed);
    const auto userBefore = contentsBelow(user);

    // Each entry damages a freshly written, valid version-9 source; since 9 is newer than the
    // installed 1, only the damage can stop the install.
    const std::pair<const char*, std::function<void()>> breakages[] = {
        {"no manifest", [this] { source.getChildFile("manifest.xml").deleteFile(); }},
        {"no version",
         [this] { source.getChildFile("manifest.xml").replaceWithText("<LIBRARY_MANIFEST name=\"Factory\"/>"); }},
        {"manifest not XML",
         [this] { source.getChildFile("manifest.xml").replaceWithText("<LIBRARY_MANIFEST version="); }},
        {"truncated preset",
         [this] { source.getChildFile("Default.bank/Tone.preset").replaceWithText("<PRESET uuid=\"01"); }},
        {"foreign preset", [this] { source.getChildFile("Default.bank/Tone.preset").replaceWithText("<html/>"); }},
    };
    for (const auto& [what, breakSource] : breakages)
    {
        SCOPED_TRACE(what);
        // Rebuilt on every pass because the previous breakage changed it.
        source.deleteRecursively();
        writeLibrary(source, "9");
        breakSource();

        // A failure must leave the installed copy exactly as before and no partial copy in the
        // factory folder.
        EXPECT_EQ(FactoryLibraryInstaller::install(resources, factory), Result::failed);
        EXPECT_EQ(contentsBelow(installed), before);
        EXPECT_EQ(factoryFolderNames(), juce::StringArray{"Factory.library"});
    }
    EXPECT_EQ(contentsBelow(user), userBefore);
}

TEST_F(FactoryLibraryInstall, NothingShippedOrNowhereToInstallChangesNothing)
{
    // Nothing under Resources yet: noSource, and nothing is created in the factory folder.
    EXPECT_EQ(FactoryLibraryInstaller::install(resources, factory), Result::noSource);
    EXPECT_TRUE(factoryFolderNames().isEmpty());

    writeLibrary(source, "1");
    // An empty File and a factory folder that does not exist both give noSource, and install must
    // not create the missing folder.
    EXPECT_EQ(FactoryLibraryInstaller::install(resources, juce::File()), Result::noSource);
    EXPECT_EQ(FactoryLibraryInstaller::install(resources, root.getChildFile("missing")), Result::noSource);
    EXPECT_FALSE(root.getChildFile("missing").exists());
}

// A copy that an earlier, interrupted install left behind is cleared once it is old; one that may
// still be in progress in another process is not.
TEST_F(FactoryLibraryInstall, ClearsCopiesLeftByAnInterruptedInstall)
{
    // The test relies on install recognising hidden names of this .new- form as staging copies;
    // both hold a valid library.
    const auto stale = factory.getChildFile(".Factory.library.new-stale");
    const auto recent = factory.getChildFile(".Factory.library.new-recent");
    writeLibrary(stale, "1");
    writeLibrary(recent, "1");
    // Two hours back makes this copy old; recent keeps the current time, so install must judge by
    // age and leave it alone.
    stale.setLastModificationTime(juce::Time::getCurrentTime() - juce::RelativeTime::hours(2));
    writeLibrary(source, "1");

    EXPECT_EQ(FactoryLibraryInstaller::install(resources, factory), Result::installed);
    EXPECT_FALSE(stale.exists());
    EXPECT_TRUE(recent.isDirectory());
}

TEST(FactoryLibraryReplaceFolder, SwapsInTheNewFolderOrLeavesTheOld)
{
    const auto root = createUniqueTemporaryFolder("MorvaneSwap");
    const auto target = root.getChildFile("Target");
    const auto staged = root.getChildFile("Staged");

    ASSERT_TRUE(staged.getChildFile("a.txt").create());
    // With no target yet, the staged folder is moved into place and disappears.
    EXPECT_TRUE(FactoryLibraryInstaller::replaceFolder(staged, target)); // no target yet
    EXPECT_TRUE(target.getChildFile("a.txt").existsAsFile());
    EXPECT_FALSE(staged.exists());

    ASSERT_TRUE(staged.getChildFile("b.txt").create());
    // With a target present, its old contents (a.txt) are gone afterwards, staged is consumed, and
    // root holds only Target, so no backup folder remains.
    EXPECT_TRUE(FactoryLibraryInstaller::replaceFolder(staged, target));
    EXPECT_TRUE(target.getChildFile("b.txt").existsAsFile());
    EXPECT_FALSE(target.getChildFile("a.txt").exists());
    EXPECT_EQ(root.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);

    // A missing staged folder returns false and leaves the target as it was.
    EXPECT_FALSE(FactoryLibraryInstaller::replaceFolder(root.getChildFile("Missing"), target));
    EXPECT_TRUE(target.getChildFile("b.txt").existsAsFile());
    root.deleteRecursively();
}

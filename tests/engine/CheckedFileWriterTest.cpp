/*
 * Tests the checked writer and copier directly, then every program writer that uses them. Each
 * writer must fail whole when the disk is nearly full and succeed once room returns. Every Writer
 * pairs a prepare step with the write itself; prepare lays down the files the write would replace
 * and returns the size it will write. A file size limit is set at half that size. Folder snapshots
 * taken before and after then show whether the failed write changed anything or left anything
 * behind.
 */
#include "engine/CheckedFileWriter.h"
#include "JucePrinters.h"
#include "TemporaryHome.h"
#include "presets/FactoryLibraryInstaller.h"
#include "presets/ModulePreset.h"
#include "presets/PresetImporter.h"
#include "presets/PresetManifest.h"
#include "support/FolderSnapshot.h"
#include "support/PresetStoreBuilder.h"
#include "support/ScopedFileSizeLimit.h"
#include "ui/editor/UpdateScript.h"
#include "ui/editor/UpdateSettings.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// About 10 KB, so every document holding it is far larger than the limits below.
const juce::String longText = juce::String::repeatedString("A long description. ", 500);

// Gives a tree's size as UTF-8 XML text; halved, it becomes the file size limit under which the
// write cannot fit.
size_t sizeOf(const juce::ValueTree& tree)
{
    return tree.createXml()->toString().getNumBytesAsUTF8();
}

Preset presetNamed(const juce::String& name, const juce::String& description)
{
    Preset preset;
    preset.metadata.name = name;
    preset.metadata.description = description;
    return preset;
}

ModulePreset modulePreset(const juce::String& notes)
{
    juce::ValueTree state("juce::Component");
    state.setProperty("type", "Oscillator", nullptr);
    state.setProperty("notes", notes, nullptr);
    return ModulePreset::fromModuleState("Warm Saw", "Oscillator", state);
}

// Makes the parent folder first and returns the file, so a caller can write it and keep the path
// in one step.
juce::File writeText(const juce::File& file, const juce::String& text)
{
    EXPECT_TRUE(file.getParentDirectory().createDirectory());
    EXPECT_TRUE(file.replaceWithText(text));
    return file;
}

// A factory library of one preset whose description is given.
void writeFactoryLibrary(const juce::File& library, int version, const juce::String& description)
{
    // Two libraries are written through this helper, one at version 1 and one at version 2, so the
    // install below has an older library to replace and must report installed.
    writeText(library.getChildFile("manifest.xml"),
              "<LIBRARY_MANIFEST name=\"Factory\" isFactory=\"1\" version=\"" + juce::String(version) + "\"/>");
    writeText(library.getChildFile("Default.bank/manifest.xml"), "<BANK_MANIFEST name=\"Default\"/>");
    EXPECT_TRUE(presetNamed("Tone", description).writeToFile(library.getChildFile("Default.bank/Tone.preset")));
}

struct Writer
{
    const char* name;
    // Lays out the files the write would replace and returns the size of what it writes.
    std::function<size_t(const TemporaryHome&)> prepare;
    // The write; true when it reports success.
    std::function<bool(const TemporaryHome&)> write;
};

const Writer writers[] = {
    {"a preset over its file",
     [](const TemporaryHome& home)
     {
         // A short description is written first, so the later long write replaces a smaller
         // existing file.
         EXPECT_TRUE(presetNamed("Pad", "short").writeToFile(home.folder().getChildFile("Pad.preset")));
         return sizeOf(presetNamed("Pad", longText).toValueTree());
     },
     [](const TemporaryHome& home)
     { return presetNamed("Pad", longText).writeToFile(home.folder().getChildFile("Pad.preset")); }},

    {"a new preset", [](const TemporaryHome&) { return sizeOf(presetNamed("NewTwo", longText).toValueTree()); },
     [](const TemporaryHome& home)
     { return presetNamed("NewTwo", longText).writeToFile(home.folder().getChildFile("NewTwo.preset")); }},

    {"a manifest",
     [](const TemporaryHome& home)
     {
         const auto bank = home.folder().getChildFile("Warm.bank");
         EXPECT_TRUE(bank.createDirectory());
         // A manifest with an empty description is what the long one must replace.
         EXPECT_TRUE(presetmanifest::writeManifest(bank, presetmanifest::forBank("Warm", "")));
         return sizeOf(presetmanifest::forBank("Warm", longText));
     },
     [](const TemporaryHome& home)
     {
         return presetmanifest::writeManifest(home.folder().getChildFile("Warm.bank"),
                                              presetmanifest::forBank("Warm", longText));
     }},

    {"a module preset",
     [](const TemporaryHome& home)
     {
         EXPECT_TRUE(modulePreset("short").saveToFile(home.folder().getChildFile("Warm_Saw.mpreset")));
         return sizeOf(modulePreset(longText).toValueTree());
     },
     [](const TemporaryHome& home)
     { return modulePreset(longText).saveToFile(home.folder().getChildFile("Warm_Saw.mpreset")); }},

    {"an imported preset over one of its name",
     [](const TemporaryHome& home)
     {
         PresetStore store;
         store.initialise(home.presets().getChildFile("Factory"), home.presets().getChildFile("User"));
         // Builds a user library Pads holding bank Warm with a preset Soft, so importing the
         // downloaded Soft lands over an existing file of the same name.
         storebuilder::addBank(storebuilder::addLibrary(store, "Pads"), "Warm", {"Soft"});
         EXPECT_TRUE(storebuilder::writeUserLibraries(store));
         const auto chosen = home.folder().getChildFile("Downloads/Soft.preset");
         EXPECT_TRUE(chosen.getParentDirectory().createDirectory());
         EXPECT_TRUE(presetNamed("Soft", longText).writeToFile(chosen));
         return static_cast<size_t>(chosen.getSize());
     },
     [](const TemporaryHome& home)
     {
         PresetStore store;
         store.initialise(home.presets().getChildFile("Factory"), home.presets().getChildFile("User"));
         return PresetImporter(store)
             .importPreset(home.folder().getChildFile("Downloads/Soft.preset"), "Pads", "Warm")
             .done;
     }},

    {"an imported module preset over one of its name",
     [](const TemporaryHome& home)
     {
         // A module preset of the same name already sits in the Oscillator folder, so the import
         // must replace it.
         EXPECT_TRUE(
             modulePreset("short").saveToFile(modulePresetFolder("Oscillator").getChildFile("Warm_Saw.mpreset")));
         const auto chosen = home.folder().getChildFile("Downloads/Warm Saw.mpreset");
         EXPECT_TRUE(chosen.getParentDirectory().createDirectory());
         EXPECT_TRUE(modulePreset(longText).saveToFile(chosen));
         return static_cast<size_t>(chosen.getSize());
     },
     [](const TemporaryHome& home)
     {
         PresetStore store;
         return PresetImporter(store).importModulePreset(home.folder().getChildFile("Downloads/Warm Saw.mpreset")).done;
     }},

    {"the factory library",
     [](const TemporaryHome& home)
     {
         // Version 1 with a short description is installed, while version 2 with the long one
         // waits in the resources.
         writeFactoryLibrary(home.presets().getChildFile("Factory/Factory.library"), 1, "short");
         writeFactoryLibrary(home.folder().getChildFile("Resources/Factory.library"), 2, longText);
         return sizeOf(presetNamed("Tone", longText).toValueTree());
     },
     [](const TemporaryHome& home)
     {
         return FactoryLibraryInstaller::install(home.folder().getChildFile("Resources"),
                                                 home.presets().getChildFile("Factory")) ==
                FactoryLibraryInstaller::Result::installed;
     }},

    {"the update script's copy",
     [](const TemporaryHome& home)
     {
         // Each sentence of longText becomes a comment line followed by exit 0, so the script does
         // nothing when run yet is about 10 KB in size.
         const auto script = writeText(home.folder().getChildFile("config/update.sh"),
                                       "#" + longText.replace(". ", ".\n#") + "\nexit 0\n");
         writeText(home.folder().getChildFile("updates/Morvane.tar.gz"), "download");
         // An earlier started copy is already in the updates folder, so copying the script has to
         // replace it.
         writeText(home.folder().getChildFile("updates").getChildFile(startedScriptName), "# an earlier copy\n");
         return static_cast<size_t>(script.getSize());
     },
     [](const TemporaryHome& home)
     {
         juce::ChildProcess process;
         const auto started = startUpdateScript(home.folder().getChildFile("config/update.sh"),
                                                home.folder().getChildFile("updates/Morvane.tar.gz"), process);
         // Waits up to 10 seconds so the script finishes before the folder is compared.
         if (started == ScriptStart::started)
             process.waitForProcessToFinish(10000);
         return started == ScriptStart::started;
     }},
};
} // namespace

TEST(CheckedFileWriter, WritesReplacesAndCopiesLeavingNothingElseBeside)
{
    TemporaryHome home;
    const auto folder = home.folder().getChildFile("Folder");
    ASSERT_TRUE(folder.createDirectory());
    const auto target = folder.getChildFile("Target.txt");

    EXPECT_TRUE(writeFileChecked(target, "first", 5));
    EXPECT_EQ(target.loadFileAsString(), "first");
    EXPECT_TRUE(writeFileChecked(target, "second", 6));
    EXPECT_EQ(target.loadFileAsString(), "second");
    const auto copy = folder.getChildFile("Copy.txt");
    EXPECT_TRUE(copyFileChecked(target, copy));
    EXPECT_EQ(copy.loadFileAsString(), "second");
    // Exactly two entries remain, so no temporary file is left beside the target or the copy.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2);

    // A target that already holds the bytes needs no room on the disk; other bytes do.
    ScopedFileSizeLimit full(0);
    ASSERT_TRUE(full.isActive());
    EXPECT_TRUE(writeFileChecked(target, "second", 6));
    EXPECT_FALSE(writeFileChecked(target, "third", 5));
    EXPECT_EQ(target.loadFileAsString(), "second");
    // Still two entries, so the refused write left no temporary file behind.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2);
}

TEST(CheckedFileWriter, RefusesWritesThatWouldLoseTheOldFile)
{
    TemporaryHome home;
    const auto folder = home.folder().getChildFile("Folder");
    ASSERT_TRUE(folder.getChildFile("Sub").createDirectory());
    const auto target = writeText(folder.getChildFile("Target.txt"), "good");
    const auto before = folderSnapshot(folder);

    // The refused cases are empty bytes over an existing file, a folder as the target, a target
    // whose parent folder is missing, and a copy from a missing source.
    EXPECT_FALSE(writeFileChecked(target, "", 0));
    EXPECT_FALSE(writeFileChecked(folder.getChildFile("Sub"), "text", 4));
    EXPECT_FALSE(writeFileChecked(folder.getChildFile("Missing/Target.txt"), "text", 4));
    EXPECT_FALSE(copyFileChecked(folder.getChildFile("Missing.txt"), target));
    // None of the refused calls may have changed anything under the folder.
    EXPECT_EQ(changedPaths(before, folderSnapshot(folder)), "");

    // An empty file is made only where none was.
    EXPECT_TRUE(writeFileChecked(folder.getChildFile("Empty.txt"), nullptr, 0));
    EXPECT_EQ(folder.getChildFile("Empty.txt").getSize(), 0);
}

TEST(CheckedFileWriter, EveryWriterFailsWholeOnANearlyFullDisk)
{
    for (const auto& writer : writers)
    {
        SCOPED_TRACE(writer.name);
        TemporaryHome home;
        const auto size = writer.prepare(home);
        // longText alone is about 10 KB, so every prepared size exceeds 8000 and half of it falls
        // well short of what the write needs.
        ASSERT_GT(size, 8000u);
        const auto before = folderSnapshot(home.folder());
        {
            // The limit lives only in this block, so it is lifted before the folder is compared
            // and the write is retried.
            ScopedFileSizeLimit nearlyFull(size / 2);
            ASSERT_TRUE(nearlyFull.isActive());
            EXPECT_FALSE(writer.write(home));
        }
        EXPECT_EQ(changedPaths(before, folderSnapshot(home.folder())), "");

        // With room enough the same write goes through.
        EXPECT_TRUE(writer.write(home));
        // The retried write must change the folder, which shows that the limit is what stopped the
        // first try.
        EXPECT_NE(changedPaths(before, folderSnapshot(home.folder())), "");
    }
}

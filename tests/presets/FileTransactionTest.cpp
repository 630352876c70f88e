/*
 * Tests that a FileTransaction working on a preset folder undoes its steps when it is destroyed
 * uncommitted or when its run callback returns false, and keeps them when run succeeds. The test
 * compares folder snapshots taken before and after, and also checks the trash. A second test
 * checks that undoing a write leaves alone a file that another writer has changed since.
 */
#include "presets/FileTransaction.h"
#include "JucePrinters.h"
#include "TemporaryHome.h"
#include "engine/CheckedFileWriter.h"
#include "presets/PresetFolders.h"
#include "support/FolderSnapshot.h"
#include "support/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <optional>

TEST(FileTransaction, EveryStepIsUndoneUnlessCommittedAndUndoingTakesNoRoom)
{
    TemporaryHome home;
    const auto folder = home.folder().getChildFile("Presets");
    const auto journal = changeJournalFolder(folder);
    ASSERT_TRUE(folder.createDirectory());
    for (const char* name : {"old.txt", "moved.txt", "gone.txt"})
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText(name));
    // Uses each kind of step once. The && chain stops at the first step that fails and returns
    // false.
    const auto steps = [&folder](FileTransaction& change)
    {
        return change.createDirectory(folder.getChildFile("New/Deeper")) &&
               change.writeFile(folder.getChildFile("New/Deeper/made.txt"), "made", 4) &&
               change.writeFile(folder.getChildFile("old.txt"), "new", 3) &&
               change.moveFile(folder.getChildFile("moved.txt"), folder.getChildFile("renamed.txt")) &&
               change.moveToTrash(folder.getChildFile("gone.txt"));
    };
    const auto before = folderSnapshot(folder);

    // A step that fails: what came before it is undone, on a disk with no room left.
    {
        // Declared before change so it is destroyed after it, which keeps the zero size limit
        // active while change undoes in its destructor.
        std::optional<ScopedFileSizeLimit> full;
        FileTransaction change(journal);
        ASSERT_TRUE(steps(change));
        EXPECT_EQ(folder.getChildFile("old.txt").loadFileAsString(), "new");
        // renamed.txt already exists from an earlier step, so this move must fail and the
        // transaction stays uncommitted.
        EXPECT_FALSE(change.moveFile(folder.getChildFile("old.txt"), folder.getChildFile("renamed.txt")));
        full.emplace(0);
        ASSERT_TRUE(full->isActive());
    }
    EXPECT_EQ(changedPaths(before, folderSnapshot(folder)), "");
    // The trashed file came back, and nothing is left in the trash or its info folder.
    EXPECT_EQ(home.trashFiles().getNumberOfChildFiles(juce::File::findFiles), 0);
    EXPECT_EQ(home.trashInfo().getNumberOfChildFiles(juce::File::findFiles), 0);
    // The && false makes the callback fail after every step has succeeded, so run must undo all
    // five.
    EXPECT_FALSE(FileTransaction::run(journal, [&](FileTransaction& change) { return steps(change) && false; }));
    EXPECT_EQ(changedPaths(before, folderSnapshot(folder)), "");

    // Committed, every step stays and nothing kept for undoing is left beside the files.
    ASSERT_TRUE(FileTransaction::run(journal, steps));
    // Beyond the steps' results, no journal or backup entries remain in the folder.
    EXPECT_EQ(snapshotPaths(folderSnapshot(folder)),
              juce::StringArray({"New", "New/Deeper", "New/Deeper/made.txt", "old.txt", "renamed.txt"}));
    EXPECT_EQ(folder.getChildFile("old.txt").loadFileAsString(), "new");
    EXPECT_EQ(folder.getChildFile("renamed.txt").loadFileAsString(), "moved.txt");
    EXPECT_EQ(home.trashFiles().getChildFile("gone.txt").loadFileAsString(), "gone.txt");
}

TEST(FileTransaction, AnUndoLeavesWhatAnotherWriterPutInAFilesPlaceSince)
{
    TemporaryHome home;
    const auto folder = home.folder().getChildFile("Presets");
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(folder.getChildFile("old.txt").replaceWithText("old"));

    // old.txt covers undoing an overwrite, and made.txt covers undoing a newly created file.
    for (const char* name : {"old.txt", "made.txt"})
    {
        SCOPED_TRACE(name);
        const auto file = folder.getChildFile(name);
        FileTransaction change(changeJournalFolder(folder));
        ASSERT_TRUE(change.writeFile(file, "ours", 4));
        // This write goes outside the transaction, so it acts as the other writer.
        ASSERT_TRUE(writeFileChecked(file, "theirs", 6));
        change.undo();
        EXPECT_EQ(file.loadFileAsString(), "theirs");
    }
    // Neither undo restored "old" or removed made.txt.
    EXPECT_EQ(snapshotPaths(folderSnapshot(folder)), juce::StringArray({"made.txt", "old.txt"}));
}

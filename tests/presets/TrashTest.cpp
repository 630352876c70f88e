/*
 * Tests the trash steps: findTrashSlot picks the name a file will take in the trash,
 * reserveTrashSlot writes its record, then either moveIntoTrash moves the file there or
 * releaseTrashSlot gives the place back, and restoreFromTrash undoes a move. The checks cover a
 * trash on another file system, repeated names, and records written by someone else.
 */
#include "presets/Trash.h"
#include "TemporaryHome.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TrashElsewhere.h"

#include <gtest/gtest.h>

TEST(Trash, ATrashOnAnotherFileSystemTakesAWholeCopyOrLeavesTheFileWhereItWasAndGivesItBackWhole)
{
    TemporaryHome home;
    TrashElsewhere trash(home.folder());
    // TrashElsewhere puts the trash on a second file system when one is available; without it
    // there is nothing to test.
    if (!trash.isActive())
        GTEST_SKIP() << "no second file system for the trash";
    const auto file = home.folder().getChildFile("Pad.preset");
    // 500 repeats of a 20-character sentence give 10000 characters, more than the 4096 limit set
    // below.
    const auto text = juce::String::repeatedString("A long description. ", 500);
    ASSERT_TRUE(file.replaceWithText(text));

    // The copy does not fit: the file stays, and once its place is given back the trash holds no
    // cut-off copy and no record.
    TrashSlot slot;
    ASSERT_TRUE(findTrashSlot(file, slot) && reserveTrashSlot(file, slot));
    {
        // The limit lasts only for this block, so the later full move is not held back.
        ScopedFileSizeLimit nearlyFull(4096);
        ASSERT_TRUE(nearlyFull.isActive());
        // Across file systems the move must copy; the copy cannot finish, so the move fails and
        // the file stays.
        EXPECT_FALSE(moveIntoTrash(file, slot));
    }
    // Giving the slot back removes the reserved record, leaving both trash folders empty.
    EXPECT_TRUE(releaseTrashSlot(file, slot));
    EXPECT_TRUE(file.loadFileAsString() == text);
    EXPECT_EQ(trash.files().getNumberOfChildFiles(juce::File::findFiles), 0);
    EXPECT_EQ(trash.info().getNumberOfChildFiles(juce::File::findFiles), 0);

    ASSERT_TRUE(findTrashSlot(file, slot) && reserveTrashSlot(file, slot));
    EXPECT_TRUE(moveIntoTrash(file, slot));
    EXPECT_FALSE(file.exists());
    // slot.trashed holds where the file went, under its own name while that is free.
    EXPECT_EQ(slot.trashed, trash.files().getChildFile("Pad.preset"));
    EXPECT_TRUE(slot.trashed.loadFileAsString() == text);
    // Each trashed file has a record named after it plus ".trashinfo".
    EXPECT_TRUE(trash.info().getChildFile("Pad.preset.trashinfo").existsAsFile());

    // Put back (a change undone), it comes back whole and leaves nothing in the trash.
    EXPECT_TRUE(restoreFromTrash(slot.trashed, file));
    EXPECT_TRUE(file.loadFileAsString() == text);
    EXPECT_EQ(trash.files().getNumberOfChildFiles(juce::File::findFiles), 0);
    EXPECT_EQ(trash.info().getNumberOfChildFiles(juce::File::findFiles), 0);
}

TEST(Trash, KeepsEveryFileItTakesBesideEarlierOnesWithARecordEach)
{
    TemporaryHome home;
    const auto folder = home.folder().getChildFile("work");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("Pad.preset");

    // The same path is trashed twice with different content.
    for (const char* content : {"first", "second"})
    {
        ASSERT_TRUE(file.replaceWithText(content));
        TrashSlot slot;
        ASSERT_TRUE(findTrashSlot(file, slot) && reserveTrashSlot(file, slot));
        ASSERT_TRUE(moveIntoTrash(file, slot));
        EXPECT_FALSE(file.exists());
    }

    EXPECT_EQ(home.trashFiles().getChildFile("Pad.preset").loadFileAsString(), "first");
    // The second take gets ".2" before the extension because Pad.preset is taken, and each take
    // keeps its own record.
    EXPECT_EQ(home.trashFiles().getChildFile("Pad.2.preset").loadFileAsString(), "second");
    EXPECT_TRUE(home.trashInfo().getChildFile("Pad.preset.trashinfo").existsAsFile());
    EXPECT_TRUE(home.trashInfo().getChildFile("Pad.2.preset.trashinfo").existsAsFile());
}

TEST(Trash, APlaceGivenBackRemovesOnlyTheRecordOfItsOwnFile)
{
    TemporaryHome home;
    const auto folder = home.folder().getChildFile("work");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("Pad.preset");
    ASSERT_TRUE(file.replaceWithText("pad"));

    // Another program took the place between its pick and its record: its record stays.
    TrashSlot slot;
    ASSERT_TRUE(findTrashSlot(file, slot));
    // trashInfoOf gives the record path that belongs to a trashed name.
    const auto info = trashInfoOf(slot.trashed);
    const juce::String theirs = "[Trash Info]\nPath=/elsewhere/Pad.preset\nDeletionDate=2024-01-01T00:00:00\n";
    // A record written at the picked place before reserving, as if another program got there
    // first.
    ASSERT_TRUE(info.replaceWithText(theirs, false, false, nullptr));
    // Reserving fails because the record already exists, and releasing must not delete a record
    // this slot did not write.
    EXPECT_FALSE(reserveTrashSlot(file, slot));
    EXPECT_TRUE(releaseTrashSlot(file, slot));
    EXPECT_EQ(info.loadFileAsString(), theirs);

    // Its own record goes, also one cut short as it was made (empty).
    ASSERT_TRUE(findTrashSlot(file, slot) && reserveTrashSlot(file, slot));
    EXPECT_TRUE(releaseTrashSlot(file, slot));
    EXPECT_FALSE(trashInfoOf(slot.trashed).exists());
    // An empty record, as a reservation cut short would leave, still counts as this slot's own and
    // is removed.
    ASSERT_TRUE(findTrashSlot(file, slot) && trashInfoOf(slot.trashed).create());
    EXPECT_TRUE(releaseTrashSlot(file, slot));
    EXPECT_FALSE(trashInfoOf(slot.trashed).exists());
    // Finding, reserving and releasing never moved the file.
    EXPECT_EQ(file.loadFileAsString(), "pad");
}

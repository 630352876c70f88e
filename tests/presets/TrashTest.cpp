#include "presets/Trash.h"
#include "TemporaryHome.h"
#include "support/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{
bool onOneFileSystem(const juce::File& a, const juce::File& b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    return ::stat(a.getFullPathName().toRawUTF8(), &first) == 0 &&
           ::stat(b.getFullPathName().toRawUTF8(), &second) == 0 && first.st_dev == second.st_dev;
}

// A data folder (and with it the trash) on the shared-memory file system, for the lifetime of the
// object; HOME's TemporaryHome puts the variable back.
class TrashElsewhere
{
  public:
    explicit TrashElsewhere(const juce::File& home)
    {
        const juce::File shared("/dev/shm");
        if (!shared.isDirectory() || onOneFileSystem(shared, home))
            return;
        folder = shared.getNonexistentChildFile("morvane-data", "");
        if (folder.createDirectory())
            ::setenv("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
        else
            folder = juce::File();
    }
    ~TrashElsewhere()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    bool isActive() const { return folder != juce::File(); }
    juce::File files() const { return folder.getChildFile("Trash/files"); }
    juce::File info() const { return folder.getChildFile("Trash/info"); }

  private:
    juce::File folder;
};
} // namespace

TEST(Trash, ATrashOnAnotherFileSystemTakesAWholeCopyOrLeavesTheFileWhereItWasAndGivesItBackWhole)
{
    TemporaryHome home;
    TrashElsewhere trash(home.folder());
    if (!trash.isActive())
        GTEST_SKIP() << "no second file system for the trash";
    const auto file = home.folder().getChildFile("Pad.preset");
    const auto text = juce::String::repeatedString("A long description. ", 500);
    ASSERT_TRUE(file.replaceWithText(text));

    // The copy does not fit: the file stays, and once its place is given back the trash holds no
    // cut-off copy and no record.
    TrashSlot slot;
    ASSERT_TRUE(reserveTrashSlot(file, slot));
    {
        ScopedFileSizeLimit nearlyFull(4096);
        ASSERT_TRUE(nearlyFull.isActive());
        EXPECT_FALSE(moveIntoTrash(file, slot));
    }
    releaseTrashSlot(slot);
    EXPECT_TRUE(file.loadFileAsString() == text);
    EXPECT_EQ(trash.files().getNumberOfChildFiles(juce::File::findFiles), 0);
    EXPECT_EQ(trash.info().getNumberOfChildFiles(juce::File::findFiles), 0);

    ASSERT_TRUE(reserveTrashSlot(file, slot));
    EXPECT_TRUE(moveIntoTrash(file, slot));
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(slot.trashed, trash.files().getChildFile("Pad.preset"));
    EXPECT_TRUE(slot.trashed.loadFileAsString() == text);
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

    for (const char* content : {"first", "second"})
    {
        ASSERT_TRUE(file.replaceWithText(content));
        TrashSlot slot;
        ASSERT_TRUE(reserveTrashSlot(file, slot));
        ASSERT_TRUE(moveIntoTrash(file, slot));
        EXPECT_FALSE(file.exists());
    }

    EXPECT_EQ(home.trashFiles().getChildFile("Pad.preset").loadFileAsString(), "first");
    EXPECT_EQ(home.trashFiles().getChildFile("Pad.2.preset").loadFileAsString(), "second");
    EXPECT_TRUE(home.trashInfo().getChildFile("Pad.preset.trashinfo").existsAsFile());
    EXPECT_TRUE(home.trashInfo().getChildFile("Pad.2.preset.trashinfo").existsAsFile());
}

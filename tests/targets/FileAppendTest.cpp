#include "engine/TemporaryFolder.h"
#include "support/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

// JUCE's File, mended so that no write cut short by a full disk counts as done, still appends as
// JUCE does: nothing is synced, so appending to a device (which cannot be synced) succeeds, and
// a stream flushed on one keeps its good status.
TEST(FileAppend, AppendsAsJuceDoesAndFailsOnlyAWriteCutShort)
{
    const auto folder = createUniqueTemporaryFolder("MorvaneAppend");
    const auto file = folder.getChildFile("Log.txt");
    juce::MemoryBlock block(5000);
    block.fillWith('a');

    const juce::File device("/dev/null");
    EXPECT_TRUE(device.appendData(block.getData(), block.getSize())) << "a device";
    juce::FileOutputStream stream(device);
    ASSERT_TRUE(stream.openedOk());
    stream << "state";
    stream.flush();
    EXPECT_TRUE(stream.getStatus().wasOk()) << stream.getStatus().getErrorMessage();

    EXPECT_TRUE(file.appendData(block.getData(), block.getSize()));
    EXPECT_TRUE(file.appendData(block.getData(), block.getSize()));
    EXPECT_EQ(file.getSize(), 10000);
    {
        ScopedFileSizeLimit nearlyFull(12000);
        ASSERT_TRUE(nearlyFull.isActive());
        EXPECT_FALSE(file.appendData(block.getData(), block.getSize())) << "cut short by a full disk";
    }
    folder.deleteRecursively();
}

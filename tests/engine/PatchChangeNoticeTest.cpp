#include "engine/PatchChangeNotice.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

// The host hears of the user's edits once as soon as they begin and once more after a burst of
// them has gone quiet, always from a message of its own while a view is open; a state the host
// restores is no edit and drops a notice still due for edits it replaces.
namespace
{
constexpr int quietMs = 1000;

class PatchChangeNoticeTest : public ::testing::Test
{
  protected:
    Synth synth;
    int told = 0;
    PatchChangeNotice notice{synth, [this] { ++told; }, quietMs};

    void SetUp() override
    {
        setUiThread();
        notice.viewOpened();
    }

    // Waits for `count` notices, then for longer than the quiet time; returns the notices heard.
    int toldOnceQuiet(int count)
    {
        uitest::pumpUntil([&] { return told >= count; }, 10 * quietMs);
        uitest::pumpMessages(quietMs + 500);
        return told;
    }
};

TEST_F(PatchChangeNoticeTest, ABurstIsToldAtItsStartAndOnceAfterItEnds)
{
    synth.patchEdited();
    EXPECT_EQ(told, 0) << "never from inside the edit";
    uitest::pumpUntil([&] { return told == 1; }, 10 * quietMs);
    EXPECT_EQ(told, 1);

    for (int step = 0; step < 30; ++step)
    {
        synth.patchEdited();
        uitest::pumpMessages(20);
    }
    EXPECT_EQ(told, 1);
    EXPECT_EQ(toldOnceQuiet(2), 2);

    // A single edit after the quiet is told once.
    synth.patchEdited();
    EXPECT_EQ(toldOnceQuiet(3), 3);
}

TEST_F(PatchChangeNoticeTest, ARestoreIsNoEditAndDropsANoticeStillDue)
{
    synth.patchEdited();
    uitest::pumpUntil([&] { return told == 1; }, 10 * quietMs);
    synth.patchEdited();
    {
        const PatchChangeNotice::ScopedRestore restoring(&notice);
        synth.patchEdited();
    }
    EXPECT_EQ(toldOnceQuiet(1), 1);

    {
        const PatchChangeNotice::ScopedRestore restoring(&notice);
        synth.patchEdited();
    }
    EXPECT_EQ(toldOnceQuiet(1), 1);

    // The standalone program has no notice.
    const PatchChangeNotice::ScopedRestore none(nullptr);
}

// Without a view nothing is told and no timer runs, since JUCE may then run the plug-in's messages
// on a thread that is not the host's; nor is anything told once the notice is gone.
TEST_F(PatchChangeNoticeTest, NothingIsToldWithoutAViewNorOnceTheNoticeIsGone)
{
    notice.viewClosing();
    synth.patchEdited();
    uitest::pumpMessages(quietMs + 500);
    EXPECT_EQ(told, 0) << "an edit made with no view open";

    notice.viewOpened();
    synth.patchEdited();
    uitest::pumpUntil([&] { return told == 1; }, 10 * quietMs);
    {
        const auto toldByTheGone = [this] { told += 10; };
        PatchChangeNotice gone(synth, toldByTheGone, quietMs);
        gone.viewOpened();
        synth.patchEdited();
    }
    uitest::pumpMessages(quietMs + 500);
    EXPECT_EQ(told, 1) << "a notice destroyed with one due";
}
} // namespace

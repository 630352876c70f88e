#include "presets/PresetRootLock.h"
#include "TemporaryHome.h"
#include "support/ScopedLockWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace
{
// Whether another thread gets the lock (with the short wait).
bool anotherThreadTakes(const juce::File& root)
{
    return std::async(std::launch::async, [&root] { return PresetRootLock(root).isHeld(); }).get();
}

// What another process gets: 0 held, 1 busy, 2 neither.
int anotherProcessGets(const juce::File& root)
{
    const auto child = ::fork();
    if (child == 0)
    {
        const PresetRootLock lock(root);
        ::_exit(lock.isHeld() ? 0 : lock.isBusy() ? 1 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(PresetRootLock, TheHoldingThreadTakesItAgainWhileOtherThreadsAndProcessesWaitForItsLastRelease)
{
    TemporaryHome home;
    const auto root = home.folder();
    const ScopedLockWait shortWait(200ms);

    std::optional<PresetRootLock> outer(std::in_place, root);
    ASSERT_TRUE(outer->isHeld());
    {
        const PresetRootLock inner(root);
        EXPECT_TRUE(inner.isHeld());
        EXPECT_FALSE(anotherThreadTakes(root));
    }
    // The inner release leaves it held.
    EXPECT_FALSE(anotherThreadTakes(root));
    EXPECT_EQ(anotherProcessGets(root), 1);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(PresetRootLock(root, PresetRootLock::Wait::none).isHeld());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 100ms);

    outer.reset();
    EXPECT_TRUE(anotherThreadTakes(root));
    EXPECT_EQ(anotherProcessGets(root), 0);

    // A waiter gets it once the holder lets go within the wait.
    const ScopedLockWait longWait(5000ms);
    outer.emplace(root);
    auto waiter = std::async(std::launch::async, [&root] { return PresetRootLock(root).isHeld(); });
    std::this_thread::sleep_for(100ms);
    outer.reset();
    EXPECT_TRUE(waiter.get());
}

TEST(PresetRootLock, ALockFileThatCannotBeOpenedAsOneIsNeitherHeldNorBusy)
{
    TemporaryHome home;
    const ScopedLockWait shortWait(200ms);

    const auto missing = home.folder().getChildFile("missing");
    const PresetRootLock none(missing);
    EXPECT_FALSE(none.isHeld());
    EXPECT_FALSE(none.isBusy());
    EXPECT_FALSE(missing.exists());

    // A link in its place is not followed (the file it leads to stays as it is), and a FIFO blocks
    // nothing.
    const auto linked = home.folder().getChildFile("linked");
    const auto elsewhere = home.folder().getChildFile("elsewhere.txt");
    ASSERT_TRUE(linked.createDirectory());
    ASSERT_TRUE(elsewhere.replaceWithText("keep"));
    ASSERT_TRUE(elsewhere.createSymbolicLink(linked.getChildFile(".lock"), true));
    const auto fifo = home.folder().getChildFile("fifo");
    ASSERT_TRUE(fifo.createDirectory());
    ASSERT_EQ(::mkfifo(fifo.getChildFile(".lock").getFullPathName().toRawUTF8(), 0600), 0);
    for (const auto& root : {linked, fifo})
    {
        const PresetRootLock lock(root);
        EXPECT_FALSE(lock.isHeld());
        EXPECT_FALSE(lock.isBusy());
    }
    EXPECT_EQ(elsewhere.loadFileAsString(), "keep");
}

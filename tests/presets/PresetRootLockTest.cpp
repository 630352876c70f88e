#include "presets/PresetRootLock.h"
#include "TemporaryHome.h"
#include "presets/RegularFile.h"
#include "support/PresetsHeldElsewhere.h"
#include "support/ScopedLockWait.h"
#include "support/ScopedUndeletableFile.h"
#include "ui/browser/PresetDialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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
int anotherProcessGets(const juce::File& root, PresetRootLock::Wait wait = PresetRootLock::Wait::bounded)
{
    const auto child = ::fork();
    if (child == 0)
    {
        const PresetRootLock lock(root, wait);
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

TEST(PresetRootLock, ARootThatIsNotThereGivesNoLockAndIsNotMade)
{
    TemporaryHome home;
    const auto missing = home.folder().getChildFile("missing");
    const PresetRootLock none(missing);
    EXPECT_FALSE(none.isHeld());
    EXPECT_FALSE(none.isBusy());
    EXPECT_FALSE(none.isBlocked());
    EXPECT_FALSE(missing.exists());
}

// What lies at ".lock" when it is not a file is moved aside, never followed or opened, and the lock
// is taken on a file of its own; only what cannot be moved keeps the lock from being taken.
TEST(PresetRootLock, SomethingOtherThanAFileAtTheLockIsSetAsideUnopenedAndOnlyWhatCannotBeMovedBlocksIt)
{
    TemporaryHome home;
    const ScopedLockWait shortWait(200ms);
    const auto elsewhere = home.folder().getChildFile("elsewhere.txt");
    ASSERT_TRUE(elsewhere.replaceWithText("keep"));

    const struct
    {
        const char* what;
        std::function<bool(const juce::File&)> make;
        mode_t kind;
    } inTheWay[] = {
        {"a link to a file", [&elsewhere](const juce::File& lock) { return elsewhere.createSymbolicLink(lock, true); },
         S_IFLNK},
        {"a link to nothing",
         [&home](const juce::File& lock) { return home.folder().getChildFile("gone").createSymbolicLink(lock, true); },
         S_IFLNK},
        {"a FIFO", [](const juce::File& lock) { return ::mkfifo(lock.getFullPathName().toRawUTF8(), 0600) == 0; },
         S_IFIFO},
        {"a folder with something in it",
         [](const juce::File& lock)
         { return lock.createDirectory() && lock.getChildFile("inside.txt").replaceWithText("inside"); },
         S_IFDIR},
    };
    for (const auto& entry : inTheWay)
    {
        SCOPED_TRACE(entry.what);
        const auto root = home.folder().getChildFile(entry.what);
        ASSERT_TRUE(root.createDirectory());
        ASSERT_TRUE(entry.make(PresetRootLock::fileOf(root)));
        EXPECT_TRUE(PresetRootLock::isBlockedAt(root));
        {
            const PresetRootLock lock(root);
            EXPECT_TRUE(lock.isHeld());
            EXPECT_EQ(anotherProcessGets(root), 1);
        }
        struct stat aside
        {
        };
        ASSERT_EQ(::lstat(root.getChildFile(".lock.unreadable").getFullPathName().toRawUTF8(), &aside), 0);
        EXPECT_EQ(aside.st_mode & S_IFMT, entry.kind);
        EXPECT_FALSE(PresetRootLock::isBlockedAt(root));
        EXPECT_FALSE(PresetRootLock::fileOf(root).exists());
    }
    EXPECT_EQ(elsewhere.loadFileAsString(), "keep");

    // Set aside again, beside what was set aside before.
    const auto twice = home.folder().getChildFile("a FIFO");
    ASSERT_EQ(::mkfifo(PresetRootLock::fileOf(twice).getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE(PresetRootLock(twice).isHeld());
    EXPECT_TRUE(twice.getChildFile(".lock.unreadable (2)").exists());
    EXPECT_TRUE(twice.getChildFile(".lock.unreadable").exists());

    const auto stuck = home.folder().getChildFile("stuck");
    ASSERT_TRUE(PresetRootLock::fileOf(stuck).createDirectory());
    const ScopedUndeletableFile unmovable(PresetRootLock::fileOf(stuck));
    if (!unmovable.isActive())
        GTEST_SKIP() << "the folder cannot be made unmovable here";
    const PresetRootLock blocked(stuck);
    EXPECT_FALSE(blocked.isHeld());
    EXPECT_FALSE(blocked.isBusy());
    EXPECT_TRUE(blocked.isBlocked());
    EXPECT_TRUE(PresetRootLock::isBlockedAt(stuck));
}

namespace
{
// A file system that refuses a rename that must not replace (some network and FUSE ones), for the
// lifetime of the object.
class NoReplaceRefused
{
  public:
    NoReplaceRefused()
    {
        setNoReplaceRename(
            [](const char*, const char*)
            {
                errno = EINVAL;
                return -1;
            });
    }
    ~NoReplaceRefused() { setNoReplaceRename(nullptr); }

    NoReplaceRefused(const NoReplaceRefused&) = delete;
    NoReplaceRefused& operator=(const NoReplaceRefused&) = delete;
};
} // namespace

// There what lies at ".lock" is set aside all the same, and never over what was set aside before:
// a folder renamed plainly would replace an empty one of the name.
TEST(PresetRootLock, WhereTheFileSystemRefusesARenameThatMustNotReplaceWhatLiesAtTheLockIsStillSetAside)
{
    TemporaryHome home;
    const auto root = home.folder();
    const NoReplaceRefused refused;
    const auto earlier = root.getChildFile(".lock.unreadable");
    ASSERT_TRUE(earlier.createDirectory());
    ASSERT_TRUE(PresetRootLock::fileOf(root).getChildFile("inside.txt").create());

    EXPECT_TRUE(PresetRootLock(root).isHeld());
    EXPECT_TRUE(earlier.isDirectory());
    EXPECT_EQ(earlier.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE(root.getChildFile(".lock.unreadable (2)/inside.txt").existsAsFile());
    EXPECT_FALSE(PresetRootLock::fileOf(root).exists());
}

namespace
{
// Two instances racing for the lock, as their processes share it: each round starts both at once.
struct Race
{
    std::atomic<int> round{0};
    std::atomic<int> finished{0};
    std::atomic<int> holding{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> refusals{0};
};

// One racer: as each round starts it takes the lock, holds it a moment in every other round (so
// the other instance finds it held, or let go), and lets go.
void race(const juce::File& root, Race& shared, int rounds, int racer)
{
    for (int round = 1; round <= rounds; ++round)
    {
        while (shared.round.load() < round)
        {
        }
        // Started a little apart, by a different span each round, so that one instance's look and
        // move fall at every point of the other's.
        const auto start = std::chrono::steady_clock::now();
        const auto apart = std::chrono::nanoseconds(racer == 0 ? 0 : (round % 50) * 200);
        while (std::chrono::steady_clock::now() - start < apart)
        {
        }
        {
            const PresetRootLock lock(root);
            if (lock.isHeld())
            {
                if (shared.holding.fetch_add(1) > 0)
                    ++shared.overlaps;
                std::this_thread::sleep_for(500us);
                --shared.holding;
            }
            else
            {
                ++shared.refusals;
            }
        }
        ++shared.finished;
    }
}
} // namespace

// Two instances that find the same odd entry at ".lock" both set it aside: however they interleave,
// one holds the lock at a time, and an entry the other moved first is no reason to refuse.
TEST(PresetRootLock, TwoInstancesRacingOverAnEntryAtTheLockNeverBothHoldItAndNeitherIsRefused)
{
    constexpr int rounds = 200;
    const struct
    {
        const char* what;
        std::function<bool(const juce::File&)> make;
    } inTheWay[] = {
        {"a FIFO", [](const juce::File& lock) { return ::mkfifo(lock.getFullPathName().toRawUTF8(), 0600) == 0; }},
        {"a folder", [](const juce::File& lock) { return lock.createDirectory(); }},
    };
    for (const auto& entry : inTheWay)
    {
        SCOPED_TRACE(entry.what);
        TemporaryHome home;
        const auto root = home.folder();
        void* mapped = ::mmap(nullptr, sizeof(Race), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        auto* shared = new (mapped) Race;

        pid_t racers[2] = {};
        for (int racer = 0; racer < 2; ++racer)
        {
            racers[racer] = ::fork();
            if (racers[racer] == 0)
            {
                race(root, *shared, rounds, racer);
                ::_exit(0);
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        bool going = true;
        for (int round = 1; round <= rounds && going; ++round)
        {
            for (const auto& left : root.findChildFiles(juce::File::findFilesAndDirectories, false, ".lock*",
                                                        juce::File::FollowSymlinks::no))
                left.deleteRecursively();
            if (!entry.make(PresetRootLock::fileOf(root)))
            {
                ADD_FAILURE() << "the entry could not be made";
                going = false;
                break;
            }
            shared->round = round;
            while (shared->finished.load() < 2 * round && (going = std::chrono::steady_clock::now() < deadline))
                std::this_thread::yield();
        }
        for (const auto racer : racers)
        {
            if (!going)
                ::kill(racer, SIGKILL);
            ::waitpid(racer, nullptr, 0);
        }
        EXPECT_TRUE(going) << "the racers did not finish";
        EXPECT_EQ(shared->overlaps.load(), 0) << "rounds in which both held the lock";
        EXPECT_EQ(shared->refusals.load(), 0) << "takings refused";
        ::munmap(mapped, sizeof(Race));
    }
}

namespace
{
// The descriptors this process has open on the file, removed or not.
int openDescriptorsOn(const juce::File& file)
{
    const std::filesystem::path named = file.getFullPathName().toStdString();
    const std::filesystem::path removed = named.string() + " (deleted)";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        std::error_code failed;
        const auto target = std::filesystem::read_symlink(entry.path(), failed);
        count += !failed && (target == named || target == removed) ? 1 : 0;
    }
    return count;
}
} // namespace

// A waiter that opened ".lock" before its holder removed it and let go takes the lock on the file
// of that name now, never on the removed one: else a third instance, finding no ".lock", would make
// a new one and hold the lock at the same time.
TEST(PresetRootLock, AWaiterWhoseFileWasRemovedAsItsHolderLetGoTakesTheOneNamedNow)
{
    TemporaryHome home;
    const auto root = home.folder();
    const ScopedLockWait longWait(10000ms);
    std::optional<PresetRootLock> holder(std::in_place, root);
    ASSERT_TRUE(holder->isHeld());

    auto waiter =
        std::async(std::launch::async,
                   [&root]
                   {
                       const PresetRootLock lock(root);
                       return std::make_pair(lock.isHeld(), anotherProcessGets(root, PresetRootLock::Wait::none));
                   });
    // The waiter has the file open once two descriptors are on it.
    for (int waited = 0; openDescriptorsOn(PresetRootLock::fileOf(root)) < 2 && waited < 5000; waited += 10)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(openDescriptorsOn(PresetRootLock::fileOf(root)), 2);
    holder.reset();
    const auto [held, third] = waiter.get();
    EXPECT_TRUE(held);
    EXPECT_EQ(third, 1) << "a third instance took the lock while the waiter held it";
}

// A read that writes a migrated file back tries the lock once and never waits for it.
TEST(PresetRootLock, AOneTryLockNeverWaits)
{
    TemporaryHome home;
    const ScopedLockWait longWait(10000ms);
    const PresetsHeldElsewhere elsewhere(home.folder());
    ASSERT_TRUE(elsewhere.isHeld());
    const auto started = std::chrono::steady_clock::now();
    const PresetRootLock once(home.folder(), PresetRootLock::Wait::none);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2000ms);
    EXPECT_FALSE(once.isHeld());
    EXPECT_TRUE(once.isBusy());
}

namespace
{
// The line that follows a failure's message, as a user without the superuser's rights sees it: the
// account "nobody" in a process of its own.
std::optional<juce::String> checkThePresetFolderTextAsNobody(const juce::File& root)
{
    int text[2] = {};
    if (::pipe(text) != 0)
        return std::nullopt;
    const auto child = ::fork();
    if (child == 0)
    {
        ::close(text[0]);
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(1);
        const auto line = checkThePresetFolderText(root);
        const auto written = ::write(text[1], line.toRawUTF8(), line.getNumBytesAsUTF8());
        ::_exit(written == static_cast<ssize_t>(line.getNumBytesAsUTF8()) ? 0 : 1);
    }
    ::close(text[1]);
    juce::MemoryOutputStream read;
    char chunk[256];
    for (ssize_t n; (n = ::read(text[0], chunk, sizeof(chunk))) > 0;)
        read.write(chunk, static_cast<size_t>(n));
    ::close(text[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return read.toUTF8();
}
} // namespace

// In a preset folder that cannot be written, what lies in the way cannot be removed either: the
// line names what the user can change first, the folder, then the entry.
TEST(PresetRootLock, WhereThePresetFolderCannotBeWrittenTheMessageNamesThatBeforeWhatLiesInTheWay)
{
    TemporaryHome home;
    const struct
    {
        const char* name;
        std::function<bool(const juce::File&)> make;
        const char* kind;
    } inTheWay[] = {
        {".lock", [](const juce::File& entry) { return entry.createDirectory(); }, "file"},
        {".journal", [](const juce::File& entry) { return entry.replaceWithText("mine"); }, "folder"},
    };
    for (const auto& entry : inTheWay)
    {
        SCOPED_TRACE(entry.name);
        const auto root = home.folder().getChildFile(juce::String("root") + entry.name);
        const auto path = root.getChildFile(entry.name);
        ASSERT_TRUE(root.createDirectory());
        ASSERT_TRUE(entry.make(path));
        ASSERT_EQ(::chmod(root.getFullPathName().toRawUTF8(), 0555), 0);
        const auto line = checkThePresetFolderTextAsNobody(root);
        ::chmod(root.getFullPathName().toRawUTF8(), 0755);
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(*line, "The preset folder '" + root.getFullPathName() + "' cannot be written, so '" +
                             path.getFullPathName() + "', which is not a " + entry.kind +
                             ", could not be moved aside; make the folder writable, then try again.");
    }
}

#include "presets/PresetRootLock.h"

#include "presets/RegularFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using std::chrono::milliseconds;

std::atomic<milliseconds::rep> maximumWaitMs{PresetRootLock::defaultMaximumWait.count()};
constexpr milliseconds pollInterval{10};

// The locks this thread holds, by lock file, with how often each was taken. A forked child gets a
// copy of the table from the thread that forked, but holds none of those locks: the process id
// tells such an entry.
struct Held
{
    int fd = -1;
    int count = 0;
    pid_t pid = 0;
};
thread_local std::map<std::string, Held> heldHere;

// Something other than a file lies at the path: a folder, a link (never followed), a FIFO, a device.
bool isOther(const std::string& path)
{
    const auto kind = kindAt(path.c_str());
    return kind != 0 && kind != S_IFREG;
}

using Deadline = std::chrono::steady_clock::time_point;

enum class Taking
{
    taken,
    timedOut,
    failed
};

Taking lockBefore(int fd, Deadline deadline)
{
    for (;;)
    {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Taking::taken;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Taking::failed;
        if (std::chrono::steady_clock::now() >= deadline)
            return Taking::timedOut;
        std::this_thread::sleep_for(pollInterval);
    }
}

// Why no lock file could be opened.
enum class Refusal
{
    // Another instance setting aside what lay there kept the root folder past the wait.
    busy,
    // Something other than a file lies there and cannot be moved.
    blocked,
    failed
};

// Sets aside what lies at the lock file's name while it is still something other than a file,
// under an flock on the root folder itself, which every instance takes to set aside there. A
// rename goes by name and nothing ties it to what was looked at: of two instances that saw the
// same entry, the second would move aside the lock file the first had just made in its place and
// holds. Under the folder's lock the look and the rename are one step for every instance; a lock
// file made in between is a file, and is left alone. True when nothing other than a file lies
// there any more (moved, or gone before it could be).
bool setAsideOther(const std::string& root, const std::string& path, Deadline deadline, Refusal& refusal)
{
    const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
    {
        refusal = Refusal::failed;
        return false;
    }
    const auto taking = lockBefore(folder, deadline);
    auto outcome = SetAside::stuck;
    if (taking == Taking::taken)
        outcome = isOther(path) ? setAside(juce::File(juce::String::fromUTF8(path.c_str()))) : SetAside::gone;
    ::close(folder);
    if (taking == Taking::taken && outcome != SetAside::stuck)
        return true;
    refusal = taking == Taking::taken ? Refusal::blocked : taking == Taking::timedOut ? Refusal::busy : Refusal::failed;
    return false;
}

// The lock file, opened without following a link and without blocking, created when missing and
// never truncated; read-only when the root cannot be written, which flock does not mind. Something
// other than a file in its place is set aside first, unopened. -1 when no lock file can be opened,
// with `refusal` telling why.
int openLockFile(const std::string& root, const std::string& path, Deadline deadline, Refusal& refusal)
{
    refusal = Refusal::failed;
    // Another program may put something in the place again as it is cleared: a few tries.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (isOther(path))
        {
            if (!setAsideOther(root, path, deadline, refusal))
                return -1;
            continue;
        }
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0 && (errno == EACCES || errno == EROFS))
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
        {
            if (isOther(path))
                continue;
            return -1;
        }
        struct stat status
        {
        };
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
            return fd;
        ::close(fd);
    }
    return -1;
}

// Whether the open file is still the one of that name: its holder removes it before letting go, so
// a lock taken on a file just removed is no lock on the root.
bool stillNamed(int fd, const std::string& path)
{
    struct stat open
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}
} // namespace

PresetRootLock::PresetRootLock(const juce::File& root, Wait wait)
{
    if (root == juce::File())
        return;
    key = fileOf(root).getFullPathName().toStdString();

    owner = ::getpid();
    if (const auto found = heldHere.find(key); found != heldHere.end())
    {
        if (found->second.pid == owner)
        {
            ++found->second.count;
            state = State::held;
            return;
        }
        ::close(found->second.fd);
        heldHere.erase(found);
    }

    const auto deadline = std::chrono::steady_clock::now() + (wait == Wait::bounded ? maximumWait() : milliseconds(0));
    const auto folder = root.getFullPathName().toStdString();
    for (;;)
    {
        auto refusal = Refusal::failed;
        const int fd = openLockFile(folder, key, deadline, refusal);
        if (fd < 0)
        {
            if (refusal != Refusal::failed)
                state = refusal == Refusal::busy ? State::busy : State::blocked;
            return;
        }
        const auto taking = lockBefore(fd, deadline);
        if (taking == Taking::taken && stillNamed(fd, key))
        {
            heldHere[key] = {fd, 1, owner};
            state = State::held;
            return;
        }
        ::close(fd);
        if (taking == Taking::timedOut)
            state = State::busy;
        if (taking != Taking::taken)
            return;
        // Taken on a file its holder had just removed: the one of that name now is the lock.
    }
}

PresetRootLock::~PresetRootLock()
{
    // A copy of this object in a forked child holds nothing: its descriptor goes with the child.
    if (state != State::held || owner != ::getpid())
        return;
    const auto found = heldHere.find(key);
    if (found == heldHere.end() || --found->second.count > 0)
        return;
    // Removed before it is let go, so that the preset root holds it only while a change runs, and
    // a waiter that took the removed file tries again.
    ::unlink(key.c_str());
    ::close(found->second.fd);
    heldHere.erase(found);
}

bool PresetRootLock::isBlockedAt(const juce::File& root)
{
    return root != juce::File() && isOther(fileOf(root).getFullPathName().toStdString());
}

std::chrono::milliseconds PresetRootLock::maximumWait()
{
    return milliseconds(maximumWaitMs.load());
}

void PresetRootLock::setMaximumWait(std::chrono::milliseconds wait)
{
    maximumWaitMs = wait.count();
}

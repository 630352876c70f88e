#include "presets/RegularFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openRegularFile(const juce::File& file, int flags, bool& other)
{
    const auto path = file.getFullPathName().toRawUTF8();
    other = false;
    const int fd = ::open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status
    {
    };
    if (fd < 0)
    {
        other = errno != ENOENT && ::lstat(path, &status) == 0 && !S_ISREG(status.st_mode);
        return -1;
    }
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        return fd;
    other = true;
    ::close(fd);
    return -1;
}

mode_t kindAt(const char* path)
{
    struct stat status
    {
    };
    return ::lstat(path, &status) == 0 ? status.st_mode & S_IFMT : 0;
}

bool readAtMost(int fd, size_t maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || static_cast<juce::uint64>(status.st_size) > maxBytes)
        return false;
    char chunk[16384];
    for (;;)
    {
        const auto n = ::pread(fd, chunk, sizeof(chunk), static_cast<off_t>(bytes.getSize()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || bytes.getSize() + static_cast<size_t>(n) > maxBytes)
            return false;
        if (n == 0)
            return true;
        bytes.append(chunk, static_cast<size_t>(n));
    }
}

bool readRegularFile(const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes)
{
    bool other = false;
    const int fd = openRegularFile(file, O_RDONLY, other);
    if (fd < 0)
        return false;
    const bool read = readAtMost(fd, maxBytes, bytes);
    ::close(fd);
    return read;
}

namespace
{
std::atomic<int (*)(const char*, const char*)> noReplaceRename{nullptr};

int renameNoReplace(const char* from, const char* to)
{
    if (const auto standIn = noReplaceRename.load())
        return standIn(from, to);
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// A rename that never replaces what lies at `to`: false with EEXIST then.
bool renameWithoutReplacing(const char* from, const char* to)
{
    if (renameNoReplace(from, to) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot rename without replacing (some network and FUSE ones refuse the
    // flag). A plain rename replaces nothing here all the same: every name an entry is set aside
    // under is taken by this function only, under the lock that every instance holds to set aside
    // in that folder, so none appears between this look and the rename.
    struct stat status
    {
    };
    if (::lstat(to, &status) == 0)
    {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && ::rename(from, to) == 0;
}
} // namespace

SetAside setAside(const juce::File& entry)
{
    const auto folder = entry.getParentDirectory();
    for (int n = 1; n < 100; ++n)
    {
        const auto name = entry.getFileName() + ".unreadable" + (n > 1 ? " (" + juce::String(n) + ")" : juce::String());
        if (renameWithoutReplacing(entry.getFullPathName().toRawUTF8(),
                                   folder.getChildFile(name).getFullPathName().toRawUTF8()))
            return SetAside::moved;
        if (errno == ENOENT)
            return SetAside::gone;
        if (errno != EEXIST)
            return SetAside::stuck;
    }
    return SetAside::stuck;
}

void setNoReplaceRename(int (*rename)(const char* from, const char* to))
{
    noReplaceRename = rename;
}

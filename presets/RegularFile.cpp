#include "presets/RegularFile.h"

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

bool setAside(const juce::File& entry)
{
    const auto folder = entry.getParentDirectory();
    for (int n = 1; n < 100; ++n)
    {
        const auto name = entry.getFileName() + ".unreadable" + (n > 1 ? " (" + juce::String(n) + ")" : juce::String());
        if (::renameat2(AT_FDCWD, entry.getFullPathName().toRawUTF8(), AT_FDCWD,
                        folder.getChildFile(name).getFullPathName().toRawUTF8(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// A file that cannot be deleted, for the lifetime of the object: its folder is made read-only,
// which the superuser ignores, so the file is also marked immutable where the file system allows
// it. Both are put back afterwards.
class ScopedUndeletableFile
{
  public:
    explicit ScopedUndeletableFile(const juce::File& f) : file(f), folder(f.getParentDirectory())
    {
        struct stat status
        {
        };
        if (::stat(folder.getFullPathName().toRawUTF8(), &status) == 0)
        {
            folderMode = status.st_mode & 07777;
            readOnly = ::chmod(folder.getFullPathName().toRawUTF8(), folderMode & ~0222u) == 0;
        }
        immutable = setImmutable(true);
        active = immutable || (readOnly && ::geteuid() != 0);
    }

    ~ScopedUndeletableFile()
    {
        if (immutable)
            setImmutable(false);
        if (readOnly)
            ::chmod(folder.getFullPathName().toRawUTF8(), folderMode);
    }

    // False when neither way is open to this process.
    bool isActive() const { return active; }

    ScopedUndeletableFile(const ScopedUndeletableFile&) = delete;
    ScopedUndeletableFile& operator=(const ScopedUndeletableFile&) = delete;

  private:
    bool setImmutable(bool on) const
    {
        const int fd = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    juce::File file;
    juce::File folder;
    mode_t folderMode = 0;
    bool readOnly = false;
    bool immutable = false;
    bool active = false;
};

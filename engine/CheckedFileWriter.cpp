#include "engine/CheckedFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool holdsExactly(const juce::File& file, const void* data, size_t numBytes)
{
    if (numBytes == 0 || !file.existsAsFile() || file.getSize() != static_cast<juce::int64>(numBytes))
        return false;
    juce::MemoryBlock existing;
    return file.loadFileAsData(existing) && existing.getSize() == numBytes &&
           std::memcmp(existing.getData(), data, numBytes) == 0;
}

// A new, hidden file beside the target, with a name no reader of the folder looks for; -1 when
// none can be made.
int createTemporary(const juce::File& target, juce::File& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto suffix = juce::String::toHexString(juce::Random().nextInt64());
        temporary = target.getSiblingFile(".write-" + suffix + ".tmp");
        const int fd = ::open(temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A short write is followed by another, which then reports why it stopped (a full disk, the file
// size limit).
bool writeAll(int fd, const char* data, size_t numBytes)
{
    size_t written = 0;
    while (written < numBytes)
    {
        const auto n = ::write(fd, data + written, numBytes - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return written == numBytes;
}

bool sizeOnDiskIs(int fd, size_t numBytes)
{
    struct stat status
    {
    };
    return ::fstat(fd, &status) == 0 && status.st_size == static_cast<off_t>(numBytes);
}
} // namespace

bool writeFileChecked(const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || (numBytes > 0 && data == nullptr) || (numBytes == 0 && target.exists()))
        return false;
    if (holdsExactly(target, data, numBytes))
        return true;

    juce::File temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0)
        return false;

    const bool complete =
        writeAll(fd, static_cast<const char*>(data), numBytes) && sizeOnDiskIs(fd, numBytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;

    // The folder is not synced after the rename: until it is, a power cut leaves the old file or
    // the new one, each of them whole.
    if (complete && closed &&
        ::rename(temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    ::unlink(temporary.getFullPathName().toRawUTF8());
    return false;
}

bool writeXmlChecked(const juce::File& target, const juce::XmlElement& xml)
{
    juce::MemoryOutputStream text;
    xml.writeTo(text);
    return writeFileChecked(target, text.getData(), text.getDataSize());
}

bool copyFileChecked(const juce::File& source, const juce::File& target)
{
    juce::MemoryBlock bytes;
    return source.existsAsFile() && source.loadFileAsData(bytes) &&
           writeFileChecked(target, bytes.getData(), bytes.getSize());
}

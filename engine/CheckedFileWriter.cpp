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

// A hidden name beside the target that no reader of the folder looks for.
juce::File hiddenSibling(const juce::File& target, const juce::String& prefix)
{
    return target.getSiblingFile(prefix + juce::String::toHexString(juce::Random().nextInt64()) + ".tmp");
}

// A new, hidden file beside the target; -1 when none can be made.
int createTemporary(const juce::File& target, juce::File& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporary = hiddenSibling(target, ".write-");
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

// A second, hidden name for the target's bytes beside it. A file system without hard links gets
// the target itself moved there (`moved`): until the new file takes its place, it is missing.
bool keepOld(const juce::File& target, juce::File& kept, bool& moved)
{
    const auto path = target.getFullPathName();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        kept = hiddenSibling(target, ".kept-");
        if (::link(path.toRawUTF8(), kept.getFullPathName().toRawUTF8()) == 0)
        {
            moved = false;
            return true;
        }
        if (errno == EEXIST)
            continue;
        moved = !kept.exists() && ::rename(path.toRawUTF8(), kept.getFullPathName().toRawUTF8()) == 0;
        return moved;
    }
    return false;
}

bool writeChecked(const juce::File& target, const void* data, size_t numBytes, juce::File* replaced)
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
    if (complete && closed)
    {
        juce::File kept;
        bool moved = false;
        const bool keeping = replaced != nullptr && target.existsAsFile();
        if (!keeping || keepOld(target, kept, moved))
        {
            if (::rename(temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            {
                if (keeping)
                    *replaced = kept;
                return true;
            }
            if (moved)
                ::rename(kept.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8());
            else if (keeping)
                ::unlink(kept.getFullPathName().toRawUTF8());
        }
    }

    ::unlink(temporary.getFullPathName().toRawUTF8());
    return false;
}
} // namespace

bool writeFileChecked(const juce::File& target, const void* data, size_t numBytes)
{
    return writeChecked(target, data, numBytes, nullptr);
}

bool writeFileChecked(const juce::File& target, const void* data, size_t numBytes, juce::File& replaced)
{
    replaced = juce::File();
    return writeChecked(target, data, numBytes, &replaced);
}

bool writeXmlChecked(const juce::File& target, const juce::XmlElement& xml)
{
    const auto bytes = xmlFileBytes(xml);
    return writeFileChecked(target, bytes.getData(), bytes.getSize());
}

juce::MemoryBlock xmlFileBytes(const juce::XmlElement& xml)
{
    juce::MemoryOutputStream text;
    xml.writeTo(text);
    return text.getMemoryBlock();
}

bool copyFileChecked(const juce::File& source, const juce::File& target)
{
    juce::MemoryBlock bytes;
    return source.existsAsFile() && source.loadFileAsData(bytes) &&
           writeFileChecked(target, bytes.getData(), bytes.getSize());
}

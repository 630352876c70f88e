/*
 * Replaces a file by writing a new hidden temporary beside it, checking the bytes, size and fsync,
 * then renaming it over the target, so the name holds either the old file or the whole new one.
 * writeChecked drives every step. holdsExactly lets an identical target stand without any write.
 * keepOld gives the old bytes a second hidden name when the caller wants them kept. Both public
 * overloads end in writeChecked, the short one with fresh names and nothing kept.
 */
#include "engine/CheckedFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Empty data never counts as held, so an empty write goes on to writeChecked's own rule for it.
// The size is compared first so a file of another length is never read; the loaded size is checked
// again because the file can change between the two reads.
bool holdsExactly(const juce::File& file, const void* data, size_t numBytes)
{
    if (numBytes == 0 || !file.existsAsFile() || file.getSize() != static_cast<juce::int64>(numBytes))
        return false;
    juce::MemoryBlock existing;
    return file.loadFileAsData(existing) && existing.getSize() == numBytes &&
           std::memcmp(existing.getData(), data, numBytes) == 0;
}

// Set only through setFolderSyncObserver. syncFolder calls it before opening the folder, so it
// sees every attempt, including one that then fails.
void (*folderSyncObserver)(const juce::File&) = nullptr;

const juce::String temporaryPrefix{".write-"};
const juce::String keptPrefix{".kept-"};
const juce::String hiddenSuffix{".tmp"};

// A hidden name beside the target that no reader of the folder looks for.
juce::File hiddenSibling(const juce::File& target, const juce::String& prefix)
{
    // The name is the prefix, a random 64-bit value in hex, then ".tmp". A clash is left to
    // createTemporary, which refuses the name rather than reuse it.
    return target.getSiblingFile(prefix + juce::String::toHexString(juce::Random().nextInt64()) + hiddenSuffix);
}

bool isHiddenSibling(const juce::File& file, const juce::File& target, const juce::String& prefix)
{
    const auto name = file.getFileName();
    // At least one character must lie between prefix and suffix, so ".write-.tmp" alone does not
    // match. Only the form of the name is checked, not whether the file exists.
    return file.getParentDirectory() == target.getParentDirectory() && name.startsWith(prefix) &&
           name.endsWith(hiddenSuffix) && name.length() > prefix.length() + hiddenSuffix.length();
}

// The new, hidden file; -1 when it cannot be made (also when the name is taken).
int createTemporary(const juce::File& temporary)
{
    // O_EXCL makes open fail when anything already has this name, so the write only ever goes into
    // a file it has just created.
    return ::open(temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// A short write is followed by another, which then reports why it stopped (a full disk, the file
// size limit).
bool writeAll(int fd, const char* data, size_t numBytes)
{
    size_t written = 0;
    while (written < numBytes)
    {
        // A negative result with EINTR is retried. Zero or any other error ends the write with
        // false, and the caller removes the temporary.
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
    // Confirms through the open descriptor that the file holds exactly numBytes before fsync is
    // relied on.
    return ::fstat(fd, &status) == 0 && status.st_size == static_cast<off_t>(numBytes);
}

// A second, hidden name for the target's bytes. A file system without hard links gets the target
// itself moved there (`moved`): until the new file takes its place, it is missing.
bool keepOld(const juce::File& target, const juce::File& kept, bool& moved)
{
    const auto path = target.getFullPathName();
    moved = false;
    // link keeps the old bytes under names.kept while the target name still points at them, so the
    // target is never missing. EEXIST means the kept name is taken, and the write fails rather
    // than overwrite it. Any other failure falls back to moving the target itself, and only onto a
    // free name.
    if (::link(path.toRawUTF8(), kept.getFullPathName().toRawUTF8()) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    moved = !kept.exists() && ::rename(path.toRawUTF8(), kept.getFullPathName().toRawUTF8()) == 0;
    return moved;
}

bool writeChecked(const juce::File& target, const void* data, size_t numBytes, const CheckedWriteNames& names,
                  bool* replaced, struct stat* written)
{
    // Refuses an empty File, a null pointer with bytes to write, and empty data over an existing
    // entry. Empty data onto a missing name goes on and makes an empty file.
    if (target == juce::File() || (numBytes > 0 && data == nullptr) || (numBytes == 0 && target.exists()))
        return false;
    if (holdsExactly(target, data, numBytes))
        return written == nullptr || ::stat(target.getFullPathName().toRawUTF8(), written) == 0;

    const int fd = createTemporary(names.temporary);
    if (fd < 0)
        return false;

    // Each step runs only if the one before succeeded. fstat comes after fsync so `written`
    // describes the synced file, whose size and times the rename carries over to the target.
    const bool complete = writeAll(fd, static_cast<const char*>(data), numBytes) && sizeOnDiskIs(fd, numBytes) &&
                          ::fsync(fd) == 0 && (written == nullptr || ::fstat(fd, written) == 0);
    // The descriptor is closed in every case, and a failed close also counts as a failed write.
    const bool closed = ::close(fd) == 0;

    if (complete && closed)
    {
        bool moved = false;
        const bool keeping = replaced != nullptr && target.existsAsFile();
        if (!keeping || keepOld(target, names.kept, moved))
        {
            if (::rename(names.temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            {
                if (keeping)
                    *replaced = true;
                return true;
            }
            // Undoes keepOld: a moved target goes back under its own name, and a hard link is
            // simply removed, so the target is as it was.
            if (moved)
                ::rename(names.kept.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8());
            else if (keeping)
                ::unlink(names.kept.getFullPathName().toRawUTF8());
        }
    }

    ::unlink(names.temporary.getFullPathName().toRawUTF8());
    return false;
}
} // namespace

CheckedWriteNames CheckedWriteNames::beside(const juce::File& target)
{
    // Each call picks a fresh random pair; neither file exists until writeChecked makes it.
    return {hiddenSibling(target, temporaryPrefix), hiddenSibling(target, keptPrefix)};
}

bool CheckedWriteNames::isTemporaryOf(const juce::File& file, const juce::File& target)
{
    return isHiddenSibling(file, target, temporaryPrefix);
}

bool CheckedWriteNames::isKeptOf(const juce::File& file, const juce::File& target)
{
    return isHiddenSibling(file, target, keptPrefix);
}

bool writeFileChecked(const juce::File& target, const void* data, size_t numBytes)
{
    return writeChecked(target, data, numBytes, CheckedWriteNames::beside(target), nullptr, nullptr);
}

bool writeFileChecked(const juce::File& target, const void* data, size_t numBytes, const CheckedWriteNames& names,
                      bool& replaced, struct stat* written)
{
    // Cleared first, so a failed or skipped write reports nothing replaced.
    replaced = false;
    return writeChecked(target, data, numBytes, names, &replaced, written);
}

bool syncFolder(const juce::File& folder)
{
    if (folderSyncObserver != nullptr)
        folderSyncObserver(folder);
    const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // fsync on a directory descriptor flushes its entries; the descriptor is closed whether or not
    // that succeeds.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void setFolderSyncObserver(void (*observer)(const juce::File& folder))
{
    folderSyncObserver = observer;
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
    // The whole source is loaded into memory and written through writeFileChecked. An unreadable
    // source and a failed write both give false and leave the target as it was.
    return source.existsAsFile() && source.loadFileAsData(bytes) &&
           writeFileChecked(target, bytes.getData(), bytes.getSize());
}

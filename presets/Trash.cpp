/*
 * Drives the freedesktop trash on Linux and BSD as a sequence the caller runs in order.
 * findTrashSlot picks a name free in both "files" and "info", and reserveTrashSlot claims it by
 * creating the ".trashinfo" record exclusively. moveIntoTrash then moves the file, or
 * releaseTrashSlot gives the name back when it never arrived, and restoreFromTrash undoes a
 * finished move. The record and copy names all derive from the trashed path, so nothing is kept
 * between calls. On other systems each call reports failure, except releaseTrashSlot, which has
 * nothing to give back.
 */
#include "presets/Trash.h"

#if JUCE_LINUX || JUCE_BSD
#include "engine/CheckedFileWriter.h"
#include "presets/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Path of the trashed file as the freedesktop format wants it: UTF-8, percent-escaped.
juce::String escapedPath(const juce::String& path)
{
    juce::String out;
    const auto utf8 = path.toRawUTF8();
    for (size_t i = 0; utf8[i] != 0; ++i)
    {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // Each byte is tested alone so every byte of a multibyte character is escaped; the b <
        // 0x80 test keeps non-ASCII bytes from passing as letters. A space becomes "%20", and the
        // UTF-8 bytes of "é" become "%C3%A9".
        if (juce::CharacterFunctions::isLetterOrDigit(static_cast<char>(b)) && b < 0x80)
            out += static_cast<char>(b);
        else if (juce::String("/-._~").containsChar(static_cast<juce::juce_wchar>(b)))
            out += static_cast<char>(b);
        else
            out += "%" + juce::String::toHexString(static_cast<int>(b)).paddedLeft('0', 2).toUpperCase();
    }
    return out;
}

juce::String recordOf(const juce::File& file)
{
    return "[Trash Info]\nPath=" + escapedPath(file.getFullPathName()) +
           "\nDeletionDate=" + juce::Time::getCurrentTime().formatted("%Y-%m-%dT%H:%M:%S") + "\n";
}

// Whether the record names the file, or is empty (cut short as it was made): another program may
// have taken the place since.
bool isRecordOf(const juce::File& info, const juce::File& file)
{
    // Far more than a record holds.
    constexpr size_t maxRecordBytes = 64 * 1024;
    juce::MemoryBlock bytes;
    // A record that is not a regular file, or is over the limit, counts as not ours, so
    // releaseTrashSlot leaves it.
    if (!readRegularFile(info, maxRecordBytes, bytes))
        return false;
    // Matches a whole line, escaped the same way as when the record was written.
    return bytes.isEmpty() ||
           juce::StringArray::fromLines(bytes.toString()).contains("Path=" + escapedPath(file.getFullPathName()));
}

// Creates the info record exclusively, which reserves the name in the trash.
bool createInfoFile(const juce::File& info, const juce::String& text)
{
    // O_EXCL fails when the name already exists, so only one program can reserve a slot.
    const int fd = ::open(info.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const auto* data = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();
    // The record counts as written only when every byte went out in one write and fsync succeeded.
    const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // A half-written record is removed so that it does not hold the slot.
    if (!(written && closed))
        info.deleteFile();
    return written && closed;
}

// Between file systems the file is copied, checked, and only then deleted: JUCE's fallback copy
// would not notice a full disk before deleting the original.
bool moveFile(const juce::File& file, const juce::File& target, const juce::File& temporary)
{
    if (::rename(file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;
    // EXDEV (another file system) is the only failure the copy below handles; any other leaves the
    // file where it is.
    if (errno != EXDEV)
        return false;

    juce::MemoryBlock bytes;
    bool replaced = false;
    // The copy goes through the temporary name, and the original is deleted only once the copy is
    // in place.
    if (!file.loadFileAsData(bytes) ||
        !writeFileChecked(target, bytes.getData(), bytes.getSize(), {temporary, {}}, replaced))
        return false;
    if (file.deleteFile())
        return true;
    // When the original cannot be deleted, the copy goes, so the file does not lie in both places.
    target.deleteFile();
    return false;
}
} // namespace

juce::File trashFolder()
{
    const juce::String dataHome = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
    // Only an absolute XDG_DATA_HOME counts; an unset or relative value falls back to
    // ~/.local/share.
    const auto base = juce::File::isAbsolutePath(dataHome)
                          ? juce::File(dataHome)
                          : juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share");
    return base.getChildFile("Trash");
}

juce::File trashInfoOf(const juce::File& trashed)
{
    // In the "info" folder beside the trash's "files" folder.
    return trashed.getParentDirectory().getSiblingFile("info").getChildFile(trashed.getFileName() + ".trashinfo");
}

bool findTrashSlot(const juce::File& file, TrashSlot& slot)
{
    const auto trash = trashFolder();
    const auto files = trash.getChildFile("files");
    if (!files.createDirectory() || !trash.getChildFile("info").createDirectory())
        return false;

    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();
    // Tries "a.preset", then "a.2.preset", "a.3.preset" and so on up to 9999; a leftover record
    // alone still makes a name taken.
    for (int n = 1; n < 10000; ++n)
    {
        const auto name = n > 1 ? stem + "." + juce::String(n) + extension : file.getFileName();
        const auto trashed = files.getChildFile(name);
        if (trashed.exists() || trashInfoOf(trashed).exists())
            continue;
        // Keeping the temporary name in the slot lets releaseTrashSlot remove a copy left by an
        // interrupted move.
        slot = {trashed, CheckedWriteNames::beside(trashed).temporary};
        return true;
    }
    return false;
}

bool reserveTrashSlot(const juce::File& file, const TrashSlot& slot)
{
    return createInfoFile(trashInfoOf(slot.trashed), recordOf(file));
}

bool moveIntoTrash(const juce::File& file, const TrashSlot& slot)
{
    // Anything already lying at the reserved name stops the move, so nothing in the trash is
    // replaced.
    return !slot.trashed.exists() && moveFile(file, slot.trashed, slot.temporary);
}

bool releaseTrashSlot(const juce::File& file, const TrashSlot& slot)
{
    const auto info = trashInfoOf(slot.trashed);
    // The record is ours only while the file never arrived and the record names it, or is empty;
    // another program's record at the name stays.
    const bool ours = !slot.trashed.exists() && isRecordOf(info, file);
    // JUCE's deleteFile reports success when nothing is there, so a missing temporary or record
    // does not fail the release.
    return slot.temporary.deleteFile() && (!ours || info.deleteFile());
}

bool restoreFromTrash(const juce::File& trashed, const juce::File& original)
{
    // Between file systems the copy goes through a temporary name beside the original.
    if (original.exists() || !trashed.exists() ||
        !moveFile(trashed, original, CheckedWriteNames::beside(original).temporary))
        return false;
    // The file is already back, so the restore succeeds whatever happens to its record.
    trashInfoOf(trashed).deleteFile();
    return true;
}

#else

juce::File trashFolder()
{
    return {};
}

juce::File trashInfoOf(const juce::File&)
{
    return {};
}

bool findTrashSlot(const juce::File&, TrashSlot&)
{
    return false;
}

bool reserveTrashSlot(const juce::File&, const TrashSlot&)
{
    return false;
}

bool moveIntoTrash(const juce::File&, const TrashSlot&)
{
    return false;
}

bool releaseTrashSlot(const juce::File&, const TrashSlot&)
{
    // Nothing was ever reserved here.
    return true;
}

bool restoreFromTrash(const juce::File&, const juce::File&)
{
    return false;
}

#endif

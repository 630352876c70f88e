#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

#include <utility>
#include <vector>

// How a file looked when it was read: its size, modification time and inode. Every write of the
// program (and of any program that replaces files whole) gives the file a new inode, so a file
// another instance wrote since shows as changed even within one tick of the clock.
struct FileStamp
{
    juce::int64 size = -1; // -1: no file
    juce::int64 modifiedNs = 0;
    juce::uint64 inode = 0;

    static FileStamp of(const juce::File& file);
    // From a status the caller took (of a file it wrote, say).
    static FileStamp of(const struct stat& status);

    // The names of the files directly in the folder whose names end with the extension, in the
    // order the file system lists them, each with its stamp: one look at each file.
    static std::vector<std::pair<juce::String, FileStamp>> filesIn(const juce::File& folder,
                                                                    const juce::String& extension);

    bool isFile() const { return size >= 0; }
    bool operator==(const FileStamp& other) const
    {
        return size == other.size && modifiedNs == other.modifiedNs && inode == other.inode;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

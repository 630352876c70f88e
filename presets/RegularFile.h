#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

// Reading from folders that other programs share (the journal folder, the trash, the preset
// folders while settling a change): only regular files are read, opened without following a link
// and without blocking (a FIFO blocks a read for ever), and never past a limit (a device such as
// /dev/zero never ends).

// The file opened with `flags` and O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC while it is a regular
// file; else -1, with `other` set when something else lies at that name (a link, a FIFO, a device,
// a folder) rather than nothing or a file that cannot be opened.
int openRegularFile(const juce::File& file, int flags, bool& other);

// The open file's bytes from its start, when it holds at most maxBytes; false otherwise.
bool readAtMost(int fd, size_t maxBytes, juce::MemoryBlock& bytes);

// Both, for a file read once.
bool readRegularFile(const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes);

// The kind of what lies at the path (S_IFREG, S_IFDIR, S_IFLNK...), a link never followed; 0 for
// nothing.
mode_t kindAt(const char* path);

// What setting an entry aside came to: moved, gone before it could be moved (nothing is in the way
// any more), or stuck where it is.
enum class SetAside
{
    moved,
    gone,
    stuck
};

// Moves an entry that is not what its name promises (a link, a FIFO, a device or a folder where a
// file belongs, or a file that does not read as one of ours) out of the way, without following or
// opening it: renamed with ".unreadable" appended, or the first such name that is free, so no
// entry set aside before is replaced. Every caller holds a lock that every instance takes to set
// aside in that folder (the preset root's, or the root folder's own for its lock file).
SetAside setAside(const juce::File& entry);

// Tests stand in for renameat2(RENAME_NOREPLACE) with this (a file system that refuses it); null
// for the real call.
void setNoReplaceRename(int (*rename)(const char* from, const char* to));

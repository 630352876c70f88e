#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

// The one way the program replaces a file. JUCE's writers (XmlElement::writeTo, File::copyFileTo)
// notice a write that fails outright but not a short one, which is what write(2) does when the
// disk fills part-way, and then rename the cut-off file over the good one. Here the bytes go to a
// new temporary file beside the target; only when every byte was written, the file's size agrees
// and fsync succeeded is it renamed over the target. On any failure the temporary file is removed
// and the result is false: the target stays as it was, and no cut-off file is left behind.
// Empty data never replaces an existing file (it makes only a new, empty one). A target that already holds
// exactly these bytes is left alone: nothing is gained by writing them again, and each write costs
// an fsync. The folder is not synced: until it is (syncFolder), a power cut leaves the old file or
// the new one, each of them whole.
bool writeFileChecked(const juce::File& target, const void* data, size_t numBytes);

// The hidden names a checked write uses beside its target: `temporary` for the new bytes until
// they take the target's place, `kept` for the old bytes a change may want back. They are picked
// before the write, so a record of the change can name them before they exist.
struct CheckedWriteNames
{
    juce::File temporary;
    juce::File kept;

    static CheckedWriteNames beside(const juce::File& target);

    // Whether the file has the form of such a name beside `target`.
    static bool isTemporaryOf(const juce::File& file, const juce::File& target);
    static bool isKeptOf(const juce::File& file, const juce::File& target);
};

// As above, through these names, keeping what it replaced: when the target existed and was
// replaced, `replaced` is set and names.kept still holds the old bytes (a second link to them, so
// keeping them takes no room on the disk); the caller renames it back to undo the write, or
// deletes it. A name already taken makes the write fail. `written`, when given, receives the status
// of the new file once its bytes are synced, before it takes the target's place (its size,
// modification time and inode stay through the rename), or the target's when it already held
// these bytes: what the file looks like while no one else has written it since.
bool writeFileChecked(const juce::File& target, const void* data, size_t numBytes, const CheckedWriteNames& names,
                      bool& replaced, struct stat* written = nullptr);

// Makes the folder's entries (names made, renamed or removed in it) durable, as fsync makes a
// file's bytes: without it a power cut can undo a rename that a later write already relies on.
// False when the folder cannot be opened or synced.
bool syncFolder(const juce::File& folder);
// Tests watch every folder sync through this; null for none.
void setFolderSyncObserver(void (*observer)(const juce::File& folder));

// The element as XmlElement::writeTo writes it in the default text format.
bool writeXmlChecked(const juce::File& target, const juce::XmlElement& xml);
// The bytes writeXmlChecked writes for the element.
juce::MemoryBlock xmlFileBytes(const juce::XmlElement& xml);

// The source's bytes; false also when the source cannot be read.
bool copyFileChecked(const juce::File& source, const juce::File& target);

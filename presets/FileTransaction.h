#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// One change to the preset folders made of several steps, which lands whole or not at all: unless
// it is committed, every step is undone in reverse order when the transaction goes. Folders it
// made are removed, files it made are deleted, files it replaced get their old bytes back and files
// it moved or sent to the trash go back where they were. Undoing takes no room on the disk (but for
// a trash on another file system), so a change that fails on a full disk is undone whole.
// Message thread only.
class FileTransaction
{
  public:
    FileTransaction() = default;
    ~FileTransaction();

    // Runs the steps as one change: kept when they return true, undone otherwise.
    static bool run(const std::function<bool(FileTransaction&)>& steps);

    // Each step either happens and is recorded, or fails and changes nothing.
    // The folder and its missing parents; true when it already exists.
    bool createDirectory(const juce::File& folder);
    // As writeFileChecked.
    bool writeFile(const juce::File& target, const void* data, size_t numBytes);
    bool writeXml(const juce::File& target, const juce::XmlElement& xml);
    // As copyFileChecked.
    bool copyFile(const juce::File& source, const juce::File& target);
    // A rename on one file system; false when the target exists.
    bool moveFile(const juce::File& source, const juce::File& target);
    // As moveToTrash.
    bool moveToTrash(const juce::File& file);

    // Keeps every step so far; the old bytes kept for undoing them go.
    void commit();

  private:
    void undo();

    enum class Kind
    {
        madeFolder,
        madeFile,
        replacedFile, // `other` keeps the old bytes
        moved,        // from `other`
        trashed       // `file` lies in the trash, `other` is where it came from
    };
    struct Step
    {
        Kind kind;
        juce::File file;
        juce::File other;
    };
    std::vector<Step> steps;

    JUCE_DECLARE_NON_COPYABLE(FileTransaction)
};

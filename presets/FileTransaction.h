#pragma once

#include "presets/ChangeJournal.h"
#include "presets/FileStamp.h"
#include "presets/PresetRootLock.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

// A file that a change being undone could not put back, and where it lies instead.
struct MisplacedFile
{
    juce::File original;
    juce::File lyingAt;

    bool operator==(const MisplacedFile& other) const { return original == other.original && lyingAt == other.lyingAt; }
};

// How a change of several files ended: done, or undone (with what could not be put back), or
// refused before it began because another instance held the preset folders' lock (busy).
struct ChangeResult
{
    bool done = false;
    juce::Array<MisplacedFile> notPutBack;
    bool busy = false;

    explicit operator bool() const { return done; }
};

// One change to the preset folders made of several steps, which lands whole or not at all: unless
// it is committed, every step is undone in reverse order when the transaction goes. Folders it
// made are removed, files it made are deleted, files it replaced get their old bytes back and files
// it moved or sent to the trash go back where they were. Undoing takes no room on the disk (but for
// a trash on another file system), so a change that fails on a full disk is undone whole.
//
// Each step is first written to a journal in `journalFolder` (ChangeJournal), so a change that a
// crash stops is undone by recover() at the next start, and every hidden file it left goes. Files
// it names must lie inside the journal folder's parent (the preset root) or in the trash. Before
// the commit is recorded, every folder whose entries the change made, renamed or removed is
// synced, so no power cut leaves a committed change half done.
//
// A transaction holds the preset root's lock (PresetRootLock) while it lives, so no other
// instance changes the preset folders meanwhile; without the lock it takes no step. A root that
// went (a user who cleared the presets while the program runs) is made again first, synced in its
// parent as every folder a change makes.
// Message thread only.
class FileTransaction
{
  public:
    // Makes the preset root when it is missing, then waits for its lock (bounded).
    explicit FileTransaction(juce::File journalFolder);
    ~FileTransaction();

    // Whether the lock is held: no step is taken without it.
    bool holdsLock() const { return lock.isHeld(); }
    // Another instance kept the lock past the wait.
    bool lockIsBusy() const { return lock.isBusy(); }

    // Runs the steps as one change: kept when they return true and the commit is recorded,
    // undone otherwise; refused (busy, or not done) when the lock cannot be taken.
    static ChangeResult run(const juce::File& journalFolder, const std::function<bool(FileTransaction&)>& steps);

    // Each step either happens and is recorded, or fails; a failed step is undone with the rest.
    // The folder and its missing parents; true when it already exists.
    bool createDirectory(const juce::File& folder);
    // As writeFileChecked; `written`, when given, gets the stamp of the bytes written.
    bool writeFile(const juce::File& target, const void* data, size_t numBytes, FileStamp* written = nullptr);
    bool writeXml(const juce::File& target, const juce::XmlElement& xml, FileStamp* written = nullptr);
    // As copyFileChecked.
    bool copyFile(const juce::File& source, const juce::File& target);
    // A rename on one file system; false when the target exists.
    bool moveFile(const juce::File& source, const juce::File& target);
    bool moveToTrash(const juce::File& file);

    // Keeps every step so far and removes what was kept for undoing them. False when the commit
    // could not be recorded: then every step is undone.
    bool commit();

    // Undoes every step so far. When a file cannot be put back, the journal stays for recover()
    // to try again.
    void undo();

    // What undoing could not put back: each such file lies elsewhere, nothing is deleted.
    const juce::Array<MisplacedFile>& notPutBack() const { return misplaced; }

    // Settles, under the preset root's lock, what changes in the journal folder left whose
    // process is gone (a crash): an unfinished one is undone, a finished one has what it kept for
    // undoing removed. A change still running in another instance is left alone; so is everything
    // when the lock cannot be taken (the next settling tries again). A journal whose steps could
    // not all be settled stays, to be tried again by the next settling; what it could not put back
    // is returned, once per journal in this process (a change undone here has said it already).
    // Something other than a folder at the journal folder's name is set aside, nothing settled
    // through it (ChangeJournal::settleAbandoned). A start tries the lock once (Wait::none) rather
    // than wait for another instance's change.
    static juce::Array<MisplacedFile> recover(const juce::File& journalFolder,
                                              PresetRootLock::Wait wait = PresetRootLock::Wait::bounded);

    // Called at every point where a crash could stop a change: after each step is recorded, after
    // each step, and once the commit is recorded. Tests end a process there.
    static void setCrashPointHook(void (*hook)());

  private:
    using Step = ChangeJournal::Step;

    bool record(const Step& step);
    void passed() const;

    juce::File journalFolder;
    PresetRootLock lock;
    std::unique_ptr<ChangeJournal> journal;
    std::vector<Step> steps;
    juce::Array<MisplacedFile> misplaced;

    JUCE_DECLARE_NON_COPYABLE(FileTransaction)
};

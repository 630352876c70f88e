#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// The rollback journal of one change of several files: each step is written here, and on the disk,
// before it is taken, so a change that a crash stops part-way can be rolled back by the next
// instance of the program that starts. The process making the change holds a lock on its journal
// for as long as the change runs; the lock goes with the process, which tells a change in flight
// from one whose process is gone. Message thread only.
class ChangeJournal
{
  public:
    enum class Kind
    {
        madeFolder,
        wroteFile,
        movedFile,
        trashedFile
    };

    // One step as it is about to be taken.
    struct Step
    {
        Kind kind = Kind::madeFolder;
        // The folder made, the file written, where a file was moved to, or the file trashed.
        juce::File file;
        // wroteFile: the name keeping the old bytes; movedFile: where the file came from;
        // trashedFile: its place in the trash.
        juce::File other;
        // wroteFile: the new bytes before they take their place; trashedFile: the copy made when
        // the trash lies on another file system.
        juce::File temporary;
        // wroteFile: the file was there before.
        bool existed = false;
        // wroteFile: of the new bytes, which tells them from what a later writer put there.
        juce::uint64 hash = 0;
    };

    // What a journal left by a process that is gone holds.
    struct Abandoned
    {
        juce::File file;
        juce::Array<Step> steps;
        bool committed = false;
    };

    // What settling an abandoned journal came to: every step settled (the journal goes), a journal
    // refused as not ours (set aside), or steps that could not be settled yet (the journal stays,
    // for the next settling to try again).
    enum class Settled
    {
        whole,
        refused,
        notYet
    };

    // A new journal in the folder, locked while the object lives; null when it cannot be made or
    // written. A folder it makes goes with it once empty. What lies at the folder's name and is no
    // folder (a link of any kind, a file, a FIFO, a device) is never followed or opened: it is set
    // aside (".unreadable" appended, as a journal not ours is) and a folder made in its place; when
    // it cannot be moved there is no journal (isBlockedAt). `pendingMade` runs once the journal's
    // file exists under its pending name, before it is locked: a point where a crash can stop a
    // change.
    static std::unique_ptr<ChangeJournal> create(const juce::File& folder,
                                                 const std::function<void()>& pendingMade = {});

    // Removes the journal (unless kept), then drops its lock.
    ~ChangeJournal();

    const juce::File& getFile() const { return file; }

    // Leaves the journal on disk when the object goes, for the next settling to finish what this
    // process could not.
    void keep() { kept = true; }

    // True once the step is on the disk; false when the journal could not take it.
    bool append(const Step& step);

    // Records that every step was taken, so what remains is only to remove what was kept for
    // undoing them.
    bool markCommitted();

    // Hands each journal in the folder whose process is gone to `settle`, and removes it, sets it
    // aside or leaves it as that says. One that cannot be read as a journal (not ours, larger than
    // any journal, or not a regular file: a link, a FIFO, a device) is set aside too: renamed with
    // ".unreadable" appended and never read again. A record cut short by the crash ends the
    // journal: its step was never taken. The folder goes once empty. What lies at the folder's
    // name and is no folder is set aside as create() does, and nothing through it is settled.
    static void settleAbandoned(const juce::File& folder, const std::function<Settled(const Abandoned&)>& settle);

    // Whether something other than a folder lies at the folder's name, never followed: what is
    // still there after create() or a settling could not be moved aside.
    static bool isBlockedAt(const juce::File& folder);

    // A 64-bit hash of the bytes (FNV-1a): to tell contents apart, not to guard against anyone.
    static juce::uint64 hashOf(const void* data, size_t numBytes);

    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;

  private:
    ChangeJournal(juce::File file, int folderFd, int fd, bool madeFolder);
    bool appendLine(const juce::String& fields);

    juce::File file;
    // The folder, as it was entered: the journal is made, renamed and removed in it.
    int folderFd;
    int fd;
    bool madeFolder;
    bool kept = false;
};

#include "presets/FileTransaction.h"

#include "engine/CheckedFileWriter.h"
#include "presets/RegularFile.h"
#include "presets/SafeFileName.h"
#include "presets/Trash.h"

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace
{
using Kind = ChangeJournal::Kind;
using Step = ChangeJournal::Step;

void (*crashPointHook)() = nullptr;

// Journals whose files not put back this process has told of.
std::mutex toldLock;
std::set<juce::String> toldJournals;

// True the first time for a journal.
bool firstTelling(const juce::File& journal)
{
    const std::lock_guard<std::mutex> guard(toldLock);
    return toldJournals.insert(journal.getFullPathName()).second;
}

bool renameFile(const juce::File& from, const juce::File& to)
{
    return std::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

// What lies at a file a step wrote, as far as undoing the step is concerned.
enum class Holder
{
    nothing,
    // The bytes the step wrote.
    thisStep,
    // A file of other bytes: what a later writer put there.
    anotherWriter,
    // Something not ours to replace: a folder, a link, a FIFO or device, or a file larger than
    // any change writes.
    other,
    // A file that cannot be read just now.
    unknown
};

Holder holderOf(const juce::File& file, const Step& step)
{
    // Far beyond any file a change writes.
    constexpr size_t maxWrittenBytes = 16 * 1024 * 1024;
    bool other = false;
    const int fd = openRegularFile(file, O_RDONLY, other);
    if (fd < 0)
        return other ? Holder::other : file.existsAsFile() ? Holder::unknown : Holder::nothing;
    juce::MemoryBlock bytes;
    const bool read = readAtMost(fd, maxWrittenBytes, bytes);
    struct stat status
    {
    };
    const bool tooLarge = !read && ::fstat(fd, &status) == 0 && static_cast<size_t>(status.st_size) > maxWrittenBytes;
    ::close(fd);
    if (!read)
        return tooLarge ? Holder::other : Holder::unknown;
    return ChangeJournal::hashOf(bytes.getData(), bytes.getSize()) == step.hash ? Holder::thisStep
                                                                                : Holder::anotherWriter;
}

// A step only ever names places the change may touch: inside the preset root, or the trash. A
// journal read back from the disk is outside input, so this is checked again before undoing it.
bool isAllowed(const Step& step, const juce::File& root)
{
    if (!staysInside(step.file, root))
        return false;
    switch (step.kind)
    {
    case Kind::madeFolder:
        return true;
    case Kind::wroteFile:
        return CheckedWriteNames::isKeptOf(step.other, step.file) &&
               CheckedWriteNames::isTemporaryOf(step.temporary, step.file);
    case Kind::movedFile:
        return staysInside(step.other, root);
    case Kind::trashedFile:
    {
        const auto trashFiles = trashFolder().getChildFile("files");
        return trashFiles != juce::File() && isDirectChildOf(step.other, trashFiles) &&
               CheckedWriteNames::isTemporaryOf(step.temporary, step.other);
    }
    }
    return false;
}

// Puts back what the step did, from what it recorded and what the disk shows now, so it serves a
// step cut short as well as a finished one, in this process or after a crash, and a step undone
// before as well. What it cannot put back is added to `misplaced`. True when the step is settled
// whole; false when something stays to be tried again (nothing is then deleted that could still
// be put back).
bool undoStep(const Step& step, juce::Array<MisplacedFile>& misplaced)
{
    switch (step.kind)
    {
    case Kind::madeFolder:
        // A folder goes only while empty: whatever another program put there stays.
        return !step.file.isDirectory() || step.file.deleteFile() ||
               step.file.getNumberOfChildFiles(juce::File::findFilesAndDirectories) > 0;
    case Kind::wroteFile:
    {
        const bool settled = step.temporary.deleteFile();
        const auto holder = holderOf(step.file, step);
        if (step.other.existsAsFile())
        {
            if (holder == Holder::anotherWriter)
                return step.other.deleteFile() && settled; // another writer replaced it since; its bytes stand
            if ((holder == Holder::nothing || holder == Holder::thisStep) && renameFile(step.other, step.file))
                return settled;
            // The old bytes stay where they were kept, and the user hears where.
            misplaced.add({step.file, step.other});
            return false;
        }
        if (!step.existed && holder == Holder::thisStep)
            return step.file.deleteFile() && settled;
        return settled && holder != Holder::unknown;
    }
    case Kind::movedFile:
        if (step.file.exists() && !step.other.exists() && !renameFile(step.file, step.other))
        {
            misplaced.add({step.other, step.file});
            return false;
        }
        return true;
    case Kind::trashedFile:
    {
        const bool settled = step.temporary.deleteFile();
        if (step.other.exists() && !step.file.exists())
        {
            if (restoreFromTrash(step.other, step.file))
                return settled;
            misplaced.add({step.file, step.other});
            return false;
        }
        // Else a file lies in the place again (another writer's): what the trash holds stays there.
        return (step.other.exists() || releaseTrashSlot(step.file, {step.other, step.temporary})) && settled;
    }
    }
    return true;
}

// The folder and those of its parents that do not exist, from the top down.
juce::Array<juce::File> missingFolders(const juce::File& folder)
{
    juce::Array<juce::File> missing;
    for (auto f = folder; f != juce::File() && !f.exists() && f.getParentDirectory() != f; f = f.getParentDirectory())
        missing.insert(0, f);
    return missing;
}

// The preset root, made again when it went (its lock file lies in it), with the parents that went
// with it, each synced in its parent from the top down as every folder a change makes is: a
// change that says it is done must not lose its root to a power cut.
juce::File madeRoot(const juce::File& root)
{
    for (const auto& folder : missingFolders(root))
    {
        if (!folder.createDirectory())
            break;
        syncFolder(folder.getParentDirectory());
    }
    return root;
}

// After the commit: what was kept for undoing the step goes. True once it is gone.
bool forgetStep(const Step& step)
{
    bool forgotten = true;
    if (step.kind == Kind::wroteFile)
        forgotten = step.other.deleteFile();
    if (step.kind == Kind::wroteFile || step.kind == Kind::trashedFile)
        forgotten = step.temporary.deleteFile() && forgotten;
    return forgotten;
}

// Syncs each folder whose entries the steps made, renamed or removed, once. A file system that
// cannot sync a folder is no reason to fail a change: this only orders what a power cut keeps.
template <typename Steps> void syncFoldersOf(const Steps& steps)
{
    std::set<juce::String> synced;
    const auto sync = [&synced](const juce::File& folder)
    {
        if (synced.insert(folder.getFullPathName()).second)
            syncFolder(folder);
    };
    for (const auto& step : steps)
    {
        sync(step.file.getParentDirectory());
        if (step.kind == Kind::movedFile || step.kind == Kind::trashedFile)
            sync(step.other.getParentDirectory());
        if (step.kind == Kind::trashedFile)
            sync(trashInfoOf(step.other).getParentDirectory());
    }
}
} // namespace

FileTransaction::FileTransaction(juce::File folder)
    : journalFolder(std::move(folder)), lock(madeRoot(journalFolder.getParentDirectory()))
{
}

FileTransaction::~FileTransaction()
{
    undo();
}

ChangeResult FileTransaction::run(const juce::File& journalFolder,
                                  const std::function<bool(FileTransaction&)>& steps)
{
    FileTransaction change(journalFolder);
    if (!change.holdsLock())
        return {false, {}, change.lockIsBusy()};
    if (steps(change) && change.commit())
        return {true, {}};
    change.undo();
    return {false, change.notPutBack()};
}

void FileTransaction::setCrashPointHook(void (*hook)())
{
    crashPointHook = hook;
}

void FileTransaction::passed() const
{
    if (crashPointHook != nullptr)
        crashPointHook();
}

bool FileTransaction::record(const Step& step)
{
    if (!lock.isHeld() || !isAllowed(step, journalFolder.getParentDirectory()))
        return false;
    if (journal == nullptr)
        journal = ChangeJournal::create(journalFolder, [this] { passed(); });
    if (journal == nullptr || !journal->append(step))
        return false;
    steps.push_back(step);
    passed();
    return true;
}

bool FileTransaction::createDirectory(const juce::File& folder)
{
    for (const auto& f : missingFolders(folder))
    {
        if (!record({Kind::madeFolder, f, {}, {}, false, 0}) || !f.createDirectory())
            return false;
        passed();
    }
    return folder.isDirectory();
}

bool FileTransaction::writeFile(const juce::File& target, const void* data, size_t numBytes, FileStamp* written)
{
    const auto names = CheckedWriteNames::beside(target);
    const Step step{Kind::wroteFile,        target, names.kept, names.temporary, target.existsAsFile(),
                    ChangeJournal::hashOf(data, numBytes)};
    bool replaced = false;
    struct stat status
    {
    };
    if (!record(step) || !writeFileChecked(target, data, numBytes, names, replaced, &status))
        return false;
    if (written != nullptr)
        *written = FileStamp::of(status);
    passed();
    return true;
}

bool FileTransaction::writeXml(const juce::File& target, const juce::XmlElement& xml, FileStamp* written)
{
    const auto bytes = xmlFileBytes(xml);
    return writeFile(target, bytes.getData(), bytes.getSize(), written);
}

bool FileTransaction::copyFile(const juce::File& source, const juce::File& target)
{
    juce::MemoryBlock bytes;
    return source.existsAsFile() && source.loadFileAsData(bytes) && writeFile(target, bytes.getData(), bytes.getSize());
}

bool FileTransaction::moveFile(const juce::File& source, const juce::File& target)
{
    if (target.exists() || !source.exists() || !record({Kind::movedFile, target, source, {}, false, 0}) ||
        !renameFile(source, target))
        return false;
    passed();
    return true;
}

bool FileTransaction::moveToTrash(const juce::File& file)
{
    if (!file.exists())
        return true;
    // The place is recorded before its record is made, so undoing the step removes the record.
    TrashSlot slot;
    if (!findTrashSlot(file, slot) || !record({Kind::trashedFile, file, slot.trashed, slot.temporary, false, 0}) ||
        !reserveTrashSlot(file, slot) || !moveIntoTrash(file, slot))
        return false;
    passed();
    return true;
}

bool FileTransaction::commit()
{
    syncFoldersOf(steps);
    if (journal != nullptr && !journal->markCommitted())
    {
        undo();
        return false;
    }
    passed();
    bool forgotten = true;
    for (const auto& step : steps)
        forgotten = forgetStep(step) && forgotten;
    // What could not be removed is removed by the next settling.
    if (!forgotten && journal != nullptr)
        journal->keep();
    steps.clear();
    journal.reset();
    return true;
}

void FileTransaction::undo()
{
    bool settled = true;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        settled = undoStep(*step, misplaced) && settled;
    syncFoldersOf(steps);
    if (!settled && journal != nullptr)
    {
        // The change's own result tells what lies elsewhere; the next settling tries again.
        journal->keep();
        if (!misplaced.isEmpty())
            firstTelling(journal->getFile());
    }
    steps.clear();
    journal.reset();
}

juce::Array<MisplacedFile> FileTransaction::recover(const juce::File& journalFolder, PresetRootLock::Wait wait)
{
    juce::Array<MisplacedFile> notices;
    // Whatever lies there, never followed: what is no folder is set aside under the lock.
    if (!journalFolder.exists() && !journalFolder.isSymbolicLink())
        return notices;
    const auto root = journalFolder.getParentDirectory();
    const PresetRootLock rootLock(root, wait);
    if (!rootLock.isHeld())
        return notices;

    ChangeJournal::settleAbandoned(journalFolder,
                                   [&root, &notices](const ChangeJournal::Abandoned& change)
                                   {
                                       for (const auto& step : change.steps)
                                           if (!isAllowed(step, root))
                                               return ChangeJournal::Settled::refused;
                                       bool settled = true;
                                       juce::Array<MisplacedFile> misplaced;
                                       if (change.committed)
                                           for (const auto& step : change.steps)
                                               settled = forgetStep(step) && settled;
                                       else
                                           for (int i = change.steps.size(); --i >= 0;)
                                               settled = undoStep(change.steps.getReference(i), misplaced) && settled;
                                       syncFoldersOf(change.steps);
                                       if (settled)
                                           return ChangeJournal::Settled::whole;
                                       if (!misplaced.isEmpty() && firstTelling(change.file))
                                           notices.addArray(misplaced);
                                       return ChangeJournal::Settled::notYet;
                                   });
    return notices;
}

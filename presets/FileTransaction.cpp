#include "presets/FileTransaction.h"

#include "engine/CheckedFileWriter.h"
#include "presets/SafeFileName.h"
#include "presets/Trash.h"

#include <cstdio>

namespace
{
using Kind = ChangeJournal::Kind;
using Step = ChangeJournal::Step;

void (*crashPointHook)() = nullptr;

bool renameFile(const juce::File& from, const juce::File& to)
{
    return std::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

// Whether the file holds the bytes a step wrote, and not what a later writer put there.
bool holdsWritten(const juce::File& file, const Step& step)
{
    juce::MemoryBlock bytes;
    return file.existsAsFile() && file.loadFileAsData(bytes) &&
           ChangeJournal::hashOf(bytes.getData(), bytes.getSize()) == step.hash;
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
// step cut short as well as a finished one, in this process or after a crash. What it cannot put
// back is added to `misplaced`.
void undoStep(const Step& step, juce::Array<MisplacedFile>& misplaced)
{
    switch (step.kind)
    {
    case Kind::madeFolder:
        // A folder goes only while empty: whatever another program put there stays.
        if (step.file.isDirectory())
            step.file.deleteFile();
        break;
    case Kind::wroteFile:
    {
        step.temporary.deleteFile();
        const bool ours = !step.file.exists() || holdsWritten(step.file, step);
        if (step.other.existsAsFile())
        {
            if (!ours)
                step.other.deleteFile(); // another writer replaced it since; its bytes stand
            else if (!renameFile(step.other, step.file))
                misplaced.add({step.file, step.other});
        }
        else if (!step.existed && step.file.existsAsFile() && ours)
        {
            step.file.deleteFile();
        }
        break;
    }
    case Kind::movedFile:
        if (step.file.exists() && !step.other.exists() && !renameFile(step.file, step.other))
            misplaced.add({step.other, step.file});
        break;
    case Kind::trashedFile:
        step.temporary.deleteFile();
        if (step.other.exists() && !step.file.exists())
        {
            if (!restoreFromTrash(step.other, step.file))
                misplaced.add({step.file, step.other});
        }
        else if (!step.other.exists())
        {
            releaseTrashSlot({step.other, step.temporary});
        }
        // Else a file lies in the place again (another writer's): what the trash holds stays there.
        break;
    }
}

// After the commit: what was kept for undoing the step goes.
void forgetStep(const Step& step)
{
    if (step.kind == Kind::wroteFile)
        step.other.deleteFile();
    if (step.kind == Kind::wroteFile || step.kind == Kind::trashedFile)
        step.temporary.deleteFile();
}
} // namespace

FileTransaction::FileTransaction(juce::File folder) : journalFolder(std::move(folder)) {}

FileTransaction::~FileTransaction()
{
    undo();
}

ChangeResult FileTransaction::run(const juce::File& journalFolder,
                                  const std::function<bool(FileTransaction&)>& steps)
{
    FileTransaction change(journalFolder);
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
    if (!isAllowed(step, journalFolder.getParentDirectory()))
        return false;
    if (journal == nullptr)
        journal = ChangeJournal::create(journalFolder);
    if (journal == nullptr || !journal->append(step))
        return false;
    steps.push_back(step);
    passed();
    return true;
}

bool FileTransaction::createDirectory(const juce::File& folder)
{
    juce::Array<juce::File> missing;
    for (auto f = folder; !f.exists() && f.getParentDirectory() != f; f = f.getParentDirectory())
        missing.insert(0, f);
    for (const auto& f : missing)
    {
        if (!record({Kind::madeFolder, f, {}, {}, false, 0}) || !f.createDirectory())
            return false;
        passed();
    }
    return folder.isDirectory();
}

bool FileTransaction::writeFile(const juce::File& target, const void* data, size_t numBytes)
{
    const auto names = CheckedWriteNames::beside(target);
    const Step step{Kind::wroteFile,        target, names.kept, names.temporary, target.existsAsFile(),
                    ChangeJournal::hashOf(data, numBytes)};
    bool replaced = false;
    if (!record(step) || !writeFileChecked(target, data, numBytes, names, replaced))
        return false;
    passed();
    return true;
}

bool FileTransaction::writeXml(const juce::File& target, const juce::XmlElement& xml)
{
    const auto bytes = xmlFileBytes(xml);
    return writeFile(target, bytes.getData(), bytes.getSize());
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
    TrashSlot slot;
    if (!reserveTrashSlot(file, slot))
        return false;
    if (!record({Kind::trashedFile, file, slot.trashed, slot.temporary, false, 0}))
    {
        releaseTrashSlot(slot);
        return false;
    }
    if (!moveIntoTrash(file, slot))
        return false;
    passed();
    return true;
}

bool FileTransaction::commit()
{
    if (journal != nullptr && !journal->markCommitted())
    {
        undo();
        return false;
    }
    passed();
    for (const auto& step : steps)
        forgetStep(step);
    steps.clear();
    journal.reset();
    return true;
}

void FileTransaction::undo()
{
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        undoStep(*step, misplaced);
    steps.clear();
    journal.reset();
}

void FileTransaction::recover(const juce::File& journalFolder)
{
    const auto root = journalFolder.getParentDirectory();
    ChangeJournal::settleAbandoned(journalFolder,
                                   [&root](const ChangeJournal::Abandoned& change)
                                   {
                                       for (const auto& step : change.steps)
                                           if (!isAllowed(step, root))
                                               return false;
                                       juce::Array<MisplacedFile> leftInTheTrash;
                                       if (change.committed)
                                           for (const auto& step : change.steps)
                                               forgetStep(step);
                                       else
                                           for (int i = change.steps.size(); --i >= 0;)
                                               undoStep(change.steps.getReference(i), leftInTheTrash);
                                       return true;
                                   });
}

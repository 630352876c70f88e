#include "presets/FileTransaction.h"

#include "engine/CheckedFileWriter.h"
#include "presets/Trash.h"

#include <cstdio>

namespace
{
bool renameFile(const juce::File& from, const juce::File& to)
{
    return std::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}
} // namespace

FileTransaction::~FileTransaction()
{
    undo();
}

bool FileTransaction::run(const std::function<bool(FileTransaction&)>& steps)
{
    FileTransaction change;
    if (!steps(change))
        return false;
    change.commit();
    return true;
}

bool FileTransaction::createDirectory(const juce::File& folder)
{
    juce::Array<juce::File> missing;
    for (auto f = folder; !f.exists() && f.getParentDirectory() != f; f = f.getParentDirectory())
        missing.insert(0, f);
    for (const auto& f : missing)
    {
        if (!f.createDirectory())
            return false;
        steps.push_back({Kind::madeFolder, f, {}});
    }
    return folder.isDirectory();
}

bool FileTransaction::writeFile(const juce::File& target, const void* data, size_t numBytes)
{
    const bool existed = target.existsAsFile();
    juce::File replaced;
    if (!writeFileChecked(target, data, numBytes, replaced))
        return false;
    if (replaced != juce::File())
        steps.push_back({Kind::replacedFile, target, replaced});
    else if (!existed)
        steps.push_back({Kind::madeFile, target, {}});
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
    if (target.exists() || !renameFile(source, target))
        return false;
    steps.push_back({Kind::moved, target, source});
    return true;
}

bool FileTransaction::moveToTrash(const juce::File& file)
{
    juce::File trashed;
    if (!::moveToTrash(file, trashed))
        return false;
    if (trashed != juce::File())
        steps.push_back({Kind::trashed, trashed, file});
    return true;
}

void FileTransaction::commit()
{
    for (const auto& step : steps)
        if (step.kind == Kind::replacedFile)
            step.other.deleteFile();
    steps.clear();
}

void FileTransaction::undo()
{
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
    {
        switch (step->kind)
        {
        case Kind::madeFolder:
        case Kind::madeFile:
            // A folder goes only while empty: whatever another program put there stays.
            step->file.deleteFile();
            break;
        case Kind::replacedFile:
            renameFile(step->other, step->file);
            break;
        case Kind::moved:
            renameFile(step->file, step->other);
            break;
        case Kind::trashed:
            restoreFromTrash(step->file, step->other);
            break;
        }
    }
    steps.clear();
}

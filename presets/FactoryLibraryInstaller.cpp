#include "presets/FactoryLibraryInstaller.h"

#include "engine/BoundedReader.h"
#include "engine/CheckedFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace
{
// Folders of an install in progress, or left by one that was cut short. Their names do not end
// in ".library", so the preset store never reads them.
const juce::String workPrefix = juce::String(".") + FactoryLibraryInstaller::libraryFolderName + ".";

juce::File workFolder(const juce::File& factoryDir, const juce::String& purpose)
{
    return factoryDir.getChildFile(workPrefix + purpose + "-" + juce::Uuid().toString());
}

// A crashed install may leave its copy behind; one that is this old is nobody's any more.
void removeStaleWorkFolders(const juce::File& factoryDir)
{
    const auto cutoff = juce::Time::getCurrentTime() - juce::RelativeTime::hours(1);
    for (const auto& folder : factoryDir.findChildFiles(juce::File::findDirectories, false, workPrefix + "*"))
        if (folder.getLastModificationTime() < cutoff)
            folder.deleteRecursively();
}

// Every preset file of every bank reads as a preset, so a truncated or foreign file never
// replaces a working library.
bool presetsAreReadable(const juce::File& library)
{
    for (const auto& bank : library.findChildFiles(juce::File::findDirectories, false, "*.bank"))
        for (const auto& file : bank.findChildFiles(juce::File::findFiles, false, "*.preset"))
        {
            const auto xml = readBoundedXml(file);
            if (xml == nullptr || !xml->hasTagName("PRESET"))
                return false;
        }
    return true;
}

// The folder with its files and sub-folders, every file checked as it is written.
bool copyFolder(const juce::File& source, const juce::File& target)
{
    if (!target.createDirectory())
        return false;
    for (const auto& file : source.findChildFiles(juce::File::findFiles, false))
        if (!copyFileChecked(file, target.getChildFile(file.getFileName())))
            return false;
    for (const auto& folder : source.findChildFiles(juce::File::findDirectories, false))
        if (!copyFolder(folder, target.getChildFile(folder.getFileName())))
            return false;
    return true;
}

bool renamePath(const juce::File& from, const juce::File& to, unsigned int flags)
{
    return ::renameat2(AT_FDCWD, from.getFullPathName().toRawUTF8(), AT_FDCWD, to.getFullPathName().toRawUTF8(),
                       flags) == 0;
}
} // namespace

std::optional<int> FactoryLibraryInstaller::readVersion(const juce::File& libraryFolder)
{
    const auto manifest = libraryFolder.getChildFile("manifest.xml");
    if (!manifest.existsAsFile())
        return std::nullopt;
    const auto xml = readBoundedXml(manifest);
    if (xml == nullptr)
        return std::nullopt;

    const auto text = xml->getStringAttribute(versionKey).trim();
    if (text.isEmpty() || text.length() > 9 || !text.containsOnly("0123456789"))
        return std::nullopt;
    const int version = text.getIntValue();
    return version >= 1 ? std::optional<int>(version) : std::nullopt;
}

bool FactoryLibraryInstaller::replaceFolder(const juce::File& staged, const juce::File& target)
{
    if (!staged.isDirectory())
        return false;

    if (!target.exists())
        return renamePath(staged, target, RENAME_NOREPLACE);

    // One atomic step where the file system allows it: the two folders trade places.
    if (renamePath(staged, target, RENAME_EXCHANGE))
    {
        staged.deleteRecursively(); // now the old folder
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;

    // Otherwise two renames, putting the old folder back when the second one fails.
    const auto old = workFolder(target.getParentDirectory(), "old");
    if (!renamePath(target, old, RENAME_NOREPLACE))
        return false;
    if (!renamePath(staged, target, RENAME_NOREPLACE))
    {
        renamePath(old, target, RENAME_NOREPLACE);
        return false;
    }
    old.deleteRecursively();
    return true;
}

FactoryLibraryInstaller::Result FactoryLibraryInstaller::install(const juce::File& resourcesDir,
                                                                 const juce::File& factoryDir)
{
    if (resourcesDir == juce::File() || factoryDir == juce::File() || !factoryDir.isDirectory())
        return Result::noSource;
    const auto source = resourcesDir.getChildFile(libraryFolderName);
    if (!source.isDirectory())
        return Result::noSource;

    const auto shipped = readVersion(source);
    if (!shipped)
        return Result::failed;

    const auto target = factoryDir.getChildFile(libraryFolderName);
    if (const auto installed = readVersion(target); installed && *installed >= *shipped)
        return Result::upToDate;

    removeStaleWorkFolders(factoryDir);

    // Copied and checked beside the installed library, then swapped in as a whole.
    const auto staged = workFolder(factoryDir, "new");
    const bool complete = copyFolder(source, staged) && readVersion(staged) == shipped && presetsAreReadable(staged);
    if (!complete || !replaceFolder(staged, target))
    {
        staged.deleteRecursively();
        return Result::failed;
    }
    return Result::installed;
}

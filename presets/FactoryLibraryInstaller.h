#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Keeps the user's copy of the factory library in step with the one shipped in the program's
// Resources folder: a missing or older "Factory.library" in the factory preset folder is replaced
// by the shipped one. Older is told by the whole-number "version" of the library manifests.
// Nothing outside the factory folder's "Factory.library" is touched, and a library is only ever
// swapped in complete: it is copied and checked beside the installed one first.
class FactoryLibraryInstaller
{
  public:
    static constexpr const char* libraryFolderName = "Factory.library";
    static constexpr const char* versionKey = "version";

    enum class Result
    {
        installed,
        upToDate,
        noSource, // nothing shipped, or no factory folder to install into
        failed    // a broken source or a failed copy or swap; the installed library stays
    };

    // Message thread (the processor's construction), before the preset store reads the folder.
    static Result install(const juce::File& resourcesDir, const juce::File& factoryDir);

    // The version in a library folder's "manifest.xml"; empty when the manifest is missing or
    // unreadable or its version is not a whole number of at least 1.
    static std::optional<int> readVersion(const juce::File& libraryFolder);

    // Puts the folder `staged` in the place of `target`, whether or not target exists, so that
    // the path always names either the old folder or the new one, never a mix. On success staged
    // is gone and the old folder deleted; on failure target is as it was.
    static bool replaceFolder(const juce::File& staged, const juce::File& target);
};

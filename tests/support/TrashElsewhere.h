#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <sys/stat.h>

inline bool onOneFileSystem(const juce::File& a, const juce::File& b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    return ::stat(a.getFullPathName().toRawUTF8(), &first) == 0 &&
           ::stat(b.getFullPathName().toRawUTF8(), &second) == 0 && first.st_dev == second.st_dev;
}

// A data folder (and with it the trash) on the shared-memory file system, for the lifetime of the
// object; HOME's TemporaryHome puts the variable back.
class TrashElsewhere
{
  public:
    explicit TrashElsewhere(const juce::File& home)
    {
        const juce::File shared("/dev/shm");
        if (!shared.isDirectory() || onOneFileSystem(shared, home))
            return;
        folder = shared.getNonexistentChildFile("morvane-data", "");
        if (folder.createDirectory())
            ::setenv("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
        else
            folder = juce::File();
    }
    ~TrashElsewhere()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    bool isActive() const { return folder != juce::File(); }
    juce::File files() const { return folder.getChildFile("Trash/files"); }
    juce::File info() const { return folder.getChildFile("Trash/info"); }

  private:
    juce::File folder;
};

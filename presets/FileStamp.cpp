#include "presets/FileStamp.h"

#include <sys/stat.h>

FileStamp FileStamp::of(const juce::File& file)
{
    struct stat status
    {
    };
    if (file == juce::File() || ::stat(file.getFullPathName().toRawUTF8(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return {static_cast<juce::int64>(status.st_size),
            static_cast<juce::int64>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
            static_cast<juce::uint64>(status.st_ino)};
}

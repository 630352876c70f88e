/*
 * Stamps regular files through POSIX stat calls. of(file) stats a path, and anything that is not a
 * regular file gets the default stamp. filesIn reads a folder once and stamps each matching entry
 * through the folder's descriptor rather than its full path.
 */
#include "presets/FileStamp.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

FileStamp FileStamp::of(const struct stat& status)
{
    // The time becomes one nanosecond count, so 5 s and 250 ns give 5000000250, and two stamps
    // compare by one integer.
    return {static_cast<juce::int64>(status.st_size),
            static_cast<juce::int64>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
            static_cast<juce::uint64>(status.st_ino)};
}

FileStamp FileStamp::of(const juce::File& file)
{
    struct stat status
    {
    };
    // An empty path, a failed stat, or a folder, FIFO or device all give the default stamp, whose
    // size of -1 reads as no file.
    if (file == juce::File() || ::stat(file.getFullPathName().toRawUTF8(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return of(status);
}

std::vector<std::pair<juce::String, FileStamp>> FileStamp::filesIn(const juce::File& folder,
                                                                    const juce::String& extension)
{
    std::vector<std::pair<juce::String, FileStamp>> files;
    DIR* directory = ::opendir(folder.getFullPathName().toRawUTF8());
    if (directory == nullptr)
        return files;
    const int fd = ::dirfd(directory);
    while (const auto* entry = ::readdir(directory))
    {
        const auto name = juce::String::fromUTF8(entry->d_name);
        struct stat status
        {
        };
        // Entries are filtered by name before any stat, so files of other extensions cost nothing;
        // entries that cannot be stat'ed or are not regular files are skipped.
        if (name.endsWith(extension) && ::fstatat(fd, entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode))
            files.emplace_back(name, of(status));
    }
    ::closedir(directory);
    return files;
}

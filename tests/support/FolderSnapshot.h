#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>

// Every file and folder below root (hidden ones and links included) with the file's bytes, by
// relative path, so a test can tell that nothing there changed, appeared or went.
inline std::map<juce::String, juce::String> folderSnapshot(const juce::File& root)
{
    std::map<juce::String, juce::String> entries;
    for (const auto& f :
         root.findChildFiles(juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        juce::MemoryBlock bytes;
        if (f.existsAsFile())
            f.loadFileAsData(bytes);
        entries[f.getRelativePathFrom(root)] = f.existsAsFile() ? bytes.toBase64Encoding() : juce::String("<dir>");
    }
    return entries;
}

// The paths that differ between two snapshots (changed, added or gone).
inline juce::StringArray changedPathList(const std::map<juce::String, juce::String>& before,
                                         const std::map<juce::String, juce::String>& after)
{
    juce::StringArray paths;
    for (const auto& [path, content] : before)
        if (const auto found = after.find(path); found == after.end() || found->second != content)
            paths.add(path);
    for (const auto& [path, content] : after)
        if (before.find(path) == before.end())
            paths.add(path);
    return paths;
}

// The same, joined with ", ".
inline std::string changedPaths(const std::map<juce::String, juce::String>& before,
                                const std::map<juce::String, juce::String>& after)
{
    return changedPathList(before, after).joinIntoString(", ").toStdString();
}

// The relative paths of a snapshot, in order.
inline juce::StringArray snapshotPaths(const std::map<juce::String, juce::String>& snapshot)
{
    juce::StringArray paths;
    for (const auto& entry : snapshot)
        paths.add(entry.first);
    return paths;
}

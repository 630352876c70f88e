/*
 * Finds the update server address, checks it, and picks the folders downloads go to. The address
 * comes from the environment, then the config file, then the built-in default; updateServerBase
 * accepts it only as a plain http or https address with a trailing slash, and
 * createPrivateUpdateFolder makes one private folder per download under updateDownloadsFolder.
 */
#include "ui/editor/UpdateSettings.h"

#include <cstdlib>
#include <stdlib.h>

juce::File getConfigDirectory()
{
    const auto folder = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                            .getChildFile("Morvane")
                            .getChildFile("config");
    if (!folder.isDirectory())
        folder.createDirectory();
    return folder;
}

namespace
{
juce::String serverFromConfigFile()
{
    juce::StringArray lines;
    getConfigDirectory().getChildFile("update.conf").readLines(lines);
    for (const auto& line : lines)
    {
        const auto key = line.upToFirstOccurrenceOf("=", false, false).trim();
        if (line.containsChar('=') && key == "server")
            return line.fromFirstOccurrenceOf("=", false, false).trim();
    }
    return {};
}

juce::String environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? juce::String::fromUTF8(value) : juce::String();
}
} // namespace

juce::String updateServerAddress()
{
    // Trimmed first, so a variable holding only blanks counts as unset.
    if (auto fromEnvironment = environmentValue(updateServerVariable).trim(); fromEnvironment.isNotEmpty())
        return fromEnvironment;
    if (auto fromFile = serverFromConfigFile(); fromFile.isNotEmpty())
        return fromFile;
    return defaultUpdateServer;
}

std::optional<juce::String> updateServerBase(const juce::String& address)
{
    const bool web = address.startsWithIgnoreCase("http://") || address.startsWithIgnoreCase("https://");
    // Letters, digits and the punctuation of a plain address: no blanks, quotes, query or anchor.
    const bool plain = address.containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                            "-._~:/@!$&()*+,;=%[]");
    if (!web || !plain)
        return std::nullopt;

    const auto base = address.endsWithChar('/') ? address : address + "/";
    if (address.fromFirstOccurrenceOf("://", false, false).upToFirstOccurrenceOf("/", false, false).isEmpty())
        return std::nullopt;
    return base;
}

juce::File updateDownloadsFolder()
{
    // The XDG rules ignore a relative cache path.
    const auto cache = environmentValue("XDG_CACHE_HOME");
    const auto root = juce::File::isAbsolutePath(cache)
                          ? juce::File(cache)
                          : juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".cache");
    return root.getChildFile("Morvane").getChildFile("updates");
}

juce::File createPrivateUpdateFolder()
{
    const auto parent = updateDownloadsFolder();
    if (!parent.createDirectory())
        return {};

    // mkdtemp picks the name and creates the folder with mode 0700 in one step.
    auto pattern = parent.getChildFile("update-XXXXXX").getFullPathName().toStdString();
    // mkdtemp writes the chosen name over the X's in pattern, which is why the path is read back
    // from it.
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return juce::File(juce::String::fromUTF8(pattern.c_str()));
}

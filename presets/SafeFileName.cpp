/*
 * Turns display names into file-name stems and checks where a path leads before anything is
 * written there. safeFileStem maps refused characters to "_", neutralises a leading "~" or ".",
 * and trims the result to maxStemBytes of UTF-8. numberedFileName builds the n-th candidate for
 * callers that try n = 1, 2, ... until a name is free. isDirectChildOf judges a path by its parent
 * alone, while staysInside resolves links first.
 */
#include "presets/SafeFileName.h"

#include <climits>
#include <cstdlib>

namespace
{
// Leaves room for an extension and a " (n)" suffix within the usual 255-byte name limit.
constexpr size_t maxStemBytes = 200;

bool isRefused(juce::juce_wchar c)
{
    // Refuses C0 controls, DEL and C1 controls (0x80 to 0x9f) plus the listed separators and
    // wildcards; everything from 0xa0 up passes.
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || juce::String("/\\:*?\"<>|").containsChar(c);
}
} // namespace

juce::String safeFileStem(const juce::String& displayName)
{
    const auto trimmed = displayName.trim();
    juce::String stem;
    for (auto p = trimmed.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        stem += isRefused(c) ? juce::juce_wchar('_') : c;
    }

    // Only the first character changes, so ".x" becomes "_x".
    if (stem.startsWithChar('~') || stem.startsWithChar('.'))
        stem = "_" + stem.substring(1);

    if (stem.getNumBytesAsUTF8() > maxStemBytes)
    {
        juce::String cut;
        size_t bytes = 0;
        for (auto p = stem.getCharPointer(); !p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            bytes += juce::CharPointer_UTF8::getBytesRequiredFor(c);
            if (bytes > maxStemBytes)
                break;
            cut += c;
        }
        stem = cut.trimEnd();
    }

    // A name of blanks only trims to empty.
    return stem.isEmpty() ? juce::String("Untitled") : stem;
}

juce::String numberedFileName(const juce::String& stem, int n, const juce::String& extension)
{
    // For example, stem "Pad", n 2 and ".preset" give "Pad (2).preset"; n of 1 or less gives
    // "Pad.preset".
    return n > 1 ? stem + " (" + juce::String(n) + ")" + extension : stem + extension;
}

bool isDirectChildOf(const juce::File& file, const juce::File& folder)
{
    const auto name = file.getFileName();
    return folder != juce::File() && file.getParentDirectory() == folder && name.isNotEmpty() && name != "." &&
           name != "..";
}

bool sameFileName(const juce::String& a, const juce::String& b)
{
    return juce::File::areFileNamesCaseSensitive() ? a == b : a.equalsIgnoreCase(b);
}

juce::File resolvedFile(const juce::File& file)
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    char buffer[PATH_MAX];
    if (::realpath(file.getFullPathName().toRawUTF8(), buffer) != nullptr)
        return juce::File(juce::String::fromUTF8(buffer));
#endif
    return file;
}

bool staysInside(const juce::File& target, const juce::File& root)
{
    if (root == juce::File() || target == juce::File())
        return false;

    auto existing = target;
    juce::String rest;
    // Climbs to the nearest existing ancestor and keeps the missing names in rest, because
    // realpath resolves only existing paths; target /r/a/b with only /r/a present gives existing
    // /r/a and rest "/b".
    while (!existing.exists())
    {
        const auto parent = existing.getParentDirectory();
        if (parent == existing)
            return false;
        rest = "/" + existing.getFileName() + rest;
        existing = parent;
    }
    const auto path = resolvedFile(existing).getFullPathName() + rest;
    const auto rootPath = resolvedFile(root).getFullPathName();
    // The root itself does not count as inside: the path must be longer than rootPath plus its
    // slash.
    return path.startsWith(rootPath + "/") && path.length() > rootPath.length() + 1;
}

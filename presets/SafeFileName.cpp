#include "presets/SafeFileName.h"

namespace
{
// Leaves room for an extension and a " (n)" suffix within the usual 255-byte name limit.
constexpr size_t maxStemBytes = 200;

bool isRefused(juce::juce_wchar c)
{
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

    return stem.isEmpty() ? juce::String("Untitled") : stem;
}

juce::String numberedFileName(const juce::String& stem, int n, const juce::String& extension)
{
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

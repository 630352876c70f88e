#pragma once

#include <juce_core/juce_core.h>

// A new, empty folder in the system's temporary folder, under a random name, so processes that
// run side by side (parallel test runs, several headless renderers) never share one.
inline juce::File createUniqueTemporaryFolder(const juce::String& prefix)
{
    const auto temp = juce::File::getSpecialLocation(juce::File::tempDirectory);
    for (;;)
    {
        auto folder = temp.getChildFile(prefix + "-" + juce::Uuid().toString());
        if (!folder.exists() && folder.createDirectory().wasOk())
            return folder;
    }
}

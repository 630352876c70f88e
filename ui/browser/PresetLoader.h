#pragma once

#include "engine/PresetLocation.h"

class AudioPluginAudioProcessor;
class MainLayout;
struct PresetTarget;

enum class PresetLoadResult
{
    loaded,
    // No preset at the location, or its file went: nothing changed.
    notFound,
    // The preset's file no longer reads as a preset in full (damaged, cut short, too large):
    // nothing changed.
    unreadable,
    // The patch could not be built (memory ran out): the running patch and the current preset
    // stay, and the grid shows them again.
    refused,
};

// Replaces the patch with the preset at the location (found as PresetTarget::locate finds it,
// its patch read from its file): the grid's panels are cleared before and rebuilt after, and the
// processor records the location as its current preset. When loaded, `loaded` (unless null) is
// set to the preset applied, as its file looked when its patch was read, for the caller to hand
// to the processor (setCurrentPreset).
PresetLoadResult loadPresetAt(AudioPluginAudioProcessor& processor, MainLayout* mainLayout,
                              const PresetLocation& location, PresetTarget* loaded = nullptr);

// The second line of a message about a preset whose file cannot be read in full.
inline const juce::String presetFileUnreadable{"Its file is damaged, cut short or too large."};

// The message of the "Load Failed" alert for a preset that was not loaded (unreadable or refused).
juce::String loadFailedText(const juce::String& presetName, PresetLoadResult result);

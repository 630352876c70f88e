#pragma once

#include "engine/PresetLocation.h"

class AudioPluginAudioProcessor;
class MainLayout;
struct PresetTarget;

enum class PresetLoadResult
{
    loaded,
    // No preset at the location: nothing changed.
    notFound,
    // The patch could not be built (memory ran out): the running patch and the current preset
    // stay, and the grid shows them again.
    refused,
};

// Replaces the patch with the preset at the location (found as PresetTarget::locate finds it):
// the grid's panels are cleared before and rebuilt after, and the processor records the location
// as its current preset. When loaded, `loaded` (unless null) is set to the preset applied, as its
// file looked when its patch was read, for the caller to hand to the processor (setCurrentPreset).
PresetLoadResult loadPresetAt(AudioPluginAudioProcessor& processor, MainLayout* mainLayout,
                              const PresetLocation& location, PresetTarget* loaded = nullptr);

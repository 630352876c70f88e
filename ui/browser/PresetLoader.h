#pragma once

#include "engine/PresetLocation.h"

class AudioPluginAudioProcessor;
class MainLayout;

// Replaces the patch with the preset at the location (found as PresetTarget::locate finds it):
// the grid's panels are cleared before and rebuilt after, and the processor records the location
// as its current preset. False, with nothing changed, when there is no such preset.
bool loadPresetAt(AudioPluginAudioProcessor& processor, MainLayout* mainLayout, const PresetLocation& location);

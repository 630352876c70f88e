#include "ui/browser/PresetLoader.h"

#include "engine/AudioPluginAudioProcessor.h"
#include "presets/PresetTarget.h"
#include "ui/editor/MainLayout.h"

// A patch's module ids are the grid's slot numbers; the engine cannot see the grid.
static_assert(MainLayout::numAudioSlots == PresetData::audioSlotCount &&
              MainLayout::numMidiSlots == PresetData::midiSlotCount);

PresetLoadResult loadPresetAt(AudioPluginAudioProcessor& processor, MainLayout* mainLayout,
                              const PresetLocation& location, PresetTarget* loaded)
{
    const auto target = PresetTarget::locate(processor.presetStore, location);
    const auto* preset = target ? target->find(processor.presetStore) : nullptr;
    if (preset == nullptr)
        return PresetLoadResult::notFound;

    // The file as it looks now, not as it was listed; looked at before the read, so a file replaced
    // between the two shows as changed since it was loaded rather than passing for what was read.
    const auto readFrom = FileStamp::of(preset->file);
    const auto patch = preset->readPatch();
    if (!patch)
        return preset->file.existsAsFile() ? PresetLoadResult::unreadable : PresetLoadResult::notFound;
    if (mainLayout != nullptr)
        mainLayout->clearPanels();
    const bool taken = processor.replacePatch(*patch, location);
    if (mainLayout != nullptr)
    {
        mainLayout->rebuildAudioGrid();
        mainLayout->rebuildMidiGrid();
    }
    if (!taken)
        return PresetLoadResult::refused;
    if (loaded != nullptr)
    {
        *loaded = *target;
        loaded->stamp = readFrom;
    }
    return PresetLoadResult::loaded;
}

juce::String loadFailedText(const juce::String& presetName, PresetLoadResult result)
{
    return "Could not load the preset '" + presetName + "'.\n" +
           (result == PresetLoadResult::unreadable ? presetFileUnreadable
                                                   : juce::String("There is not enough memory for its modules."));
}

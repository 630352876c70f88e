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

    // The store may change while panels are rebuilt; apply a copy of the patch.
    const auto patch = preset->data;
    if (mainLayout != nullptr)
        mainLayout->clearPanels();
    const bool taken = processor.replacePatch(patch, location);
    if (mainLayout != nullptr)
    {
        mainLayout->rebuildAudioGrid();
        mainLayout->rebuildMidiGrid();
    }
    if (!taken)
        return PresetLoadResult::refused;
    if (loaded != nullptr)
        *loaded = *target;
    return PresetLoadResult::loaded;
}

#include "presets/PresetTarget.h"

std::optional<PresetTarget> PresetTarget::locate(PresetStore& store, const PresetLocation& location)
{
    for (auto& library : store.libraries)
    {
        if (library.name != location.library)
            continue;
        for (auto& bank : library.banks)
        {
            if (bank.name != location.bank)
                continue;
            if (auto* preset = bank.findPreset(location.preset))
                return PresetTarget{library.name, bank.name, preset->metadata.name, preset->uuid, library.isFactory};
        }
    }
    return std::nullopt;
}

std::optional<PresetTarget> PresetTarget::firstNamed(PresetStore& store, const juce::String& name)
{
    for (auto& library : store.libraries)
        for (auto& bank : library.banks)
            if (auto* preset = bank.findPreset(name))
                return PresetTarget{library.name, bank.name, preset->metadata.name, preset->uuid, library.isFactory};
    return std::nullopt;
}

namespace
{
struct Place
{
    PresetBank* bank = nullptr;
    int index = -1;
};

Place placeOf(PresetStore& store, const PresetTarget& target)
{
    for (auto& library : store.libraries)
    {
        if (library.isFactory != target.isFactory || library.name != target.library)
            continue;
        for (auto& bank : library.banks)
        {
            if (bank.name != target.bank)
                continue;
            // Of several presets sharing the id, the one of the chosen name; one renamed since is
            // still found by its id.
            int sameId = -1;
            for (int i = 0; i < bank.presets.size(); ++i)
            {
                const auto& preset = bank.presets.getReference(i);
                if (preset.uuid != target.uuid)
                    continue;
                if (preset.metadata.name == target.name)
                    return {&bank, i};
                if (sameId < 0)
                    sameId = i;
            }
            if (sameId >= 0)
                return {&bank, sameId};
        }
    }
    return {};
}
} // namespace

Preset* PresetTarget::find(PresetStore& store) const
{
    const auto place = placeOf(store, *this);
    return place.bank != nullptr ? &place.bank->presets.getReference(place.index) : nullptr;
}

PresetTarget::Outcome PresetTarget::remove(PresetStore& store) const
{
    if (isFactory)
        return Outcome::factoryPreset;
    const auto place = placeOf(store, *this);
    if (place.bank == nullptr)
        return Outcome::presetGone;

    const auto before = store.libraries;
    place.bank->presets.remove(place.index);
    return store.saveChange(before) ? Outcome::done : Outcome::writeFailed;
}

PresetTarget::Outcome PresetTarget::replaceMetadata(PresetStore& store, const PresetMetadata& metadata) const
{
    if (isFactory)
        return Outcome::factoryPreset;
    const auto place = placeOf(store, *this);
    if (place.bank == nullptr)
        return Outcome::presetGone;

    auto& preset = place.bank->presets.getReference(place.index);
    if (metadata.name != preset.metadata.name && place.bank->findPreset(metadata.name) != nullptr)
        return Outcome::nameTaken;

    const auto before = store.libraries;
    preset.metadata = metadata;
    return store.saveChange(before) ? Outcome::done : Outcome::writeFailed;
}

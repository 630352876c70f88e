#include "presets/PresetSaver.h"

#include "presets/SafeFileName.h"

namespace
{
const juce::String defaultLibrary{"User"};
const juce::String defaultBank{"Custom"};

juce::String orDefault(const juce::String& text, const juce::String& fallback)
{
    const auto trimmed = text.trim();
    return trimmed.isNotEmpty() ? trimmed : fallback;
}

bool notSet(const juce::Time& time)
{
    return time.toMilliseconds() <= 0;
}
} // namespace

PresetSaver::PresetSaver(PresetStore& s) : store(s) {}

juce::StringArray PresetSaver::libraryNames() const
{
    juce::StringArray names;
    for (const auto& library : store.libraries)
        if (!library.isFactory && !names.contains(library.name))
            names.add(library.name);
    if (!names.contains(defaultLibrary))
        names.insert(0, defaultLibrary);
    return names;
}

juce::StringArray PresetSaver::bankNames(const juce::String& library) const
{
    juce::StringArray names;
    if (auto* found = store.findUserLibrary(library))
        names = found->getBankNames();
    names.removeString(defaultBank);
    names.sort(true);
    names.insert(0, defaultBank);
    return names;
}

const Preset* PresetSaver::presetOverwrittenBy(const juce::String& library, const juce::String& bank,
                                               const juce::String& name) const
{
    auto* lib = store.findUserLibrary(orDefault(library, defaultLibrary));
    auto* b = lib != nullptr ? lib->findBank(orDefault(bank, defaultBank)) : nullptr;
    return b != nullptr ? presetOverwrittenBy(*b, name) : nullptr;
}

Preset* PresetSaver::presetOverwrittenBy(PresetBank& bank, const juce::String& name)
{
    if (auto* exact = bank.findPreset(name.trim()))
        return exact;
    const auto fileStem = safeFileStem(name);
    for (auto& preset : bank.presets)
        if (sameFileName(safeFileStem(preset.metadata.name), fileStem))
            return &preset;
    return nullptr;
}

bool PresetSaver::addLibrary(const juce::String& name)
{
    if (name.isEmpty() || store.findLibrary(name) != nullptr)
        return false;
    PresetLibrary library;
    library.name = name;
    store.libraries.add(std::move(library));
    return true;
}

bool PresetSaver::addBank(const juce::String& library, const juce::String& bank)
{
    if (bank.isEmpty())
        return false;
    auto& lib = userLibrary(library);
    if (lib.findBank(bank) != nullptr)
        return false;
    PresetBank fresh;
    fresh.name = bank;
    lib.addBank(fresh);
    return true;
}

PresetLibrary& PresetSaver::userLibrary(const juce::String& name)
{
    if (auto* found = store.findUserLibrary(name))
        return *found;
    PresetLibrary library;
    library.name = name;
    store.libraries.add(std::move(library));
    return store.libraries.getReference(store.libraries.size() - 1);
}

PresetSaver::Result PresetSaver::save(const SaveRequest& request, const PresetData& patch)
{
    const auto name = request.name.trim();
    const PresetLocation location(orDefault(request.library, defaultLibrary), orDefault(request.bank, defaultBank),
                                  name);
    if (name.isEmpty())
        return {Outcome::nothingToSave, location};

    const auto before = store.libraries;
    auto& library = userLibrary(location.library);
    auto* bank = library.findBank(location.bank);
    if (bank == nullptr)
    {
        PresetBank fresh;
        fresh.name = location.bank;
        bank = library.addBank(fresh);
    }

    // Presets of one bank may share an id, so the agreed one is found by the name, as it was asked.
    auto* existing = presetOverwrittenBy(*bank, name);
    if (existing == nullptr || request.overwrite.isNull() || existing->uuid != request.overwrite)
        existing = bank->findPreset(name);

    const auto now = juce::Time::getCurrentTime();
    if (existing != nullptr)
    {
        existing->data = patch;
        if (request.metadata)
        {
            const auto created = existing->metadata.dateCreated;
            existing->metadata = *request.metadata;
            if (notSet(existing->metadata.dateCreated))
                existing->metadata.dateCreated = created;
        }
        existing->metadata.name = name;
        existing->metadata.dateModified = now;
    }
    else
    {
        Preset preset;
        if (request.metadata)
        {
            preset.metadata = *request.metadata;
            if (notSet(preset.metadata.dateCreated))
                preset.metadata.dateCreated = now;
        }
        preset.metadata.name = name;
        preset.metadata.dateModified = now;
        preset.data = patch;
        bank->presets.add(std::move(preset));
    }

    return {store.saveChange(before) ? Outcome::saved : Outcome::writeFailed, location};
}

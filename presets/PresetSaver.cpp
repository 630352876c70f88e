/*
 * Carries out the save dialog's actions on the PresetStore. The list helpers read the store as it
 * stands. presetOverwrittenBy reads the disk again first. save, createLibrary and createBank each
 * open a UserPresetChange, check their conditions while it is open, write through it, and turn its
 * ChangeResult into an Outcome.
 */
#include "presets/PresetSaver.h"

#include "presets/SafeFileName.h"
#include "presets/UserPresetChange.h"

namespace
{
const juce::String defaultLibrary{"User"};
const juce::String defaultBank{"Custom"};

// Whitespace-only text gives the fallback; otherwise the text is trimmed, so "  Pads " becomes
// "Pads".
juce::String orDefault(const juce::String& text, const juce::String& fallback)
{
    const auto trimmed = text.trim();
    return trimmed.isNotEmpty() ? trimmed : fallback;
}

// Time 0, which fromValueTree gives for a missing date, or anything earlier counts as unset.
bool notSet(const juce::Time& time)
{
    return time.toMilliseconds() <= 0;
}

// A change that is neither done nor busy is reported as writeFailed.
PresetSaver::Outcome outcomeOf(const ChangeResult& result)
{
    if (result.done)
        return PresetSaver::Outcome::saved;
    return result.busy ? PresetSaver::Outcome::busy : PresetSaver::Outcome::writeFailed;
}
} // namespace

PresetSaver::PresetSaver(PresetStore& s) : store(s) {}

juce::StringArray PresetSaver::libraryNames(const juce::StringArray& offered) const
{
    juce::StringArray names;
    for (const auto& library : store.libraries)
        if (!library.isFactory && !names.contains(library.name))
            names.add(library.name);
    if (!names.contains(defaultLibrary))
        names.insert(0, defaultLibrary);
    for (const auto& name : offered)
        if (name.isNotEmpty() && !names.contains(name))
            names.add(name);
    return names;
}

juce::StringArray PresetSaver::bankNames(const juce::String& library, const juce::StringArray& offered) const
{
    juce::StringArray names;
    if (auto* found = store.findUserLibrary(library))
        names = found->getBankNames();
    for (const auto& name : offered)
        if (name.isNotEmpty() && !names.contains(name))
            names.add(name);
    // Removing "Custom" and inserting it after the sort keeps it first exactly once, whether or
    // not the library or `offered` had it.
    names.removeString(defaultBank);
    names.sort(true);
    names.insert(0, defaultBank);
    return names;
}

std::optional<PresetTarget> PresetSaver::presetOverwrittenBy(const juce::String& library, const juce::String& bank,
                                                             const juce::String& name)
{
    // Refreshing makes the answer reflect the disk now rather than the last read.
    store.refresh();
    auto* lib = store.findUserLibrary(orDefault(library, defaultLibrary));
    auto* b = lib != nullptr ? lib->findBank(orDefault(bank, defaultBank)) : nullptr;
    if (b == nullptr)
        return std::nullopt;
    if (auto* exact = b->findPreset(name.trim()))
        return PresetTarget::of(*lib, *b, *exact);
    // The second pass finds a preset with a different name whose safe file stem sameFileName
    // counts as equal, because saving would write to its file.
    const auto fileStem = safeFileStem(name);
    for (const auto& preset : b->presets)
        if (sameFileName(safeFileStem(preset.metadata.name), fileStem))
            return PresetTarget::of(*lib, *b, preset);
    return std::nullopt;
}

PresetSaver::Result PresetSaver::save(const SaveRequest& request, const PresetData& patch)
{
    // An empty name returns nothingToSave before any change is opened.
    const auto name = request.name.trim();
    PresetLocation location(orDefault(request.library, defaultLibrary), orDefault(request.bank, defaultBank), name);
    if (name.isEmpty())
        return {Outcome::nothingToSave, location, {}};

    // The change is opened before the overwrite check, so the check and the write fall within the
    // same change. finish(false) on a refused change still yields its busy flag.
    UserPresetChange change(store);
    if (change.isRefused())
        return {outcomeOf(change.finish(false)), location, {}};
    if (request.overwrite)
    {
        // Any check outcome other than done or changedOnDisk is reported as presetGone.
        const auto checked = request.overwrite->check(store);
        if (checked != PresetTarget::Outcome::done)
            return {checked == PresetTarget::Outcome::changedOnDisk ? Outcome::changedOnDisk : Outcome::presetGone,
                    location,
                    {}};
    }

    // Without an agreed overwrite, only a preset of exactly that name in the target bank is
    // replaced.
    const Preset* existing = nullptr;
    if (request.overwrite)
        existing = request.overwrite->find(store);
    else if (auto* library = store.findUserLibrary(location.library))
        if (auto* bank = library->findBank(location.bank))
            existing = bank->findPreset(name);

    const auto now = juce::Time::getCurrentTime();
    Preset preset;
    // Overwriting without request metadata keeps the existing metadata whole. With request
    // metadata, an unset creation date takes the existing preset's. A new preset without request
    // metadata keeps what a default Preset holds.
    if (existing != nullptr)
    {
        preset = *existing;
        if (request.metadata)
        {
            preset.metadata = *request.metadata;
            if (notSet(preset.metadata.dateCreated))
                preset.metadata.dateCreated = existing->metadata.dateCreated;
        }
    }
    else if (request.metadata)
    {
        preset.metadata = *request.metadata;
        if (notSet(preset.metadata.dateCreated))
            preset.metadata.dateCreated = now;
    }
    // Name, modified time and patch always replace whatever the metadata carried.
    preset.metadata.name = name;
    preset.metadata.dateModified = now;
    preset.data = patch;

    // A preset that is overwritten stays in its own folder.
    const auto replacing = existing != nullptr ? existing->file : juce::File();
    // An overwritten preset keeps its own folder, even when that differs from the requested
    // library and bank. Otherwise the library and bank folders come from the change.
    const auto bankFolder = replacing != juce::File()
                                ? replacing.getParentDirectory()
                                : change.bankFolder(change.libraryFolder(location.library), location.bank);
    location.file = change.writePreset(bankFolder, preset, replacing);
    // writePreset returns an empty File on failure, which tells finish that nothing was done.
    const auto result = change.finish(location.file != juce::File());
    if (!result.done)
        location.file = juce::File();
    return {outcomeOf(result), location, result.notPutBack};
}

bool PresetSaver::isFactoryOnly(const juce::String& library) const
{
    // A library with both a user and a factory version is not factory-only.
    return store.findUserLibrary(library) == nullptr && store.findLibrary(library) != nullptr;
}

PresetSaver::Result PresetSaver::createLibrary(const juce::String& name)
{
    const PresetLocation location(name, {}, {});
    UserPresetChange change(store);
    if (change.isRefused())
        return {outcomeOf(change.finish(false)), location, {}};
    // An empty name, or any library already of that name, factory ones included, gives exists
    // before anything is written.
    if (name.isEmpty() || store.findLibrary(name) != nullptr)
        return {Outcome::exists, location, {}};
    const auto result = change.finish(change.libraryFolder(name) != juce::File());
    return {outcomeOf(result), location, result.notPutBack};
}

PresetSaver::Result PresetSaver::createBank(const juce::String& library, const juce::String& bank)
{
    const PresetLocation location(library, bank, {});
    UserPresetChange change(store);
    if (change.isRefused())
        return {outcomeOf(change.finish(false)), location, {}};
    // This is checked before the user library lookup, since a factory-only library has no user
    // library to add banks to.
    if (isFactoryOnly(library))
        return {Outcome::factoryLibrary, location, {}};
    auto* lib = store.findUserLibrary(library);
    // A missing user library is not an error: libraryFolder below supplies it before the bank
    // folder is made.
    if (bank.isEmpty() || (lib != nullptr && lib->findBank(bank) != nullptr))
        return {Outcome::exists, location, {}};
    const auto result = change.finish(change.bankFolder(change.libraryFolder(library), bank) != juce::File());
    return {outcomeOf(result), location, result.notPutBack};
}

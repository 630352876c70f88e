/*
 * Resolves a PresetTarget, a snapshot of a preset's library, bank, name, id, file and stamp, back
 * to the live preset in a PresetStore, and deletes it or edits its metadata. Each edit refuses
 * factory presets, opens a UserPresetChange, then calls check. check compares the file's current
 * stamp with the snapshot and reloads the store on any mismatch. Only then does placeOf look the
 * preset up and change it, and finish turns success, a busy lock or a failed write into an
 * Outcome.
 */
#include "presets/PresetTarget.h"

#include "presets/UserPresetChange.h"

namespace
{
struct Place
{
    PresetBank* bank = nullptr;
    int index = -1;
};

// The preset a target names: the one read from its file, or, for a preset that is not on disk,
// the one of its id and name.
Place placeOf(PresetStore& store, const PresetTarget& target)
{
    for (auto& library : store.libraries)
    {
        // isFactory must match too, so a factory target is never looked for in a user library of
        // the same name, or the reverse.
        if (library.isFactory != target.isFactory || library.name != target.library)
            continue;
        for (auto& bank : library.banks)
        {
            if (bank.name != target.bank)
                continue;
            for (int i = 0; i < bank.presets.size(); ++i)
            {
                const auto& preset = bank.presets.getReference(i);
                // A target with a file matches only that file. One without matches only an
                // in-memory preset with the same id and name, so a saved file of that name is
                // never taken for it.
                if (target.file != juce::File() ? preset.file == target.file
                                                : preset.file == juce::File() && preset.uuid == target.uuid &&
                                                      preset.metadata.name == target.name)
                    return {&bank, i};
            }
        }
    }
    return {};
}

PresetTarget::Result refused(PresetTarget::Outcome outcome)
{
    return {outcome, {}, {}};
}

// done wins; otherwise busy when the change could not get going in time, else writeFailed.
PresetTarget::Outcome outcomeOf(const ChangeResult& result)
{
    if (result.done)
        return PresetTarget::Outcome::done;
    return result.busy ? PresetTarget::Outcome::busy : PresetTarget::Outcome::writeFailed;
}
} // namespace

PresetTarget PresetTarget::of(const PresetLibrary& library, const PresetBank& bank, const Preset& preset)
{
    // Snapshots the file and stamp as they are in memory now; check later compares the disk
    // against this stamp.
    return {library.name, bank.name, preset.metadata.name, preset.uuid, library.isFactory, preset.file, preset.stamp};
}

std::optional<PresetTarget> PresetTarget::locate(PresetStore& store, const PresetLocation& location)
{
    std::optional<PresetTarget> first;
    for (auto& library : store.libraries)
    {
        if (library.name != location.library)
            continue;
        for (auto& bank : library.banks)
        {
            if (bank.name != location.bank)
                continue;
            for (const auto& preset : bank.presets)
            {
                if (preset.metadata.name != location.preset)
                    continue;
                // An exact file match returns at once; otherwise the first preset of that name is
                // kept as the fallback. An empty location file accepts the first name match.
                if (location.file == juce::File() || preset.file == location.file)
                    return of(library, bank, preset);
                if (!first)
                    first = of(library, bank, preset);
            }
        }
    }
    return first;
}

std::optional<PresetTarget> PresetTarget::firstNamed(PresetStore& store, const juce::String& name)
{
    for (auto& library : store.libraries)
        for (auto& bank : library.banks)
            if (auto* preset = bank.findPreset(name))
                return of(library, bank, *preset);
    return std::nullopt;
}

Preset* PresetTarget::find(PresetStore& store) const
{
    const auto place = placeOf(store, *this);
    return place.bank != nullptr ? &place.bank->presets.getReference(place.index) : nullptr;
}

PresetTarget::Outcome PresetTarget::check(PresetStore& store) const
{
    auto outcome = Outcome::done;
    if (file != juce::File())
    {
        const auto now = FileStamp::of(file);
        if (!now.isFile())
            outcome = Outcome::presetGone;
        else if (now != stamp)
            outcome = Outcome::changedOnDisk;
    }
    if (outcome == Outcome::done && find(store) == nullptr)
        outcome = Outcome::presetGone;
    // Any refusal reloads the whole store, which clears libraries, so preset pointers taken before
    // this call no longer hold.
    if (outcome != Outcome::done)
        store.reload();
    return outcome;
}

PresetTarget::Result PresetTarget::remove(PresetStore& store) const
{
    if (isFactory)
        return refused(Outcome::factoryPreset);
    UserPresetChange change(store);
    if (change.isRefused())
        return refused(outcomeOf(change.finish(false)));
    // Checked only after the change has begun, so the comparison reflects the disk as the change
    // sees it.
    if (const auto outcome = check(store); outcome != Outcome::done)
        return refused(outcome);

    if (file == juce::File())
    {
        // check has just found this preset, so place.bank is non-null. A preset with no file is
        // removed from memory only, and nothing on disk is touched.
        const auto place = placeOf(store, *this);
        place.bank->presets.remove(place.index);
        return {Outcome::done, {}, {}};
    }

    // The trash result is the change's success flag; notPutBack lists what undoing a failed change
    // could not restore.
    const auto result = change.finish(change.trash(file));
    return {outcomeOf(result), {}, result.notPutBack};
}

PresetTarget::Result PresetTarget::replaceMetadata(PresetStore& store, const PresetMetadata& metadata) const
{
    if (isFactory)
        return refused(Outcome::factoryPreset);
    UserPresetChange change(store);
    if (change.isRefused())
        return refused(outcomeOf(change.finish(false)));
    if (const auto outcome = check(store); outcome != Outcome::done)
        return refused(outcome);

    const auto place = placeOf(store, *this);
    // A copy: the bank's entry itself is not edited here.
    auto preset = place.bank->presets[place.index];
    // Keeping the same name skips the search, so saving a preset under its own name is allowed.
    if (metadata.name != preset.metadata.name && place.bank->findPreset(metadata.name) != nullptr)
        return refused(Outcome::nameTaken);
    // The file is written whole, so its patch goes with the new metadata.
    auto patch = preset.readPatch();
    if (!patch)
        return refused(Outcome::unreadable);
    preset.data = std::move(*patch);
    preset.metadata = metadata;

    // A file on disk is rewritten in its own folder; a preset with no file gets its bank's folder
    // from the change.
    const auto folder = file != juce::File() ? file.getParentDirectory()
                                             : change.bankFolder(change.libraryFolder(library), bank);
    const auto written = change.writePreset(folder, preset, file);
    const auto result = change.finish(written != juce::File());
    return {outcomeOf(result), written, result.notPutBack};
}

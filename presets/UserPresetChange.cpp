/*
 * Carries out one user-preset change inside a FileTransaction kept in the store's journal folder.
 * The constructor settles abandoned changes and refreshes the store, the folder and preset methods
 * choose or create paths through that transaction, and finish commits or undoes it and refreshes
 * again. Each path is checked against the user folder with isDirectChildOf and staysInside before
 * it is written or trashed. A change refused its lock does nothing in the constructor and reports
 * the refusal from finish.
 */
#include "presets/UserPresetChange.h"

#include "presets/PresetManifest.h"
#include "presets/SafeFileName.h"

namespace
{
// The folder for a library or bank of that name in `parent`: the first free one from its display
// name, or one another instance made for the same name meanwhile. Folders of other names are never
// taken over.
juce::File claimFolder(const juce::File& parent, const juce::File& root, const juce::String& name,
                       const juce::String& extension, const juce::String& defaultName,
                       const juce::ValueTree& manifest, FileTransaction& change)
{
    // Library "Pads" tries "Pads" plus the extension, then "Pads (2)"; an existing folder is taken
    // only when its manifest gives the same display name.
    const auto stem = safeFileStem(name);
    for (int n = 1; n < 10000; ++n)
    {
        const auto folder = parent.getChildFile(numberedFileName(stem, n, extension));
        if (!isDirectChildOf(folder, parent))
            continue;
        if (folder.exists())
        {
            // A plain file, a folder that leads out of root, or a folder of another name moves on
            // to the next number.
            if (folder.isDirectory() && staysInside(folder, root) &&
                presetmanifest::nameOf(folder, presetmanifest::readManifest(folder), defaultName) == name)
                return folder;
            continue;
        }
        // A failure here ends the search, because a later number would make a second folder for
        // the same name.
        if (!staysInside(folder, root) || !change.createDirectory(folder) ||
            !presetmanifest::writeManifest(folder, manifest, change))
            return {};
        return folder;
    }
    return {};
}

// A folder the store read, while it is still there inside the user folder.
juce::File stillThere(const juce::File& folder, const juce::File& parent, const juce::File& root)
{
    // A folder that vanished, moved or now leads out gives empty, and no new folder is made in its
    // place.
    return folder.isDirectory() && isDirectChildOf(folder, parent) && staysInside(folder, root) ? folder
                                                                                               : juce::File();
}
} // namespace

UserPresetChange::UserPresetChange(PresetStore& s) : store(s), change(s.journalFolder())
{
    // A refused change does not touch the disk, not even to settle other changes.
    if (isRefused())
        return;
    // Settling comes before refresh, so memory shows the disk as it stands once crashed changes
    // are resolved.
    store.settleAbandonedChanges();
    store.refresh();
}

UserPresetChange::~UserPresetChange()
{
    // A change dropped without finish is undone.
    if (!finished)
        finish(false);
}

juce::File UserPresetChange::libraryFolder(const juce::String& name, const juce::String& description)
{
    // A library the store holds is never made again here: if its folder is gone, the result is
    // empty.
    if (auto* library = store.findUserLibrary(name); library != nullptr && library->folder != juce::File())
        return stillThere(library->folder, store.userDir, store.userDir);

    if (store.userDir == juce::File() || !change.createDirectory(store.userDir))
        return {};
    return claimFolder(store.userDir, store.userDir, name, presetmanifest::libraryExtension,
                       presetmanifest::untitledLibrary, presetmanifest::forLibrary(name, description), change);
}

juce::File UserPresetChange::bankFolder(const juce::File& libraryFolder, const juce::String& name,
                                        const juce::String& description)
{
    if (libraryFolder == juce::File())
        return {};
    // Only user libraries are searched; a factory library with that folder is passed over.
    for (auto& library : store.libraries)
        if (!library.isFactory && library.folder == libraryFolder)
            if (auto* bank = library.findBank(name); bank != nullptr && bank->folder != juce::File())
                return stillThere(bank->folder, libraryFolder, store.userDir);

    return claimFolder(libraryFolder, store.userDir, name, presetmanifest::bankExtension,
                       presetmanifest::untitledBank, presetmanifest::forBank(name, description), change);
}

juce::File UserPresetChange::writePreset(const juce::File& bankFolder, const Preset& preset,
                                         const juce::File& replacing)
{
    if (bankFolder == juce::File())
        return {};

    const auto stem = safeFileStem(preset.metadata.name);
    juce::File target;
    // Stops at the first usable name. Preset "Bass" replacing "Bass (2).preset" while
    // "Bass.preset" exists skips n 1 and writes n 2 in place.
    for (int n = 1; n < 10000 && target == juce::File(); ++n)
    {
        const auto file = bankFolder.getChildFile(numberedFileName(stem, n, presetmanifest::presetExtension));
        if (isDirectChildOf(file, bankFolder) && (file == replacing || !file.exists()))
            target = file;
    }

    if (target == juce::File() || !staysInside(target, store.userDir) || !preset.writeToFile(target, change))
        return {};
    // The old file goes to the trash only after the new one is written, and only when they differ;
    // a failed trash gives empty.
    if (replacing != juce::File() && replacing != target && !trash(replacing))
        return {};
    return target;
}

bool UserPresetChange::trash(const juce::File& file)
{
    return staysInside(file, store.userDir) && change.moveToTrash(file);
}

ChangeResult UserPresetChange::finish(bool succeeded)
{
    // Set first, so the destructor does not finish a second time.
    finished = true;
    if (isRefused())
        return {false, {}, change.lockIsBusy()};
    ChangeResult result;
    // A commit that cannot be recorded is undone like a failure.
    if (succeeded && change.commit())
    {
        result.done = true;
    }
    else
    {
        change.undo();
        result.notPutBack = change.notPutBack();
    }
    // Runs on both paths while the lock is still held, so memory matches the disk.
    store.refresh();
    return result;
}

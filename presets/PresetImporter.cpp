/*
 * Copies presets, banks, libraries and module presets that the user chose into the store's user
 * folder or a module preset folder. Each import checks the item first, then opens one change: a
 * UserPresetChange, or a FileTransaction for module presets. The new file is written under a free
 * name, and then replaceFiles trashes the entries of the same name and moves the new file onto the
 * first one's path. copyPreset keeps the bank's list of names and ids current, so later files of
 * the same merge see the earlier ones.
 */
#include "presets/PresetImporter.h"

#include "engine/BoundedReader.h"
#include "presets/FileTransaction.h"
#include "presets/ModulePreset.h"
#include "presets/PresetFolders.h"
#include "presets/PresetManifest.h"
#include "presets/SafeFileName.h"
#include "presets/UserPresetChange.h"

#include <algorithm>

namespace
{
const juce::String modulePresetExtension{".mpreset"};
const juce::String defaultBank{"Default"};

// The first name built from the stem that nothing in the folder uses yet.
juce::File freeChild(const juce::File& folder, const juce::String& stem, const juce::String& extension)
{
    // n counts up from 1; once all 9999 numbers are in use an empty File comes back, which each
    // caller treats as a failure.
    for (int n = 1; n < 10000; ++n)
    {
        const auto file = folder.getChildFile(numberedFileName(stem, n, extension));
        // Besides being unused, the name must resolve to a direct child of the folder, so a stem
        // that would lead elsewhere is passed over.
        if (!file.exists() && isDirectChildOf(file, folder))
            return file;
    }
    return {};
}

// Once the new file is safely written, the files it replaces go to the trash and it takes the
// first one's name. Where the new file now lies; none when a step failed.
juce::File replaceFiles(const juce::File& fresh, const juce::Array<juce::File>& replaced, FileTransaction& change)
{
    // Every replaced file goes to the trash before the move, so the first one's path is free when
    // the new file takes it; any failed step returns an empty File, and the caller then fails its
    // change.
    for (const auto& file : replaced)
        if (!change.moveToTrash(file))
            return {};
    if (replaced.isEmpty())
        return fresh;
    // Example: with replaced files A.preset and B.preset and a new file C.preset, both old files
    // are trashed and the new file ends up as A.preset.
    return change.moveFile(fresh, replaced.getFirst()) ? replaced.getFirst() : juce::File();
}

// The children of a chosen folder that may be read: those that stay inside it.
juce::Array<juce::File> childrenInside(const juce::File& folder, const juce::File& root, int kind,
                                       const juce::String& extension)
{
    juce::Array<juce::File> children;
    // The wildcard may also match other letter cases, so the extension is compared again exactly;
    // staysInside drops children, links included, that lead outside root.
    for (const auto& child : folder.findChildFiles(kind, false, "*" + extension))
        if (child.getFileExtension() == extension && staysInside(child, root))
            children.add(child);
    return children;
}
} // namespace

PresetImporter::Kind PresetImporter::kindOf(const juce::File& item)
{
    const auto extension = item.getFileExtension();
    if (extension == presetmanifest::libraryExtension)
        return Kind::library;
    if (extension == presetmanifest::bankExtension)
        return Kind::bank;
    if (extension.equalsIgnoreCase(modulePresetExtension))
        return Kind::modulePreset;
    if (extension == presetmanifest::presetExtension)
        return Kind::preset;
    return Kind::none;
}

PresetImporter::PresetImporter(PresetStore& s) : store(s) {}

juce::Array<PresetImporter::BankPreset> PresetImporter::presetsIn(const juce::File& bankFolder)
{
    juce::Array<BankPreset> presets;
    for (const auto& file :
         bankFolder.findChildFiles(juce::File::findFiles, false, "*" + presetmanifest::presetExtension))
    {
        // Read by head and without a journal, so listing the target bank neither loads patches nor
        // rewrites any file.
        const auto preset = Preset::readHeadFromFile(file);
        presets.add({file, preset.metadata.name, preset.uuid});
    }
    return presets;
}

PresetImporter::Copy PresetImporter::copyPreset(const juce::File& source, const juce::File& bankFolder,
                                                juce::Array<BankPreset>& bank, UserPresetChange& change)
{
    const auto xml = source.existsAsFile() ? readBoundedXml(source) : nullptr;
    // Checked before conversion, since fromValueTree turns any other tree into a default preset
    // instead of failing.
    if (xml == nullptr || !xml->hasTagName("PRESET"))
        return Copy::notAPreset;

    auto preset = Preset::fromValueTree(juce::ValueTree::fromXml(*xml));
    // Example: a nameless preset read from "Soft Keys.preset" is named "Soft Keys".
    if (preset.metadata.name.isEmpty())
        preset.metadata.name = source.getFileNameWithoutExtension();

    // Look-ups by name find only the first preset of a name in its bank, so a second one of the
    // same name could never be loaded: the import replaces the presets of its name instead.
    const auto sameName = [&preset](const BankPreset& entry) { return entry.name == preset.metadata.name; };
    juce::Array<juce::File> replaced;
    for (const auto& entry : bank)
        if (sameName(entry))
            replaced.add(entry.file);
    // When the source is itself one of those files, as when a bank is imported into itself, it
    // already sits where the copy would go, so nothing is written.
    for (const auto& file : replaced)
        if (resolvedFile(file) == resolvedFile(source))
            return Copy::copied;
    // Dropped from the list now, so the id check below ignores the presets being replaced and a
    // re-imported preset keeps its id.
    bank.removeIf(sameName);

    const auto idTaken =
        std::any_of(bank.begin(), bank.end(), [&preset](const BankPreset& entry) { return entry.uuid == preset.uuid; });
    // A null id, or one that a remaining preset of the bank holds, is replaced by a new random id.
    if (preset.uuid.isNull() || idTaken)
        preset.uuid = juce::Uuid();

    // Written before the replaced files go; it takes the replaced preset's file, so the next save
    // leaves it where it is.
    const auto fresh =
        freeChild(bankFolder, safeFileStem(source.getFileNameWithoutExtension()), presetmanifest::presetExtension);
    // The file name comes from the source file's stem made safe, not from the preset's name, and
    // the free name must also lie within the store's user folder.
    if (fresh == juce::File() || !staysInside(fresh, store.userDir) || !preset.writeToFile(fresh, change.files()))
        return Copy::failed;
    const auto target = replaceFiles(fresh, replaced, change.files());
    if (target == juce::File())
        return Copy::failed;

    // Added so that a later file of the same merge with this name replaces this copy, and gets a
    // new id if it shares this one's.
    bank.add({target, preset.metadata.name, preset.uuid});
    return Copy::copied;
}

bool PresetImporter::mergeBank(const juce::File& source, const juce::File& sourceRoot, const juce::File& target,
                               UserPresetChange& change)
{
    // An empty target, a bank folder the change could not provide, fails the whole merge.
    if (target == juce::File())
        return false;
    if (resolvedFile(source) == resolvedFile(target))
        return true;

    auto bank = presetsIn(target);
    // A file that holds no preset is skipped; only a failed copy stops the merge, and with it the
    // import.
    for (const auto& file : childrenInside(source, sourceRoot, juce::File::findFiles, presetmanifest::presetExtension))
        if (copyPreset(file, target, bank, change) == Copy::failed)
            return false;
    return true;
}

ChangeResult PresetImporter::importLibrary(const juce::File& item)
{
    if (!item.isDirectory())
        return {};

    UserPresetChange change(store);
    if (change.isRefused())
        return change.finish(false);
    const auto manifest = presetmanifest::readManifest(item);
    const auto name = presetmanifest::nameOf(item, manifest, presetmanifest::untitledLibrary);
    const auto libraryFolder = change.libraryFolder(name, presetmanifest::descriptionOf(manifest));
    if (libraryFolder == juce::File())
        return change.finish(false);
    // The chosen folder is the user library itself, so there is nothing to copy.
    if (resolvedFile(item) == resolvedFile(libraryFolder))
        return change.finish(true);

    // Only direct child folders with the bank extension count, and links among them must stay
    // inside the chosen library.
    for (const auto& bankFolder : childrenInside(item, item, juce::File::findDirectories, presetmanifest::bankExtension))
    {
        const auto bankManifest = presetmanifest::readManifest(bankFolder);
        const auto bankName = presetmanifest::nameOf(bankFolder, bankManifest, presetmanifest::untitledBank);
        const auto target =
            change.bankFolder(libraryFolder, bankName, presetmanifest::descriptionOf(bankManifest));
        if (!mergeBank(bankFolder, item, target, change))
            return change.finish(false);
    }
    return change.finish(true);
}

ChangeResult PresetImporter::importBank(const juce::File& item, const juce::String& library)
{
    if (!item.isDirectory())
        return {};

    UserPresetChange change(store);
    if (change.isRefused())
        return change.finish(false);
    const auto manifest = presetmanifest::readManifest(item);
    const auto bankName = presetmanifest::nameOf(item, manifest, presetmanifest::untitledBank);
    const auto target =
        change.bankFolder(change.libraryFolder(library), bankName, presetmanifest::descriptionOf(manifest));
    return change.finish(mergeBank(item, item, target, change));
}

ChangeResult PresetImporter::importPreset(const juce::File& item, const juce::String& library,
                                          const juce::String& bank)
{
    // The file is checked before any change is opened, so one that holds no preset returns a
    // default result at once.
    const auto xml = item.existsAsFile() ? readBoundedXml(item) : nullptr;
    if (xml == nullptr || !xml->hasTagName("PRESET"))
        return {};

    UserPresetChange change(store);
    if (change.isRefused())
        return change.finish(false);
    const auto bankFolder =
        change.bankFolder(change.libraryFolder(library), bank.isNotEmpty() ? bank : defaultBank);
    if (bankFolder == juce::File())
        return change.finish(false);
    auto presets = presetsIn(bankFolder);
    return change.finish(copyPreset(item, bankFolder, presets, change) == Copy::copied);
}

ChangeResult PresetImporter::importModulePreset(const juce::File& item)
{
    const auto xml = item.existsAsFile() ? readBoundedXml(item) : nullptr;
    if (xml == nullptr || !xml->hasTagName("MODULE_PRESET"))
        return {};
    // Without a module type there is no folder to import into, so the file is refused.
    const auto moduleType = xml->getStringAttribute("moduleType");
    if (moduleType.isEmpty())
        return {};

    const auto presets = presetsFolder();
    const auto root = presets.getChildFile("module presets");
    const auto folder = modulePresetFolder(moduleType);
    // modulePresetFolder creates missing folders; a path that is still not a folder here gives a
    // default result.
    if (folder == juce::File() || !folder.isDirectory())
        return {};

    // What the folder holds is looked at under the change's lock, as every change does.
    return FileTransaction::run(changeJournalFolder(presets),
                                [&](FileTransaction& change)
                                {
                                    // As for presets, a re-import is an update: applying finds only the first preset of
                                    // a name, so the new one replaces those of its name and type.
                                    const auto name = xml->getStringAttribute("name");
                                    // Loaded inside the transaction, as the comment above
                                    // requires; load also rewrites the older-form files of this
                                    // type in the current form.
                                    ModulePresetList list;
                                    list.moduleType = moduleType;
                                    list.load();
                                    juce::Array<juce::File> replaced;
                                    for (const auto& entry : list.presets)
                                    {
                                        if (name.isEmpty() || entry.name != name)
                                            continue;
                                        // The chosen file already lies in this folder under this
                                        // name, so the transaction ends at once.
                                        if (resolvedFile(entry.file) == resolvedFile(item))
                                            return true;
                                        replaced.add(entry.file);
                                    }

                                    // modulePresetFileName turns blanks into "_" and appends
                                    // ".mpreset", which is cut off again here: "Warm Pad" gives
                                    // the stem "Warm_Pad".
                                    const auto stem = modulePresetFileName(item.getFileNameWithoutExtension())
                                                          .dropLastCharacters(modulePresetExtension.length());
                                    const auto fresh = freeChild(folder, stem, modulePresetExtension);
                                    // The file is copied as it is rather than rewritten, then
                                    // takes the replaced entries' place as copyPreset's files do.
                                    return fresh != juce::File() && staysInside(fresh, root) &&
                                           change.copyFile(item, fresh) &&
                                           replaceFiles(fresh, replaced, change) != juce::File();
                                });
}

juce::StringArray PresetImporter::bankChoices(const juce::String& library)
{
    juce::StringArray names;
    if (auto* lib = store.findUserLibrary(library))
        names = lib->getBankNames();
    // A library that is missing or has no banks offers "Default", the bank importPreset uses for
    // an empty bank name.
    if (names.isEmpty())
        names.add(defaultBank);
    return names;
}

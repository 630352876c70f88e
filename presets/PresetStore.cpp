/*
 * Keeps an in-memory mirror of a factory and a user preset folder as libraries of banks of
 * presets, and brings it up to date with the disk. A full read clears everything, settles
 * abandoned changes, scans the factory folder, then the user folder, then adds the built-in
 * defaults. refresh instead walks the user folder and reuses each library, bank and preset whose
 * folder or file stamp is unchanged, so only what changed is read. Stores are shared per folder
 * pair through a process-wide registry of weak pointers. Recovery notices outlive stores in a
 * process-wide map keyed by journal folder.
 */
#include "presets/PresetStore.h"

#include "presets/PresetFolders.h"
#include "presets/PresetManifest.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace
{
using presetmanifest::bankExtension;
using presetmanifest::libraryExtension;
using presetmanifest::presetExtension;
using presetmanifest::readManifest;
using presetmanifest::untitledBank;
using presetmanifest::untitledLibrary;

// A preset is listed only with both a name and a non-null id; anything else, including a
// placeholder carrying just a file and stamp, goes into a bank's unlisted map instead.
bool isListed(const Preset& preset)
{
    return preset.metadata.name.isNotEmpty() && !preset.uuid.isNull();
}

// Reads the folder's manifest into the record's name and description, unless it is as it was
// when last read.
template <typename Record> void readManifestIfChanged(Record& record, const juce::String& defaultName)
{
    const auto stamp = FileStamp::of(record.folder.getChildFile(presetmanifest::fileName));
    // An empty name forces a read even when the stamps match, so a freshly made record, whose name
    // starts empty, always reads its manifest once.
    if (stamp == record.manifestStamp && record.name.isNotEmpty())
        return;
    const auto manifest = readManifest(record.folder);
    record.name = presetmanifest::nameOf(record.folder, manifest, defaultName);
    record.description = presetmanifest::descriptionOf(manifest);
    record.manifestStamp = stamp;
}

// What settling abandoned changes could not put back and no instance has shown yet, by journal
// folder: kept for the process, since stores of the same folders come and go with their instances
// (and may be built on any thread).
std::mutex untoldLock;
// Keyed by the journal folder's full path; notices from several settlings pile up until
// takeRecoveryNotices empties the entry.
std::map<juce::String, juce::Array<MisplacedFile>> untold;

Preset makeInitPreset()
{
    Preset init;
    init.metadata.name = "Init";
    init.metadata.author = "Brightmoor Audio";
    init.metadata.description = "Empty preset";
    init.metadata.category = "None";
    init.metadata.dateCreated = juce::Time::getCurrentTime();
    // Both dates come from one reading of the clock, so a fresh Init never shows as modified after
    // its creation.
    init.metadata.dateModified = init.metadata.dateCreated;
    init.metadata.version = PresetMetadata::currentVersion;

    auto& settings = init.data.globalSettings;
    settings.setProperty("volume", 0.125, nullptr);
    settings.setProperty("pan", 0.0, nullptr);
    settings.setProperty("keytrackCentre", 60, nullptr);
    settings.setProperty("bpm", 120.0, nullptr);
    return init;
}
} // namespace

void PresetBank::refresh(const juce::File& writeBackJournal)
{
    readManifestIfChanged(*this, untitledBank);

    // By full path, as plain bytes: cutting a file's name from its path again and again, or
    // hashing and comparing it character by character, would cost more than the rest.
    const auto prefix = folder.getFullPathName().toStdString() + "/";
    // Filled in full before placeOf is built: its string_views point into these strings, so the
    // vector must not grow once the map exists.
    std::vector<std::pair<std::string, FileStamp>> onDisk;
    for (const auto& [fileName, stamp] : FileStamp::filesIn(folder, presetExtension))
        onDisk.emplace_back(prefix + fileName.toStdString(), stamp);
    // Each file's place in onDisk by its path, and whether a preset was taken from it.
    std::unordered_map<std::string_view, size_t> placeOf;
    for (size_t i = 0; i < onDisk.size(); ++i)
        placeOf.emplace(onDisk[i].first, i);
    std::vector<bool> seen(onDisk.size(), false);

    juce::Array<Preset> current;
    current.ensureStorageAllocated(static_cast<int>(onDisk.size()));
    std::map<juce::String, FileStamp> stillUnlisted;
    // Listed presets are appended in call order, which puts the held presets first and new files
    // after them. The others are remembered with their stamp, so an unchanged unlisted file is not
    // read again.
    const auto take = [&](Preset preset, size_t place)
    {
        seen[place] = true;
        if (isListed(preset))
            current.add(std::move(preset));
        else
            stillUnlisted[preset.file.getFullPathName()] = preset.stamp;
    };

    // Presets keep their places: unchanged ones as they are, changed ones read again.
    juce::Array<Preset> notOnDisk;
    for (auto& preset : presets)
    {
        // A preset with no file, such as the built-in Init, cannot be matched against the folder;
        // it is set aside and reconsidered after the files.
        if (preset.file == juce::File())
        {
            notOnDisk.add(std::move(preset));
            continue;
        }
        // A juce::String holds UTF-8: its bytes are looked up where they lie.
        const auto place = placeOf.find(preset.file.getFullPathName().toRawUTF8());
        if (place == placeOf.end())
            continue; // gone
        // Equal stamps mean the file is as it was read, so the held preset moves over without
        // opening the file; any difference reads its head again. Example: a unchanged, b rewritten
        // and c new give [a, b re-read, c].
        if (onDisk[place->second].second == preset.stamp)
            take(std::move(preset), place->second);
        else
            take(Preset::readHeadFromFile(preset.file, writeBackJournal), place->second);
    }

    // Only files that no held preset claimed are left here: new files and unlisted ones.
    for (size_t i = 0; i < onDisk.size(); ++i)
    {
        if (seen[i])
            continue;
        const auto& [path, stamp] = onDisk[i];
        const juce::File file(juce::String::fromUTF8(path.c_str()));
        // An unlisted file with the same stamp passes on as an empty placeholder, which take puts
        // straight back into the unlisted map; a changed one is read again and may become listed.
        if (const auto known = unlisted.find(file.getFullPathName()); known != unlisted.end() && known->second == stamp)
        {
            Preset unread;
            unread.file = file;
            unread.stamp = stamp;
            take(std::move(unread), i);
        }
        else
        {
            take(Preset::readHeadFromFile(file, writeBackJournal), i);
        }
    }

    // The built-in "Init" stays until a file of its name takes its place.
    for (auto& preset : notOnDisk)
        if (std::none_of(current.begin(), current.end(),
                         [&preset](const Preset& p) { return p.metadata.name == preset.metadata.name; }))
            current.add(std::move(preset));

    // The old presets were moved from above, so the array is replaced whole. unlisted keeps only
    // files still on disk that are still not listable, so entries of vanished files drop out.
    presets = std::move(current);
    unlisted = std::move(stillUnlisted);
}

Preset* PresetBank::findPreset(const juce::String& presetName)
{
    for (auto& preset : presets)
        if (preset.metadata.name == presetName)
            return &preset;
    return nullptr;
}

PresetLibrary PresetLibrary::readFromFolder(const juce::File& libraryFolder, const juce::File& writeBackJournal)
{
    PresetLibrary library;
    if (!libraryFolder.isDirectory())
        return library;
    library.folder = libraryFolder;
    // Read from the manifest with a default of false; scanFolder then overwrites it with the kind
    // of folder the library was found in.
    library.isFactory = static_cast<bool>(readManifest(libraryFolder).getProperty("isFactory", false));
    library.refresh(writeBackJournal);
    return library;
}

void PresetLibrary::refresh(const juce::File& writeBackJournal)
{
    readManifestIfChanged(*this, untitledLibrary);

    juce::Array<PresetBank> current;
    // Each old bank can be claimed at most once, so two folders never take the same bank, and the
    // last pass sees only unclaimed ones.
    std::vector<bool> taken(static_cast<size_t>(banks.size()), false);
    for (const auto& bankFolder : folder.findChildFiles(juce::File::findDirectories, false, "*" + bankExtension))
    {
        PresetBank bank;
        for (int i = 0; i < banks.size(); ++i)
            if (!taken[static_cast<size_t>(i)] && banks.getReference(i).folder == bankFolder)
            {
                // Moving the old bank carries over its presets, stamps and unlisted map, so its
                // refresh reads only what changed.
                bank = std::move(banks.getReference(i));
                taken[static_cast<size_t>(i)] = true;
                break;
            }
        bank.folder = bankFolder;
        bank.refresh(writeBackJournal);
        if (!bank.presets.isEmpty() || bank.name.isNotEmpty())
            current.add(std::move(bank));
    }
    // The built-in "Default" stays until a folder of its name takes its place.
    for (int i = 0; i < banks.size(); ++i)
    {
        auto& bank = banks.getReference(i);
        // An unclaimed bank survives only when it has no folder, that is, in memory only; a bank
        // whose folder vanished is dropped.
        if (!taken[static_cast<size_t>(i)] && bank.folder == juce::File() &&
            std::none_of(current.begin(), current.end(), [&bank](const PresetBank& b) { return b.name == bank.name; }))
            current.add(std::move(bank));
    }
    banks = std::move(current);
}

juce::StringArray PresetLibrary::getBankNames() const
{
    juce::StringArray names;
    for (const auto& bank : banks)
        names.add(bank.name);
    return names;
}

PresetBank* PresetLibrary::findBank(const juce::String& bankName)
{
    for (auto& bank : banks)
        if (bank.name == bankName)
            return &bank;
    return nullptr;
}

PresetBank* PresetLibrary::addBank(const PresetBank& bank)
{
    banks.add(bank);
    // Points into banks; any later add or removal may move the elements and leave it dangling.
    return &banks.getReference(banks.size() - 1);
}

std::shared_ptr<PresetStore> PresetStore::shared(const juce::File& factoryFolder, const juce::File& userFolder)
{
    static std::mutex registryLock;
    // Weak pointers, so the registry never keeps a store alive.
    static std::map<std::pair<juce::String, juce::String>, std::weak_ptr<PresetStore>> registry;

    const std::lock_guard<std::mutex> lock(registryLock);
    // Expired entries are pruned on every call, so the map holds only folder pairs of live stores,
    // plus the one being looked up.
    for (auto entry = registry.begin(); entry != registry.end();)
        entry = entry->second.expired() ? registry.erase(entry) : std::next(entry);
    // Keyed by both full paths: the same user folder with a different factory folder gets its own
    // store.
    auto& entry = registry[{factoryFolder.getFullPathName(), userFolder.getFullPathName()}];
    // A store that lives is in use on the message thread: this thread, maybe another, leaves it be.
    if (auto store = entry.lock())
        return store;
    // Read under the lock, so an instance built at the same time on another thread waits for this
    // store rather than reading a second one; no other thread holds it yet.
    auto store = std::make_shared<PresetStore>();
    // The registry lock is held across this first read. initialise settles with Wait::none, so it
    // does not wait on another instance's root lock while holding this one.
    store->initialise(factoryFolder, userFolder);
    entry = store;
    return store;
}

void PresetStore::initialise(const juce::File& factoryFolder, const juce::File& userFolder)
{
    read(factoryFolder, userFolder, PresetRootLock::Wait::none);
}

void PresetStore::read(const juce::File& factoryFolder, const juce::File& userFolder, PresetRootLock::Wait settleWait)
{
    // Clearing first leaves any library, bank or preset pointer taken earlier dangling.
    libraries.clear();
    factoryDir = factoryFolder;
    userDir = userFolder;
    // Settling comes before scanning, so files that recovery put back are seen by this read.
    settleAbandonedChanges(settleWait);
    scanFactoryFolder(factoryDir);
    scanUserFolder(userDir);
    // Runs after both scans, so a library named Factory found on disk is used rather than
    // duplicated.
    ensureDefaults();
}

void PresetStore::settleAbandonedChanges(PresetRootLock::Wait wait)
{
    const auto notices = FileTransaction::recover(journalFolder(), wait);
    if (notices.isEmpty())
        return;
    const std::lock_guard<std::mutex> guard(untoldLock);
    // Appended rather than replaced, so notices from an earlier settling that were not yet taken
    // are kept.
    untold[journalFolder().getFullPathName()].addArray(notices);
}

juce::Array<MisplacedFile> PresetStore::takeRecoveryNotices()
{
    const std::lock_guard<std::mutex> guard(untoldLock);
    const auto found = untold.find(journalFolder().getFullPathName());
    if (found == untold.end())
        return {};
    // A later settling may have put a file back since: what it names is gone, and so is the notice.
    juce::Array<MisplacedFile> notices;
    // Example: of two notices, one names a file a later settling moved back; only the other is
    // returned, and the entry is erased either way.
    for (const auto& notice : found->second)
        if (notice.lyingAt.exists())
            notices.add(notice);
    untold.erase(found);
    return notices;
}

void PresetStore::rescan()
{
    const auto factory = factoryPresetFolder();
    const auto user = userPresetFolder();
    // When either folder cannot be determined, the folders already held are read again, with a
    // bounded wait rather than none.
    if (factory == juce::File() || user == juce::File())
        reload();
    else
        initialise(factory, user);
}

void PresetStore::reload()
{
    read(factoryDir, userDir, PresetRootLock::Wait::bounded);
}

void PresetStore::refresh()
{
    const auto journal = journalFolder();
    // Marks libraries already moved into current, so none is taken twice and the last pass sees
    // only leftovers.
    std::vector<bool> kept(static_cast<size_t>(libraries.size()), false);
    juce::Array<PresetLibrary> current;

    for (int i = 0; i < libraries.size(); ++i)
        if (const auto& library = libraries.getReference(i); library.isFactory && library.folder != juce::File())
        {
            current.add(std::move(libraries.getReference(i)));
            kept[static_cast<size_t>(i)] = true;
        }

    if (userDir.isDirectory())
        for (const auto& folder : userDir.findChildFiles(juce::File::findDirectories, false, "*" + libraryExtension))
        {
            PresetLibrary library;
            for (int i = 0; i < libraries.size(); ++i)
                if (const auto& known = libraries.getReference(i);
                    !kept[static_cast<size_t>(i)] && !known.isFactory && known.folder == folder)
                {
                    library = std::move(libraries.getReference(i));
                    kept[static_cast<size_t>(i)] = true;
                    break;
                }
            library.folder = folder;
            library.refresh(journal);
            library.isFactory = false;
            // A library whose name is still empty after reading its manifest is left out, as
            // scanFolder does.
            if (library.name.isNotEmpty())
                current.add(std::move(library));
        }

    // The built-in "Factory" stays, after the others, until a folder of its name takes its place.
    for (int i = 0; i < libraries.size(); ++i)
    {
        auto& library = libraries.getReference(i);
        if (!kept[static_cast<size_t>(i)] && library.folder == juce::File() &&
            std::none_of(current.begin(), current.end(),
                         [&library](const PresetLibrary& l) { return l.name == library.name; }))
            current.add(std::move(library));
    }

    // libraries was moved from above, so it is replaced whole; ensureDefaults then restores
    // Factory, Default and Init where they are missing.
    libraries = std::move(current);
    ensureDefaults();
}

juce::File PresetStore::rootFolder() const
{
    // An empty user folder gives an empty root rather than the parent of an empty path.
    return userDir == juce::File() ? juce::File() : userDir.getParentDirectory();
}

juce::File PresetStore::journalFolder() const
{
    return changeJournalFolder(rootFolder());
}

PresetLibrary* PresetStore::findLibrary(const juce::String& name)
{
    for (auto& library : libraries)
        if (library.name == name)
            return &library;
    return nullptr;
}

PresetLibrary* PresetStore::findUserLibrary(const juce::String& name)
{
    for (auto& library : libraries)
        if (!library.isFactory && library.name == name)
            return &library;
    return nullptr;
}

void PresetStore::ensureDefaults()
{
    // Looked up by name alone, so the first library called Factory, of either kind, is used.
    auto* factory = findLibrary("Factory");
    if (factory == nullptr)
    {
        PresetLibrary library;
        library.name = "Factory";
        library.isFactory = true;
        libraries.add(std::move(library));
        // Taken after the add, so the add cannot invalidate it; it is used only until libraries
        // next changes.
        factory = &libraries.getReference(libraries.size() - 1);
    }

    auto* bank = factory->findBank("Default");
    if (bank == nullptr)
    {
        PresetBank fresh;
        fresh.name = "Default";
        bank = factory->addBank(fresh);
    }

    // Init is added only when the Default bank has no preset of that name, so a file named Init
    // takes its place.
    if (bank->findPreset("Init") == nullptr)
        bank->presets.add(makeInitPreset());
}

bool PresetStore::scanFactoryFolder(const juce::File& folder)
{
    if (!folder.isDirectory())
        return false;
    scanFolder(folder, true);
    return true;
}

bool PresetStore::scanUserFolder(const juce::File& folder)
{
    if (folder == juce::File())
        return false;
    // A missing user folder is created before scanning; a missing factory folder is simply
    // skipped.
    if (!folder.exists())
        folder.createDirectory();
    scanFolder(folder, false);
    return true;
}

void PresetStore::scanFolder(const juce::File& folder, bool isFactory)
{
    for (const auto& libraryFolder : folder.findChildFiles(juce::File::findDirectories, false, "*" + libraryExtension))
    {
        // Factory libraries are read with an empty write-back journal, user ones with
        // journalFolder().
        auto library = PresetLibrary::readFromFolder(libraryFolder, isFactory ? juce::File() : journalFolder());
        // readFromFolder returns an unnamed library for a path that is not a directory, and such
        // libraries are skipped here.
        if (library.name.isEmpty())
            continue;
        // The kind of folder scanned overrides whatever isFactory the manifest set.
        library.isFactory = isFactory;
        libraries.add(std::move(library));
    }
}

#include "presets/PresetStore.h"

#include "presets/PresetFolders.h"
#include "presets/PresetManifest.h"
#include "presets/SafeFileName.h"
#include "presets/Trash.h"

namespace
{
using presetmanifest::bankExtension;
using presetmanifest::libraryExtension;
using presetmanifest::presetExtension;
using presetmanifest::readManifest;
using presetmanifest::writeManifest;
using presetmanifest::untitledBank;
using presetmanifest::untitledLibrary;

bool containsFileName(const juce::StringArray& names, const juce::String& name)
{
    for (const auto& n : names)
        if (sameFileName(n, name))
            return true;
    return false;
}

// The folder a library or bank is saved to: the one it came from while that still carries its
// name, otherwise the first free name from its display name. Folders on disk that belong to
// something else are never taken over.
juce::File chooseFolder(const juce::File& parent, const juce::String& name, const juce::File& remembered,
                        const juce::String& extension, const juce::String& defaultName, juce::StringArray& used)
{
    if (isDirectChildOf(remembered, parent) && remembered.isDirectory() &&
        !containsFileName(used, remembered.getFileName()) &&
        presetmanifest::nameOf(remembered, readManifest(remembered), defaultName) == name)
    {
        used.add(remembered.getFileName());
        return remembered;
    }

    const auto stem = safeFileStem(name);
    for (int n = 1; n < 10000; ++n)
    {
        const auto fileName = numberedFileName(stem, n, extension);
        const auto folder = parent.getChildFile(fileName);
        if (containsFileName(used, fileName) || folder.exists() || !isDirectChildOf(folder, parent))
            continue;
        used.add(fileName);
        return folder;
    }
    return {};
}

// The file a preset is saved to: the first name from its display name that is free or already
// holds this very preset (same id), so a file of another preset is never overwritten.
juce::File choosePresetFile(const juce::File& bankFolder, const Preset& preset, juce::StringArray& used)
{
    const auto stem = safeFileStem(preset.metadata.name);
    for (int n = 1; n < 10000; ++n)
    {
        const auto fileName = numberedFileName(stem, n, presetExtension);
        const auto file = bankFolder.getChildFile(fileName);
        if (containsFileName(used, fileName) || !isDirectChildOf(file, bankFolder))
            continue;
        if (file.exists() && !(file.existsAsFile() && Preset::readUuidFromFile(file) == preset.uuid))
            continue;
        used.add(fileName);
        return file;
    }
    return {};
}

bool saveBankPresets(const PresetBank& bank, const juce::File& bankFolder)
{
    bool ok = true;
    juce::StringArray written;
    for (const auto& preset : bank.presets)
    {
        const auto file = choosePresetFile(bankFolder, preset, written);
        if (file == juce::File() || !preset.writeToFile(file))
            ok = false;
    }

    // Stale files are removed only once every preset of the bank is safely on disk.
    if (!ok)
        return false;

    for (const auto& file : bankFolder.findChildFiles(juce::File::findFiles, false, "*" + presetExtension))
        if (!containsFileName(written, file.getFileName()))
            if (!isDirectChildOf(file, bankFolder) || !moveToTrash(file))
                ok = false;

    return ok;
}

bool saveBank(PresetBank& bank, const juce::File& libraryFolder, juce::StringArray& usedFolders)
{
    const auto folder = chooseFolder(libraryFolder, bank.name, bank.folder, bankExtension, untitledBank, usedFolders);
    if (folder == juce::File() || !folder.createDirectory())
        return false;
    bank.folder = folder;

    if (!writeManifest(folder, presetmanifest::forBank(bank.name, bank.description)))
        return false;

    return saveBankPresets(bank, folder);
}

// The banks that could not be written are added to failedBanks.
bool saveLibrary(PresetLibrary& library, const juce::File& userFolder, juce::StringArray& usedFolders,
                 juce::Array<const PresetBank*>& failedBanks)
{
    const auto folder = userFolder == juce::File() ? juce::File()
                                                   : chooseFolder(userFolder, library.name, library.folder,
                                                                  libraryExtension, untitledLibrary, usedFolders);
    const bool placed = folder != juce::File() && folder.createDirectory();
    if (placed)
        library.folder = folder;

    if (!placed || !writeManifest(folder, presetmanifest::forLibrary(library.name, library.description)))
    {
        for (const auto& bank : library.banks)
            failedBanks.add(&bank);
        return false;
    }

    bool ok = true;
    juce::StringArray usedBankFolders;
    for (auto& bank : library.banks)
    {
        if (!saveBank(bank, folder, usedBankFolders))
        {
            failedBanks.add(&bank);
            ok = false;
        }
    }
    return ok;
}

Preset makeInitPreset()
{
    Preset init;
    init.metadata.name = "Init";
    init.metadata.author = "Brightmoor Audio";
    init.metadata.description = "Empty preset";
    init.metadata.category = "None";
    init.metadata.dateCreated = juce::Time::getCurrentTime();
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

PresetBank PresetBank::readFromFolder(const juce::File& bankFolder, bool writeBackMigrations)
{
    PresetBank bank;
    if (!bankFolder.isDirectory())
        return bank;

    bank.folder = bankFolder;
    const auto manifest = readManifest(bankFolder);
    bank.name = presetmanifest::nameOf(bankFolder, manifest, untitledBank);
    bank.description = presetmanifest::descriptionOf(manifest);

    for (const auto& file : bankFolder.findChildFiles(juce::File::findFiles, false, "*" + presetExtension))
    {
        auto preset = Preset::readFromFile(file, writeBackMigrations);
        if (preset.metadata.name.isNotEmpty() && !preset.uuid.isNull())
            bank.presets.add(std::move(preset));
    }
    return bank;
}

Preset* PresetBank::findPreset(const juce::String& presetName)
{
    for (auto& preset : presets)
        if (preset.metadata.name == presetName)
            return &preset;
    return nullptr;
}

PresetLibrary PresetLibrary::readFromFolder(const juce::File& libraryFolder, bool writeBackMigrations)
{
    PresetLibrary library;
    if (!libraryFolder.isDirectory())
        return library;

    library.folder = libraryFolder;
    const auto manifest = readManifest(libraryFolder);
    library.name = presetmanifest::nameOf(libraryFolder, manifest, untitledLibrary);
    library.description = presetmanifest::descriptionOf(manifest);
    library.isFactory = static_cast<bool>(manifest.getProperty("isFactory", false));

    for (const auto& folder : libraryFolder.findChildFiles(juce::File::findDirectories, false, "*" + bankExtension))
    {
        auto bank = PresetBank::readFromFolder(folder, writeBackMigrations);
        if (!bank.presets.isEmpty() || bank.name.isNotEmpty())
            library.banks.add(std::move(bank));
    }
    return library;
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
    return &banks.getReference(banks.size() - 1);
}

void PresetStore::initialise(const juce::File& factoryFolder, const juce::File& userFolder)
{
    libraries.clear();
    factoryDir = factoryFolder;
    userDir = userFolder;
    scanFactoryFolder(factoryDir);
    scanUserFolder(userDir);
    ensureDefaults();
}

void PresetStore::rescan()
{
    const auto factory = factoryPresetFolder();
    const auto user = userPresetFolder();
    if (factory == juce::File() || user == juce::File())
        initialise(factoryDir, userDir);
    else
        initialise(factory, user);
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
    auto* factory = findLibrary("Factory");
    if (factory == nullptr)
    {
        PresetLibrary library;
        library.name = "Factory";
        library.isFactory = true;
        libraries.add(std::move(library));
        factory = &libraries.getReference(libraries.size() - 1);
    }

    auto* bank = factory->findBank("Default");
    if (bank == nullptr)
    {
        PresetBank fresh;
        fresh.name = "Default";
        bank = factory->addBank(fresh);
    }

    if (bank->findPreset("Init") == nullptr)
        bank->presets.add(makeInitPreset());
}

bool PresetStore::saveUserLibraries()
{
    juce::Array<const PresetBank*> failedBanks;
    return writeUserLibraries(failedBanks);
}

bool PresetStore::saveChange(const juce::Array<PresetLibrary>& before)
{
    juce::Array<const PresetBank*> failedBanks;
    if (writeUserLibraries(failedBanks))
        return true;

    // A change only adds libraries and banks after the others, so they keep their places.
    for (int i = 0; i < libraries.size(); ++i)
    {
        auto& library = libraries.getReference(i);
        const auto* old = i < before.size() ? &before.getReference(i) : nullptr;
        for (int j = 0; j < library.banks.size(); ++j)
        {
            auto& bank = library.banks.getReference(j);
            if (!failedBanks.contains(&bank))
                continue;
            const bool wasThere = old != nullptr && old->name == library.name && j < old->banks.size() &&
                                  old->banks.getReference(j).name == bank.name;
            bank.presets = wasThere ? old->banks.getReference(j).presets : juce::Array<Preset>();
        }
    }
    return false;
}

bool PresetStore::writeUserLibraries(juce::Array<const PresetBank*>& failedBanks)
{
    bool ok = true;
    juce::StringArray usedFolders;
    for (auto& library : libraries)
        if (!library.isFactory && !saveLibrary(library, userDir, usedFolders, failedBanks))
            ok = false;
    return ok;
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
    if (!folder.exists())
        folder.createDirectory();
    scanFolder(folder, false);
    return true;
}

void PresetStore::scanFolder(const juce::File& folder, bool isFactory)
{
    for (const auto& libraryFolder : folder.findChildFiles(juce::File::findDirectories, false, "*" + libraryExtension))
    {
        auto library = PresetLibrary::readFromFolder(libraryFolder, !isFactory);
        if (library.name.isEmpty())
            continue;
        library.isFactory = isFactory;
        libraries.add(std::move(library));
    }
}

#include "presets/PresetStore.h"

#include "presets/FileTransaction.h"
#include "presets/PresetFolders.h"
#include "presets/PresetManifest.h"
#include "presets/SafeFileName.h"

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

// Writes the bank's presets into its folder, then sends to the trash the files the bank read or
// wrote there and holds no more.
bool saveBankPresets(PresetBank& bank, const juce::File& bankFolder, FileTransaction& change)
{
    juce::StringArray written;
    std::map<juce::String, juce::Uuid> writtenFiles;
    for (const auto& preset : bank.presets)
    {
        const auto file = choosePresetFile(bankFolder, preset, written);
        if (file == juce::File() || !preset.writeToFile(file, change))
            return false;
        writtenFiles[file.getFileName()] = preset.uuid;
    }

    for (const auto& file : bankFolder.findChildFiles(juce::File::findFiles, false, "*" + presetExtension))
    {
        const auto own = bank.ownFiles.find(file.getFileName());
        if (containsFileName(written, file.getFileName()) || own == bank.ownFiles.end() ||
            Preset::readUuidFromFile(file) != own->second)
            continue;
        if (!isDirectChildOf(file, bankFolder) || !change.moveToTrash(file))
            return false;
    }

    bank.ownFiles = std::move(writtenFiles);
    return true;
}

bool saveBank(PresetBank& bank, const juce::File& libraryFolder, juce::StringArray& usedFolders,
              FileTransaction& change)
{
    const auto folder = chooseFolder(libraryFolder, bank.name, bank.folder, bankExtension, untitledBank, usedFolders);
    if (folder == juce::File() || !change.createDirectory(folder))
        return false;
    // The files the bank knows lie in the folder it came from.
    if (folder != bank.folder)
        bank.ownFiles.clear();
    bank.folder = folder;

    return writeManifest(folder, presetmanifest::forBank(bank.name, bank.description), change) &&
           saveBankPresets(bank, folder, change);
}

bool saveLibrary(PresetLibrary& library, const juce::File& userFolder, juce::StringArray& usedFolders,
                 FileTransaction& change)
{
    if (userFolder == juce::File())
        return false;
    const auto folder =
        chooseFolder(userFolder, library.name, library.folder, libraryExtension, untitledLibrary, usedFolders);
    if (folder == juce::File() || !change.createDirectory(folder))
        return false;
    library.folder = folder;

    if (!writeManifest(folder, presetmanifest::forLibrary(library.name, library.description), change))
        return false;

    juce::StringArray usedBankFolders;
    for (auto& bank : library.banks)
        if (!saveBank(bank, folder, usedBankFolders, change))
            return false;
    return true;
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
        const bool listed = preset.metadata.name.isNotEmpty() && !preset.uuid.isNull();
        bank.ownFiles[file.getFileName()] = listed ? preset.uuid : Preset::readUuidFromFile(file);
        if (listed)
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
    const auto before = libraries;
    return saveChange(before);
}

bool PresetStore::saveChange(const juce::Array<PresetLibrary>& before)
{
    if (FileTransaction::run([this](FileTransaction& change) { return writeUserLibraries(change); }))
        return true;
    libraries = before;
    return false;
}

bool PresetStore::writeUserLibraries(FileTransaction& change)
{
    juce::StringArray usedFolders;
    for (auto& library : libraries)
        if (!library.isFactory && !saveLibrary(library, userDir, usedFolders, change))
            return false;
    return true;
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

/*
 * Stores module presets as XML files in one folder per module type under the presets folder's
 * "module presets". readEntry turns a file into a ModulePreset holding either a module state tree
 * or an older parameter list, and toValueTree writes it back. ModulePresetList loads one type's
 * folder, rewrites older files in the current form and sorts the entries by name. savePreset and
 * deletePreset reload before and after they touch a file, so the list matches the disk. applyTo
 * merges a preset into a module's state.
 */
#include "presets/ModulePreset.h"

#include "engine/BoundedReader.h"
#include "engine/CheckedFileWriter.h"
#include "engine/SynthComponent.h"

#include "presets/FileStamp.h"
#include "presets/MigrationWriteBack.h"
#include "presets/PresetFolders.h"
#include "presets/SafeFileName.h"

#include <algorithm>

namespace
{
const juce::Identifier presetType{"MODULE_PRESET"};
const juce::Identifier dataType{"MODULE_PRESET_DATA"};
const juce::Identifier parametersType{"PARAMETERS"};
const juce::Identifier parameterType{"MODULE_PARAMETER"};
const juce::Identifier nameKey{"name"};
const juce::Identifier moduleTypeKey{"moduleType"};
const juce::Identifier parameterIdKey{"parameterId"};
const juce::Identifier valueKey{"value"};
const juce::String extension{".mpreset"};

// A module state tree from an older parameter list. The colour is opaque black; name and MIDI
// routes are left out so that applying the preset keeps the module's own.
juce::ValueTree stateFromParameters(const ModulePresetData& data)
{
    juce::ValueTree state("juce::Component");
    state.setProperty("type", data.moduleType, nullptr);
    state.setProperty("colour", "000000", nullptr);
    state.setProperty("bypassed", 0, nullptr);
    state.setProperty("polyphonyMode", 0, nullptr);
    state.setProperty("midiChannels", 65535, nullptr);
    // Parameters are set after the fixed defaults, so a parameter whose id matches a default key
    // overrides it.
    for (const auto& p : data.parameters)
        state.setProperty(p.parameterId, p.value, nullptr);
    return state;
}

// On each failure the entry keeps only its file and an empty name, and load then drops it.
ModulePreset readEntry(const juce::File& file)
{
    ModulePreset entry;
    entry.file = file;

    const auto xml = readBoundedXml(file);
    if (xml == nullptr)
        return entry;
    const auto root = juce::ValueTree::fromXml(*xml);
    if (!root.hasType(presetType))
        return entry;

    entry.name = root.getProperty(nameKey).toString();
    entry.moduleType = root.getProperty(moduleTypeKey).toString();

    const auto data = root.getChildWithName(dataType);
    if (!data.isValid())
        return entry;

    entry.data.moduleType = data.getProperty(moduleTypeKey).toString();
    const auto parameters = data.getChildWithName(parametersType);
    if (parameters.isValid())
    {
        // Parameters with an empty id are skipped, so a list of only such entries counts as empty.
        for (const auto& p : parameters)
        {
            const auto id = p.getProperty(parameterIdKey).toString();
            if (id.isNotEmpty())
                entry.data.parameters.add({id, p.getProperty(valueKey)});
        }
        // An older file that does have parameters gets both a built state and its list; load takes
        // that pair as the sign to rewrite the file.
        if (!entry.data.parameters.isEmpty())
            entry.data.state = stateFromParameters(entry.data);
    }
    else if (data.getNumChildren() > 0)
    {
        // The current form keeps the module state as the data node's first child, copied here
        // without its id.
        entry.data.state = copyStateWithoutId(data.getChild(0));
    }
    return entry;
}

juce::File newPresetFile(const juce::File& folder, const juce::String& presetName)
{
    // The stem is the sanitised name without ".mpreset", so the numbered candidates get the
    // extension only once.
    const auto stem = modulePresetFileName(presetName).dropLastCharacters(extension.length());
    // Tries up to 9999 numbered names and takes the first that is free and lies directly in the
    // folder; otherwise it returns a default File.
    for (int n = 1; n < 10000; ++n)
    {
        const auto file = folder.getChildFile(numberedFileName(stem, n, extension));
        if (!file.exists() && isDirectChildOf(file, folder))
            return file;
    }
    return {};
}
} // namespace

juce::ValueTree ModuleParameter::toValueTree() const
{
    juce::ValueTree tree(parameterType);
    tree.setProperty(parameterIdKey, parameterId, nullptr);
    tree.setProperty(valueKey, value, nullptr);
    return tree;
}

juce::ValueTree ModulePresetData::toValueTree() const
{
    juce::ValueTree tree(dataType);
    tree.setProperty(moduleTypeKey, moduleType, nullptr);
    // A preset with a state never writes its parameter list, so saving a migrated entry leaves a
    // file in the current form only.
    if (state.isValid())
    {
        tree.appendChild(copyStateWithoutId(state), nullptr);
    }
    else
    {
        juce::ValueTree list(parametersType);
        for (const auto& p : parameters)
            if (p.parameterId.isNotEmpty())
                list.appendChild(p.toValueTree(), nullptr);
        tree.appendChild(list, nullptr);
    }
    return tree;
}

juce::ValueTree ModulePreset::toValueTree() const
{
    juce::ValueTree tree(presetType);
    tree.setProperty(nameKey, name, nullptr);
    tree.setProperty(moduleTypeKey, moduleType, nullptr);
    tree.appendChild(data.toValueTree(), nullptr);
    return tree;
}

bool ModulePreset::saveToFile(const juce::File& target) const
{
    // A tree that yields no XML is reported as a failed save, and nothing is written.
    const auto xml = toValueTree().createXml();
    return xml != nullptr && writeXmlChecked(target, *xml);
}

ModulePreset ModulePreset::fromModuleState(const juce::String& presetName, const juce::String& type,
                                           const juce::ValueTree& moduleState)
{
    ModulePreset preset;
    preset.name = presetName;
    preset.moduleType = type;
    // The data's type comes from the state's own "type" property, while the preset's moduleType is
    // the type the caller passes.
    preset.data.moduleType = moduleState.getProperty("type").toString();
    preset.data.state = copyStateWithoutId(moduleState);
    return preset;
}

ModulePreset ModulePreset::fromModule(const juce::String& presetName, SynthComponent& module)
{
    const auto state = module.toValueTree();
    return fromModuleState(presetName, state.getProperty("type").toString(), state);
}

void ModulePreset::applyTo(SynthComponent& module) const
{
    module.fromValueTree(applyTo(module.toValueTree()));
    // The preset name is set after the tree is applied, so the module ends up with this preset's
    // name.
    module.modulePresetName = name.toStdString();
}

juce::ValueTree ModulePreset::applyTo(const juce::ValueTree& moduleState) const
{
    // An invalid module state is replaced by an empty "juce::Component" tree before the merge.
    auto result = moduleState.isValid() ? moduleState.createCopy() : juce::ValueTree("juce::Component");

    // A preset that has only parameters overlays their values on the module's current state and
    // keeps every other property.
    if (!data.state.isValid())
    {
        for (const auto& p : data.parameters)
            if (p.parameterId.isNotEmpty())
                result.setProperty(p.parameterId, p.value, nullptr);
        return result;
    }

    // The module takes the preset's state: its own keys the preset lacks are left out, so they
    // load as their defaults. Only the shared keys that a module keeps when they are absent (its
    // id; for converted older presets also its name and MIDI routes) are carried over.
    auto state = copyStateWithoutId(data.state);
    static const juce::Identifier keptWhenAbsent[] = {
        "id", "name", "abbreviatedName", "colour", "bypassed", "polyphonyMode", "midiChannels", "modulePresetName"};
    // For example, a converted older preset has no "name", so the module's own name is copied in
    // and survives the merge.
    for (const auto& key : keptWhenAbsent)
        if (!state.hasProperty(key) && result.hasProperty(key))
            state.setProperty(key, result.getProperty(key), nullptr);
    const auto routes = result.getChildWithName("midiConnections");
    // The module's MIDI routes are carried over only when the preset holds no routes of its own.
    if (!state.getChildWithName("midiConnections").isValid() && routes.isValid())
        state.appendChild(routes.createCopy(), nullptr);
    return state;
}

void ModulePresetList::load()
{
    // The list is cleared first, so an empty type or a missing folder leaves it empty.
    presets.clear();
    if (moduleType.isEmpty())
        return;

    const auto folder = modulePresetFolder(moduleType);
    if (!folder.isDirectory())
        return;

    // Only files directly in the folder with the .mpreset extension are read; subfolders are not
    // searched.
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*" + extension))
    {
        if (!file.existsAsFile())
            continue;

        // The stamp is taken before the read. If another instance writes in between, the stamps
        // differ and the write-back is skipped, so the newer file is never overwritten.
        const auto readStamp = FileStamp::of(file);
        auto entry = readEntry(file);

        // Older parameter-list files are rewritten once in the current form, as writeBackMigrated
        // allows: a save of another instance is never written over.
        if (entry.name.isNotEmpty() && entry.moduleType.isNotEmpty() && entry.data.state.isValid() &&
            !entry.data.parameters.isEmpty() &&
            writeBackMigrated(presetsFolder(), file, readStamp, [&] { return entry.saveToFile(file); }))
            entry.data.parameters.clear();

        // Type matching ignores case, so a preset saved under "osc" still lists for "Osc".
        if (entry.name.isNotEmpty() && entry.moduleType.equalsIgnoreCase(moduleType))
            presets.add(std::move(entry));
    }

    // The sort is stable, so presets whose names differ only in case keep the order the folder
    // listed them.
    std::stable_sort(presets.begin(), presets.end(),
                     [](const ModulePreset& a, const ModulePreset& b) { return a.name.compareIgnoreCase(b.name) < 0; });
}

juce::StringArray ModulePresetList::getPresetNames(const juce::String& type) const
{
    juce::StringArray names;
    for (const auto& preset : presets)
        if (type.isEmpty() || preset.moduleType.equalsIgnoreCase(type))
            names.add(preset.name);
    return names;
}

void ModulePresetList::clear()
{
    presets.clear();
}

const ModulePreset* ModulePresetList::findPreset(const juce::String& presetName) const
{
    // The name must match exactly, including case, and the first match wins.
    for (const auto& preset : presets)
        if (preset.name == presetName)
            return &preset;
    return nullptr;
}

bool ModulePresetList::savePreset(const ModulePreset& preset)
{
    if (preset.name.isEmpty() || preset.moduleType.isEmpty())
        return false;

    moduleType = preset.moduleType;
    // Switching to the preset's type and reloading lets a preset of the same name be overwritten
    // in its own file instead of getting a new numbered one.
    load();

    const auto folder = modulePresetFolder(moduleType);
    const auto* existing = findPreset(preset.name);
    const auto target = existing != nullptr ? existing->file : newPresetFile(folder, preset.name);

    // The path is checked again before writing. The second load refreshes the list even when the
    // save failed.
    const bool saved = isDirectChildOf(target, folder) && preset.saveToFile(target);
    load();
    return saved;
}

bool ModulePresetList::deletePreset(const juce::String& presetName)
{
    load();
    const auto* existing = findPreset(presetName);
    // Only a file lying directly in this type's folder is deleted, and `existing` is used before
    // the reload below clears the list.
    const bool deleted = existing != nullptr && existing->file.existsAsFile() &&
                         isDirectChildOf(existing->file, modulePresetFolder(moduleType)) && existing->file.deleteFile();
    load();
    return deleted;
}

juce::File modulePresetFolder(const juce::String& moduleType)
{
    const auto presets = presetsFolder();
    if (presets == juce::File())
        return {};
    const auto root = presets.getChildFile("module presets");
    const auto folder = root.getChildFile(safeFileStem(moduleType));
    // Every call creates the root and the type folder when they are missing and ignores whether
    // that worked; callers check isDirectory.
    root.createDirectory();
    folder.createDirectory();
    return folder;
}

juce::String modulePresetFileName(const juce::String& presetName)
{
    // Spaces become underscores before sanitising, so "Warm Pad" is passed on as "Warm_Pad" and
    // then gets ".mpreset".
    return safeFileStem(presetName.replaceCharacter(' ', '_')) + extension;
}

juce::ValueTree copyStateWithoutId(const juce::ValueTree& state)
{
    if (!state.isValid())
        return {};
    // The copy keeps the caller's tree and its id intact.
    auto copy = state.createCopy();
    copy.removeProperty("id", nullptr);
    return copy;
}

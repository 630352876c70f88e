#include "ui/panels/ModulePresetActions.h"

#include "engine/SynthComponent.h"
#include "presets/PresetFolders.h"
#include "presets/PresetRootLock.h"
#include "presets/SafeFileName.h"

#include <optional>

namespace modulePresetActions
{
namespace
{
bool isReserved(const juce::String& name)
{
    return name.trim().isEmpty() || name.trim().equalsIgnoreCase(noPreset);
}

// The entry of another name whose file the name's own file name would take.
const ModulePreset* otherOwnerOfFileName(const ModulePresetList& list, const juce::String& name)
{
    const auto fileName = modulePresetFileName(name);
    for (const auto& preset : list.presets)
        if (preset.name != name && sameFileName(preset.file.getFileName(), fileName))
            return &preset;
    return nullptr;
}

// What a change that did not get the lock says: busy while another instance holds it, failed
// when it cannot be had at all (a preset folder that cannot be written).
std::optional<Written> lockedOut(const PresetRootLock& lock)
{
    if (lock.isHeld())
        return std::nullopt;
    return lock.isBusy() ? Written::busy : Written::failed;
}

// The preset folder, whose lock guards the module presets too; made with the folder of the
// module's type when missing, so the lock has a place.
juce::File lockedFolderFor(SynthComponent& module)
{
    modulePresetFolder(moduleType(module));
    return presetsFolder();
}
} // namespace

juce::String moduleType(SynthComponent& module)
{
    return module.toValueTree().getProperty("type").toString();
}

juce::StringArray loadNames(ModulePresetList& list, SynthComponent& module)
{
    list.moduleType = moduleType(module);
    list.load();
    return list.getPresetNames(list.moduleType);
}

bool apply(ModulePresetList& list, SynthComponent& module, const juce::String& name)
{
    module.setModulePresetName(name.toStdString());
    if (name.isEmpty() || name == noPreset)
        return false;

    loadNames(list, module);
    const auto* preset = list.findPreset(name);
    if (preset == nullptr)
        return false;
    const PatchEdit patchEdit(module.synth);
    preset->applyTo(module);
    // Besides the values, a preset sets the voice mode, the channels and the tempo switches.
    patchEdit.changed();
    return true;
}

SaveCheck checkSave(ModulePresetList& list, SynthComponent& module, const juce::String& name)
{
    if (isReserved(name))
        return {};
    loadNames(list, module);
    if (list.findPreset(name) == nullptr)
        if (const auto* other = otherOwnerOfFileName(list, name))
            return {SaveCheck::confirmOverwrite, other->name};
    return {SaveCheck::write, {}};
}

Written save(ModulePresetList& list, SynthComponent& module, const juce::String& name, bool replaceOther)
{
    if (isReserved(name))
        return Written::failed;

    const auto preset = ModulePreset::fromModule(name, module);
    if (preset.moduleType.isEmpty())
        return Written::failed;

    const PresetRootLock lock(lockedFolderFor(module));
    if (const auto refused = lockedOut(lock))
        return *refused;

    bool saved = false;
    loadNames(list, module);
    const auto* other = list.findPreset(name) == nullptr ? otherOwnerOfFileName(list, name) : nullptr;
    if (other != nullptr && replaceOther)
    {
        const auto target = other->file;
        saved = isDirectChildOf(target, modulePresetFolder(list.moduleType)) && preset.saveToFile(target);
        list.load();
    }
    else
    {
        saved = list.savePreset(preset);
    }

    if (saved)
        module.setModulePresetName(name.toStdString());
    return saved ? Written::done : Written::failed;
}

Written remove(ModulePresetList& list, SynthComponent& module, const juce::String& name)
{
    const PresetRootLock lock(lockedFolderFor(module));
    if (const auto refused = lockedOut(lock))
        return *refused;

    list.moduleType = moduleType(module);
    list.load();
    if (name.isEmpty() || name == noPreset || list.findPreset(name) == nullptr)
        return Written::done;
    return list.deletePreset(name) ? Written::done : Written::failed;
}
} // namespace modulePresetActions

#pragma once

#include <juce_data_structures/juce_data_structures.h>

class SynthComponent;

// One parameter value of a module preset in the older parameter-list form.
struct ModuleParameter
{
    juce::String parameterId;
    juce::var value;

    juce::ValueTree toValueTree() const;
};

// The stored module state: the module's own state tree without "id" ("juce::Component"), or, in
// the older form, a parameter list.
struct ModulePresetData
{
    juce::String moduleType;
    juce::Array<ModuleParameter> parameters;
    juce::ValueTree state;

    juce::ValueTree toValueTree() const;
};

// One ".mpreset" file ("MODULE_PRESET").
struct ModulePreset
{
    juce::String name;
    juce::String moduleType;
    ModulePresetData data;

    // The file this entry was read from; empty for a preset not yet saved. Overwriting and
    // deleting act on this file, never on a path rebuilt from the name inside it.
    juce::File file;

    juce::ValueTree toValueTree() const;

    // Atomic: the file is replaced only by a completely written one.
    bool saveToFile(const juce::File& target) const;

    // A preset of the given state tree (as SynthComponent::toValueTree gives it): data type from
    // its "type", state without "id".
    static ModulePreset fromModuleState(const juce::String& presetName, const juce::String& type,
                                        const juce::ValueTree& moduleState);

    // A preset of the module's current state, filed under its type (the state's "type").
    static ModulePreset fromModule(const juce::String& presetName, SynthComponent& module);

    // The state the module takes from this preset, for SynthComponent::fromValueTree: the preset's
    // state, so the module's own parameters the preset lacks return to their defaults; of the
    // module's current state only the shared keys the preset does not hold are kept (the id; for
    // converted older presets also the name and MIDI routes). A preset of parameters alone is laid
    // over the module's state.
    juce::ValueTree applyTo(const juce::ValueTree& moduleState) const;

    // Gives the module this preset's state as above and makes this its module-preset name.
    void applyTo(SynthComponent& module) const;
};

// The module presets of one module type, read from that type's folder. Message thread only.
class ModulePresetList
{
  public:
    juce::Array<ModulePreset> presets;
    juce::String moduleType;

    // Rereads the folder of moduleType, sorted by name ignoring case; older-form files are
    // rewritten in the current form.
    void load();

    // Names of the entries of that type (ignoring case; all when empty), in list order.
    juce::StringArray getPresetNames(const juce::String& type) const;

    void clear();

    // The first entry named exactly so, or null.
    const ModulePreset* findPreset(const juce::String& presetName) const;

    // Saves into the folder of the preset's type, then rereads it (moduleType becomes the
    // preset's). An existing entry of the same name is overwritten in its own file; otherwise a
    // new file is made that takes no other file's place ("Warm_Pad (2).mpreset" when
    // "Warm_Pad.mpreset" holds another preset). False when nothing was written.
    bool savePreset(const ModulePreset& preset);

    // Deletes the file of the first entry named exactly so (for good), then rereads the folder.
    // False when no such entry exists or its file could not be deleted.
    bool deletePreset(const juce::String& presetName);
};

// The folder of a module type in "module presets" under the presets folder; both folders are
// created when missing.
juce::File modulePresetFolder(const juce::String& moduleType);

// The preset name with blanks as "_", made safe, with ".mpreset".
juce::String modulePresetFileName(const juce::String& presetName);

// A deep copy without its top-level "id"; an invalid tree stays invalid.
juce::ValueTree copyStateWithoutId(const juce::ValueTree& state);

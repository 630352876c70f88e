#pragma once

#include "presets/ModulePreset.h"

class SynthComponent;

// What a panel does with the module presets of its module, without a window: presets are filed
// and listed under the module's type (the "type" of its state), never under its editable name.
namespace modulePresetActions
{
// The name shown when no module preset is in use; never a preset's own name.
inline const juce::String noPreset{"No Preset"};

juce::String moduleType(SynthComponent& module);

// Rereads the presets of the module's type; their names in list order.
juce::StringArray loadNames(ModulePresetList& list, SynthComponent& module);

// Makes `name` the module's preset name and, when a preset of that name exists, gives the
// module its state. Returns whether a preset was applied.
bool apply(ModulePresetList& list, SynthComponent& module, const juce::String& name);

struct SaveCheck
{
    enum Outcome
    {
        rejected,        // empty, blank or "No Preset"
        write,           // a new file, or the preset of that name in its own file
        confirmOverwrite // the file name belongs to another preset (`otherPreset`)
    };
    Outcome outcome = rejected;
    juce::String otherPreset;
};

// What saving `name` would do (rereads the list).
SaveCheck checkSave(ModulePresetList& list, SynthComponent& module, const juce::String& name);

// How a save or a delete ended. Each takes the preset folder's lock, as every change of the
// preset folders does, so another instance's change never lands between its look at the folder
// and its write; `busy` when another instance held it past the wait, and nothing was done.
enum class Written
{
    done,
    failed,
    busy
};

// Saves the module's state as `name`. When the name's file belongs to another preset it is
// replaced only with `replaceOther`; otherwise a numbered file is made beside it. On success the
// module's preset name becomes `name`. `done` when a file was written.
Written save(ModulePresetList& list, SynthComponent& module, const juce::String& name, bool replaceOther);

// Deletes the file the preset of that name was read from; "No Preset" and unknown names delete
// nothing. The list is reread either way. `failed` only when the preset was there and its file
// could not be deleted.
Written remove(ModulePresetList& list, SynthComponent& module, const juce::String& name);
} // namespace modulePresetActions

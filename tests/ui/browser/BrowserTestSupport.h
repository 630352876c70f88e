#pragma once

#include "TemporaryHome.h"
#include "engine/AudioPluginAudioProcessor.h"
#include "engine/ModuleFactory.h"
#include "support/UiTestSupport.h"
#include "ui/browser/PresetBrowserWindow.h"
#include "ui/browser/PresetDialog.h"

#include <memory>
#include <ostream>

// Readable failure messages for the places the tests compare: "Pad (A/Bank)".
inline void PrintTo(const PresetLocation& location, std::ostream* os)
{
    *os << '"' << location.preset << " (" << location.library << "/" << location.bank << ")\"";
}

// A processor on a temporary home, with the installed word lists, for the preset bar and browser
// tests; and answering the dialogs they open.
namespace browsertest
{
// The word lists without the factory library, so the tests' own libraries are all the store holds.
inline std::unique_ptr<AudioPluginAudioProcessor> makeProcessor(const TemporaryHome& home)
{
    return std::make_unique<AudioPluginAudioProcessor>(home.presets(), juce::File(MORVANE_TEST_WORD_LISTS));
}

// Dismisses the dialog with a result and runs the message loop until its handler has run and it
// is gone.
inline bool answer(PresetDialog* dialog, int result)
{
    if (dialog == nullptr)
        return false;
    juce::Component::SafePointer<PresetDialog> open(dialog);
    dialog->exitModalState(result);
    return uitest::pumpUntil([&open] { return open == nullptr; });
}

// Clicks the first row of the browser window's preset columns that names the preset; false when
// none does.
inline bool clickPresetRow(PresetBrowserWindow::Content& content, const juce::String& name)
{
    juce::Component dummy;
    for (auto& column : content.columnModels)
        for (int row = 0; row < column.entries.size(); ++row)
            if (column.entries[row].preset == name)
            {
                column.listBoxItemClicked(row, uitest::mouseEvent(dummy, {}, {}));
                return true;
            }
    return false;
}

// A preset whose patch holds one module of the type in the slot, at a master volume.
inline Preset presetWithModule(const juce::String& name, const std::string& type, int slot, float volume)
{
    Preset p;
    p.metadata.name = name;
    auto module = createSynthComponent(nullptr, type);
    module->id = slot;
    p.data.components.add(module->toValueTree());
    p.data.globalSettings.setProperty("volume", volume, nullptr);
    return p;
}

// "library|bank|preset" of every preset, sorted, as a fresh read of the folders gives them.
inline juce::StringArray presetsOnDisk(const AudioPluginAudioProcessor& processor)
{
    PresetStore fresh;
    fresh.initialise(processor.factoryPresetDir, processor.userPresetDir);
    juce::StringArray names;
    for (const auto& library : fresh.libraries)
        for (const auto& bank : library.banks)
            for (const auto& preset : bank.presets)
                names.add(library.name + "|" + bank.name + "|" + preset.metadata.name);
    names.sort(false);
    return names;
}
} // namespace browsertest

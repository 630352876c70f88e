#pragma once

#include "engine/HeadlessRenderer.h"
#include "support/UiTestSupport.h"
#include "ui/editor/EmptySlot.h"
#include "ui/editor/MainLayout.h"
#include "ui/panels/MidiControl.h"
#include "ui/panels/PanelTables.h"

#include <gtest/gtest.h>
#include <memory>

// A processor on a private temporary folder with the editor's grid over it: MIDI modules are
// placed in slots and get their panels from the grid's panel table.
struct MidiPanelRig
{
    HeadlessRenderer renderer;
    MainLayout layout{renderer.getProcessor()};

    ComponentRegistry& registry() { return renderer.getProcessor().registry; }

    template <typename Module> std::shared_ptr<Module> add(int slot)
    {
        auto module = std::make_shared<Module>();
        module->id = slot;
        registry().addMidiComponent(module);
        return module;
    }

    // The module's panel, made by the panel table and put into its slot of the MIDI grid.
    template <typename Panel>
    std::shared_ptr<Panel> panelFor(const std::shared_ptr<MidiComponent>& module, int width = 1200, int height = 300)
    {
        auto component = midiPanelTable().at(std::type_index(typeid(*module)))(module, &layout);
        layout.setMidiSlot(module->id, component);
        auto panel = std::dynamic_pointer_cast<Panel>(component);
        panel->setSize(width, height);
        return panel;
    }
};

// Clicks a button as a user would and returns once the click has been handled.
inline void click(juce::Button& button)
{
    button.triggerClick();
    auto handled = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([handled] { *handled = true; });
    uitest::pumpUntil([handled] { return *handled; });
}

// Chooses a combo box item by its text, as a user would.
inline void choose(juce::ComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText(i) == text)
        {
            box.setSelectedId(box.getItemId(i), juce::sendNotificationSync);
            return;
        }
    ADD_FAILURE() << "no item " << text;
}

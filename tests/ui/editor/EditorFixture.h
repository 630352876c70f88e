#pragma once

#include "TemporaryHome.h"
#include "engine/AudioPluginAudioProcessor.h"
#include "engine/ModuleFactory.h"
#include "support/UiTestSupport.h"
#include "ui/editor/EmptySlot.h"
#include "ui/editor/MainLayout.h"
#include "ui/kit/Style.h"
#include "ui/panels/Control.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

// A processor on an empty preset folder under a temporary home (the word lists, but no factory
// library to install), in the plug-in wrapper, with the editor's style as the desktop default;
// the grid is built by each test when it needs one.
class EditorFixture : public ::testing::Test
{
  protected:
    // The editor's style, counting the popup menus it prepares: a menu counts as opened
    // however soon the window system closes it again.
    struct CountingStyle : public Style
    {
        int menusOpened = 0;
        void preparePopupMenuWindow(juce::Component& window) override
        {
            ++menusOpened;
            Style::preparePopupMenuWindow(window);
        }
    };

    TemporaryHome home;
    CountingStyle style;
    uitest::ScopedDefaultLookAndFeel look{style};
    std::unique_ptr<AudioPluginAudioProcessor> processor = makeProcessor();
    std::unique_ptr<MainLayout> layout;

    // With `resources` the installed Resources (MORVANE_TEST_RESOURCES), the processor installs the
    // factory library and starts on its default preset.
    std::unique_ptr<AudioPluginAudioProcessor>
    makeProcessor(juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3,
                  const char* resources = MORVANE_TEST_WORD_LISTS)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(type);
        auto p = std::make_unique<AudioPluginAudioProcessor>(home.presets(), juce::File(resources));
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        return p;
    }

    MainLayout& makeLayout(int width = 1786, int height = 950)
    {
        layout = std::make_unique<MainLayout>(*processor);
        layout->setSize(width, height);
        return *layout;
    }

    // Adds a module of a factory type to the patch in a slot, as a loaded patch would hold it.
    std::shared_ptr<SynthComponent> addModule(const std::string& type, int slot)
    {
        auto module = createSynthComponent(&processor->synth, type);
        module->id = slot;
        processor->registry.addComponent(module);
        return module;
    }

    EmptySlot* emptySlotAt(int slot)
    {
        return dynamic_cast<EmptySlot*>(layout->audioGrid.items.at((size_t)slot - 1).get());
    }
    MidiEmptySlot* midiEmptySlotAt(int slot)
    {
        return dynamic_cast<MidiEmptySlot*>(layout->midiGrid.items.at((size_t)slot - 1).get());
    }
    Control* controlAt(int slot) { return dynamic_cast<Control*>(layout->audioGrid.items.at((size_t)slot - 1).get()); }

    // The action of a menu item found by its text, searched through the sub-menus.
    static std::function<void()> menuAction(const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
            if (it.getItem().text == text)
                return it.getItem().action;
        return {};
    }

    // Clicks an empty slot as the user does (the click arrives asynchronously).
    static void click(juce::Button& button)
    {
        bool handled = false;
        button.triggerClick();
        // The click message is handled after the one posted here.
        juce::MessageManager::callAsync([&handled] { handled = true; });
        uitest::pumpUntil([&handled] { return handled; });
    }

    // A module of a type drawn by `rng` from the slot's menu, as the user chooses it.
    static void chooseAnyModule(EmptySlot& empty, std::mt19937& rng)
    {
        const auto& groups = audioModuleMenuGroups();
        const auto& group = groups[rng() % groups.size()];
        menuAction(empty.componentMenu, group.items[rng() % group.items.size()].text)();
    }

    // The panel's "move", then a click on the empty slot `toSlot` (if it is one), as the user does.
    void movePanel(Control& panel, int toSlot)
    {
        layout->beginMove(&panel);
        if (auto* empty = emptySlotAt(toSlot))
            click(*empty);
        layout->cancelMove();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        layout = nullptr;
    }
};

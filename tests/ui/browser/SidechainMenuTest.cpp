/*
 * Checks the sidechain menu built from a Synth and its ComponentRegistry, and the button state
 * derived from the synth's current sidechain destination. The fixture registers ConstantSource
 * modules, builds menus through makeSidechainMenu and counts each change callback. textsOf
 * flattens a menu to comparable strings, and choose runs an entry's action as a click would. A
 * menu built earlier is also run after its module has been removed.
 */
#include "ui/browser/SidechainMenu.h"
#include "JucePrinters.h"
#include "engine/ComponentRegistry.h"
#include "engine/Synth.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

namespace
{
// The menu's top-level texts, each followed by its sub-menu's texts in brackets.
juce::StringArray textsOf(const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    // This iterator covers only the top level; sub-menus are read separately so that they can be
    // bracketed.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        auto text = item.text;
        if (item.subMenu != nullptr)
        {
            juce::StringArray inner;
            for (juce::PopupMenu::MenuItemIterator sub(*item.subMenu); sub.next();)
                inner.add(sub.getItem().text);
            text << " [" << inner.joinIntoString(", ") << "]";
        }
        texts.add(text);
    }
    return texts;
}

// Runs the action of the entry with that text (searching sub-menus too).
bool choose(const juce::PopupMenu& menu, const juce::String& text)
{
    // The second argument makes the iterator descend into sub-menus, so inputs can be chosen by
    // name.
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
    {
        const auto& item = it.getItem();
        // Entries without an action, such as sub-menu parents, are passed over.
        if (item.text == text && item.action)
        {
            item.action();
            return true;
        }
    }
    return false;
}

class SidechainMenuTest : public ::testing::Test
{
  protected:
    Synth synth;
    ComponentRegistry registry{&synth};
    int changes = 0;

    std::shared_ptr<SynthComponent> add(const std::string& name, int id, int numInputs)
    {
        // Each module is a constant source of 1.0 with the requested number of inputs.
        auto module = std::make_shared<ConstantSource>(1.0f, numInputs);
        module->name = name;
        module->id = id;
        registry.addComponent(module);
        return module;
    }

    juce::PopupMenu menu()
    {
        // The callback counts changes so that tests can tell a real choice from one that did
        // nothing.
        return makeSidechainMenu(synth, registry, [this] { ++changes; });
    }
};
} // namespace

TEST_F(SidechainMenuTest, ListsModulesByIdWithTheirInputsAndClearOnlyWhileSet)
{
    EXPECT_TRUE(textsOf(menu()).isEmpty());

    add("Osc", 12, 2);
    add("Env", 3, 1);
    add("Empty", 40, 0);
    // Modules are ordered by ID (3, 12, 40), each input named "In" and its index, and a module
    // with no inputs still gets an empty sub-menu.
    EXPECT_EQ(textsOf(menu()), juce::StringArray("Env 3 [In 0]", "Osc 12 [In 0, In 1]", "Empty 40 []"));

    synth.setSidechainDestination(registry.findComponent(12)->inputs[1]);
    // "CLEAR" appears, and comes first, only while a destination is set.
    EXPECT_EQ(textsOf(menu())[0], "CLEAR");
}

TEST_F(SidechainMenuTest, ChoosingAndClearingSetTheDestinationAndTheButton)
{
    auto module = add("Filter", 5, 2);
    module->inputs[1]->name = "Cutoff";

    auto initial = SidechainButtonState::of(&synth, false);
    EXPECT_EQ(initial.accent, juce::Colour(0xff00d979));
    EXPECT_EQ(initial.tooltip, "No sidechain destination");

    ASSERT_TRUE(choose(menu(), "Cutoff"));
    EXPECT_EQ(synth.sidechainDestination.load(), module->inputs[1].get());
    EXPECT_EQ(changes, 1);
    auto chosen = SidechainButtonState::of(&synth, false);
    EXPECT_EQ(chosen.accent, juce::Colour(0xffff0000));
    // The tooltip names the input followed by its module's name and ID in brackets.
    EXPECT_EQ(chosen.tooltip, "Cutoff (Filter 5)");
    // A panel going away shows no destination, whatever the synth holds.
    EXPECT_EQ(SidechainButtonState::of(&synth, true).tooltip, "No sidechain destination");

    ASSERT_TRUE(choose(menu(), "CLEAR"));
    EXPECT_EQ(synth.sidechainDestination.load(), nullptr);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(SidechainButtonState::of(&synth, false).tooltip, "No sidechain destination");
    EXPECT_FALSE(textsOf(menu()).contains("CLEAR"));

    synth.setSidechainDestination(synth.mainOut);
    // The main output shows just its own name.
    EXPECT_EQ(SidechainButtonState::of(&synth, false).tooltip, "Main Out");
    EXPECT_EQ(SidechainButtonState::of(nullptr, false).tooltip, "No sidechain destination");
}

TEST_F(SidechainMenuTest, AnInputThatIsGoneShowsAsNoDestinationAndAGoneModuleIsNotChosen)
{
    auto module = add("Amp", 7, 1);
    // The menu is built while "Amp" is still registered, so it keeps an entry for its input.
    const auto open = menu();

    registry.removeComponent(module);
    registry.rebuildProcessingOrder();
    // After removal the stale entry still runs but sets nothing and does not notify.
    ASSERT_TRUE(choose(open, "In 0"));
    EXPECT_EQ(synth.sidechainDestination.load(), nullptr);
    EXPECT_EQ(changes, 0);

    {
        // This input belongs to no registered module, so the button treats it as no destination.
        auto input = std::make_shared<Input>("Lost", "L", false, nullptr);
        synth.setSidechainDestination(input);
    }
    EXPECT_EQ(SidechainButtonState::of(&synth, false).tooltip, "No sidechain destination");
    synth.clearSidechainDestination();
}

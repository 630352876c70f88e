/*
 * Builds a module panel's connect menu and runs its items the way a user's choice would. describe
 * flattens the menu into text lines, and choose finds an item by title and input text and calls
 * its action. feeds and positionInOrder then read the resulting connections and the registry's
 * processing order. The tests cover the listing, connecting and reordering, open editors showing
 * new connections, items that outlive their destination or their panel, and
 * ConnectMenuContents::build and connectToModuleInput called directly.
 */
#include "ui/panels/ConnectMenu.h"
#include "support/UiTestSupport.h"
#include "ui/panels/FrameTestPanels.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// The menu's visible structure: "text" for an item, "title: a, b" for a submenu.
std::vector<std::string> describe(const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;
    // Only one submenu level is flattened: each line is the item's text, plus ":" and its
    // children's texts when it has a submenu. An empty submenu still gives "title:".
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        std::string line = item.text.toStdString();
        if (item.subMenu != nullptr)
        {
            line += ":";
            for (juce::PopupMenu::MenuItemIterator sub(*item.subMenu); sub.next();)
                line += " " + sub.getItem().text.toStdString();
        }
        lines.push_back(line);
    }
    return lines;
}

// Runs the action of the item at `path` ("Main Out", or submenu title then input text).
void choose(const juce::PopupMenu& menu, const juce::String& title, const juce::String& input = {})
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.text != title)
            continue;
        // With no input the top-level item's own action runs; otherwise the first submenu child
        // with that text runs, and only the first match counts.
        if (input.isEmpty())
        {
            item.action();
            return;
        }
        for (juce::PopupMenu::MenuItemIterator sub(*item.subMenu); sub.next();)
            if (sub.getItem().text == input)
            {
                sub.getItem().action();
                return;
            }
    }
    // Reached only when nothing matched, so a misspelt title or input fails the test instead of
    // passing silently.
    FAIL() << "no item " << title << " / " << input;
}

bool feeds(const SynthComponent& source, const SynthComponent& destination)
{
    // True when any of source's outgoing connections ends at an input owned by destination.
    return std::any_of(source.connections.begin(), source.connections.end(),
                       [&](const auto& c) { return c->destination->owner == &destination; });
}

int positionInOrder(const ComponentRegistry& registry, const SynthComponent* module)
{
    const auto& list = registry.components;
    // Index in the registry's component list; a module that is not in the list gives the list's
    // size.
    return (int)(std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == module; }) -
                 list.begin());
}

class ConnectMenuTest : public ::testing::Test
{
  protected:
    PanelFrameRig rig;
};

TEST_F(ConnectMenuTest, ListsMainOutThenEveryModuleBySlot)
{
    // The modules are placed in order 7, 2, 40 but listed by slot, with Main Out first. A module
    // with no inputs still gets its title. Every panel gets the same list, including an entry for
    // its own module.
    rig.place(7, "Seven", 2);
    rig.place(2, "Two", 1);
    rig.place(40, "Forty", 0);

    const std::vector<std::string> expected{"Main Out", "Two 2: In 0", "Seven 7: In 0 In 1", "Forty 40:"};
    for (int slot : {2, 7, 40})
        EXPECT_EQ(describe(rig.panel(slot)->availableInputsMenu()), expected) << slot;
}

TEST_F(ConnectMenuTest, ChoosingAnInputConnectsAndReordersTheEngine)
{
    auto destination = rig.place(1, "Dest", 2);
    auto source = rig.place(5, "Source", 1);
    auto& panel = *rig.panel(5);
    // The destination in slot 1 starts ahead of the source in slot 5.
    EXPECT_LT(positionInOrder(rig.registry(), destination.get()), positionInOrder(rig.registry(), source.get()));

    int editorRefreshes = 0;
    panel.connectionsChangedCallback = [&] { ++editorRefreshes; };
    const auto menu = panel.availableInputsMenu();
    // Choosing the same item twice gives two connections, so duplicates are not merged. Each
    // choice fires connectionsChangedCallback once.
    choose(menu, "Dest 1", "In 1");
    choose(menu, "Dest 1", "In 1");

    ASSERT_EQ(source->connections.size(), 2u);
    for (const auto& c : source->connections)
    {
        EXPECT_EQ(c->destination, destination->inputs[1].get());
        EXPECT_EQ(c->source, source.get());
        EXPECT_EQ(c->getScale(), 1.0f);
    }
    EXPECT_EQ(destination->incomingConnections.size(), 2u);
    EXPECT_EQ(source->connections.audioView().size(), 2u);
    // After connecting, the source runs ahead of the destination it feeds.
    EXPECT_LT(positionInOrder(rig.registry(), source.get()), positionInOrder(rig.registry(), destination.get()));
    EXPECT_EQ(editorRefreshes, 2);

    // One menu serves several choices. Main Out appends a third connection and leaves the
    // destination's incoming count at 2.
    choose(menu, "Main Out");
    ASSERT_EQ(source->connections.size(), 3u);
    EXPECT_EQ(source->connections[2]->destination, rig.processor->synth.mainOut.get());
    EXPECT_EQ(destination->incomingConnections.size(), 2u);
}

TEST_F(ConnectMenuTest, OpenEditorsOfBothEndsShowTheNewConnection)
{
    auto destination = rig.place(1, "Dest", 2);
    auto source = rig.place(5, "Source", 1);
    // Each panel's editor, as its "F" button builds it.
    std::unique_ptr<juce::Component> sourceWindow(rig.panel(5)->createFullControls());
    std::unique_ptr<juce::Component> destinationWindow(rig.panel(1)->createFullControls());
    auto& sourceEditor = *rig.panel(5)->fullEditor;
    auto& destinationEditor = *rig.panel(1)->fullEditor;

    const auto rowConnections = [](const ConnectionsView& view)
    {
        std::vector<const Connection*> connections;
        for (int i = 0; i < view.getNumRows(); ++i)
            connections.push_back(view.getRow(i)->connection);
        return connections;
    };
    const auto chips = [](ConnectionsStrip& strip)
    {
        std::vector<const Connection*> connections;
        // Only strip slots that hold a connection count, in slot order, across all numItems slots.
        for (int i = 0; i < ConnectionsStrip::numItems; ++i)
            if (strip.getItem(i).hasConnection)
                connections.push_back(strip.getItem(i).connection);
        return connections;
    };

    const auto menu = rig.panel(5)->availableInputsMenu();
    choose(menu, "Dest 1", "In 1");
    ASSERT_EQ(source->connections.size(), 1u);
    const std::vector<const Connection*> first{source->connections[0].get()};
    EXPECT_EQ(rowConnections(sourceEditor.outgoingConnectionsView), first);
    EXPECT_EQ(chips(sourceEditor.connectionsStrip), first);
    // The destination's incoming list shows the same Connection object, and its outgoing list
    // stays empty.
    EXPECT_EQ(rowConnections(destinationEditor.incomingConnectionsView), first);
    EXPECT_TRUE(rowConnections(destinationEditor.outgoingConnectionsView).empty());

    choose(menu, "Main Out");
    ASSERT_EQ(source->connections.size(), 2u);
    const std::vector<const Connection*> both{source->connections[0].get(), source->connections[1].get()};
    EXPECT_EQ(rowConnections(sourceEditor.outgoingConnectionsView), both);
    EXPECT_EQ(chips(sourceEditor.connectionsStrip), both);
    // The Main Out connection appears only on the source's side; the destination still shows the
    // one connection.
    EXPECT_EQ(rowConnections(destinationEditor.incomingConnectionsView), first);
}

TEST_F(ConnectMenuTest, StaleItemsDoNothing)
{
    auto destination = rig.place(1, "Dest", 1);
    auto source = rig.place(2, "Source", 1);
    const auto menu = rig.panel(2)->availableInputsMenu();

    // The destination left the patch while the menu was open.
    rig.registry().removeComponent(destination);
    // The menu built before the removal still holds an item for the removed module, and running it
    // connects nothing on either side.
    choose(menu, "Dest 1", "In 0");
    EXPECT_TRUE(source->connections.empty());
    EXPECT_TRUE(destination->incomingConnections.empty());

    // The panel that built the menu is gone.
    auto other = rig.place(3, "Other", 1);
    const auto menu2 = rig.panel(2)->availableInputsMenu();
    // Replacing slot 2 with an EmptySlot destroys the panel that built menu2. After that, neither
    // a module item nor Main Out connects anything.
    rig.layout->setAudioSlot(2, std::make_shared<EmptySlot>(2, rig.layout.get()));
    choose(menu2, "Other 3", "In 0");
    choose(menu2, "Main Out");
    EXPECT_TRUE(source->connections.empty());
    EXPECT_TRUE(other->incomingConnections.empty());
}

TEST_F(ConnectMenuTest, ContentsModelSkipsNothingAndConnectChecksInputIndex)
{
    auto a = rig.place(9, "A", 1);
    auto b = rig.place(4, "B", 3);
    // build lists modules by slot, so B in slot 4 precedes A in slot 9. Each title is the name
    // plus the slot, with one entry per input carrying its index.
    const auto contents = ConnectMenuContents::build(rig.registry());
    ASSERT_EQ(contents.modules.size(), 2u);
    EXPECT_EQ(contents.modules[0].title, "B 4");
    EXPECT_EQ(contents.modules[0].inputs.size(), 3u);
    EXPECT_EQ(contents.modules[0].inputs[2].inputIndex, 2);

    // B has inputs 0 to 2, so both 3 and −1 return nullptr. A module connected to its own input is
    // accepted.
    EXPECT_EQ(connectToModuleInput(rig.registry(), *a, b, 3), nullptr);
    EXPECT_EQ(connectToModuleInput(rig.registry(), *a, b, -1), nullptr);
    EXPECT_NE(connectToModuleInput(rig.registry(), *a, a, 0), nullptr);
    EXPECT_TRUE(feeds(*a, *a));
}
} // namespace

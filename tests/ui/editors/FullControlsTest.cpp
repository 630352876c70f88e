/*
 * Tests a module's full controls editor built through a test rig's panel. It checks where the
 * parameter, connections and bottom sections go at the window's first size and when squeezed, and
 * it checks the bypass button. It also checks how the panel's full button builds and rebuilds the
 * window. A fixture drives the editor's "Connect" button through a real popup menu. It checks when
 * the editor's outgoing list and strip show the new connection, including when the editor closes
 * first. The last test checks two layout helpers on their own.
 */
#include "JucePrinters.h"
#include "support/UiTestSupport.h"
#include "ui/panels/ConnectMenu.h"
#include "ui/panels/FrameTestPanels.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;

// Each test gets a placed module, id 6 and named "Comp", together with its panel. The window title
// "Comp 6" comes from these.
class FullControlsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        module = rig.place(6, "Comp", 1);
        panel = rig.panel(6);
    }

    PanelFrameRig rig;
    std::shared_ptr<ConstantSource> module;
    FrameTestControl* panel = nullptr;
};

TEST_F(FullControlsTest, SectionsAtTheWindowsFirstSize)
{
    FrameTestFullControls editor(panel, module);
    editor.setSize(1100, 750);
    // With 10 px margins the bottom section is 68 px tall at 750 − 10 − 68 = 672. The parameters
    // take 350 px from y 10, and connections get the rest: 672 − 10 − 360 = 302.
    EXPECT_EQ(editor.bottomSection.getBounds(), R(10, 672, 1080, 68));
    EXPECT_EQ(editor.parameterSection.getBounds(), R(10, 10, 1080, 350));
    EXPECT_EQ(editor.connectionsSection.getBounds(), R(10, 360, 1080, 302));
    EXPECT_EQ(editor.parameterLabel.getBounds(), R(0, 0, 1080, 350));

    // Bypass and connect stack at the bottom section's right, 24 px tall with 5 px between. The
    // strip ends 5 px before them, at 988 − 5 = 983.
    EXPECT_EQ(editor.bypassButton.getBounds(), R(988, 0, 90, 24));
    EXPECT_EQ(editor.connectButton.getBounds(), R(988, 29, 90, 24));
    EXPECT_EQ(editor.connectionsStrip.getBounds(), R(2, 0, 981, 68));

    // Inside the connections section 12 px margins leave 1056 px, split into two 526 px columns
    // with 4 px between. Each label is 18 px tall, and its list runs from y 34 to 12 px above the
    // section's bottom.
    EXPECT_EQ(editor.incomingLabel.getBounds(), R(12, 12, 526, 18));
    EXPECT_EQ(editor.incomingConnectionsView.getBounds(), R(12, 34, 526, 256));
    EXPECT_EQ(editor.outgoingLabel.getBounds(), R(542, 12, 526, 18));
    EXPECT_EQ(editor.outgoingConnectionsView.getBounds(), R(542, 34, 526, 256));
}

TEST_F(FullControlsTest, SmallEditorsNeverGoNegative)
{
    FrameTestFullControls editor(panel, module);
    // At 100 px the bottom section keeps its 68 px. The parameters get the 2 px left over (100 −
    // 10 − 68 − 10 − 10), and connections get none.
    editor.setSize(80, 100);
    EXPECT_EQ(editor.bottomSection.getBounds(), R(10, 22, 60, 68));
    EXPECT_EQ(editor.parameterSection.getBounds(), R(10, 10, 60, 2));
    EXPECT_EQ(editor.connectionsSection.getHeight(), 0);
    EXPECT_EQ(editor.bypassButton.getBounds(), R(2, 0, 56, 24));
    EXPECT_EQ(editor.connectionsStrip.getWidth(), 0);
    EXPECT_EQ(editor.incomingConnectionsView.getHeight(), 0);
    EXPECT_EQ(editor.outgoingLabel.getHeight(), 0);

    // At 50 px the bottom section itself shrinks to 30 px. The connect button, below the 24 px
    // bypass button and a 5 px gap, gets 30 − 29 = 1 px.
    editor.setSize(80, 50);
    EXPECT_EQ(editor.bottomSection.getBounds(), R(10, 10, 60, 30));
    EXPECT_EQ(editor.parameterSection.getHeight(), 0);
    EXPECT_EQ(editor.connectionsSection.getHeight(), 0);
    EXPECT_EQ(editor.connectButton.getHeight(), 1);
}

TEST_F(FullControlsTest, TallSectionAndBypass)
{
    FrameTestFullControls tall(panel, module, true);
    tall.setSize(1100, 750);
    // Here the parameter section is 400 px tall instead of 350.
    EXPECT_EQ(tall.parameterSection.getHeight(), 400);
    EXPECT_EQ(tall.connectionsSectionHeight, 350);

    // A bypass value other than zero shows as on. The first click writes 0 and the next writes 1.
    module->bypass.setValue(0.3f);
    FrameTestFullControls editor(panel, module);
    EXPECT_TRUE(editor.bypassButton.getToggleState());
    editor.bypassButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return module->bypass.getValue() == 0.0f; }));
    editor.bypassButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return module->bypass.getValue() == 1.0f; }));
}

TEST_F(FullControlsTest, FullButtonBuildsOnlyWhenTheWindowIsHidden)
{
    panel->topBar.fullButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return panel->editorsBuilt == 1; }));
    auto& window = panel->fullControlsWindow;
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.getWidth(), 1100);
    EXPECT_EQ(window.getHeight(), 750);
    EXPECT_EQ(window.getName(), "Comp 6");
    auto* first = panel->fullEditor;
    EXPECT_EQ(panel->fullControls, first);
    EXPECT_TRUE(panel->connectionsChangedCallback);

    // While the window is showing, opening again builds nothing.
    panel->openFullEditor();
    EXPECT_EQ(panel->editorsBuilt, 1);

    // Closed, then opened again: a new editor, and the old one's destruction leaves it alone.
    module->name = "Renamed";
    window.closeButtonPressed();
    EXPECT_FALSE(window.isVisible());
    window.setSize(1300, 900);
    panel->openFullEditor();
    EXPECT_EQ(panel->editorsBuilt, 2);
    EXPECT_NE(panel->fullEditor, first);
    EXPECT_EQ(panel->fullControls, panel->fullEditor);
    EXPECT_TRUE(panel->connectionsChangedCallback);
    // Reopening resets the window to 1100 × 750, and the title stays "Comp 6" after the rename.
    EXPECT_EQ(window.getWidth(), 1100);
    EXPECT_EQ(window.getName(), "Comp 6");

    // Taking the editor out of the window clears the panel's pointer to it and the connections
    // callback.
    window.clearContentComponent();
    EXPECT_EQ(panel->fullControls, nullptr);
    EXPECT_FALSE(panel->connectionsChangedCallback);
}

// The editor's own "Connect" button, through the real popup menu, driven by its keys: the menu
// offers "Main Out" first.
class FullControlsConnectButton : public FullControlsTest
{
  protected:
    void SetUp() override
    {
        FullControlsTest::SetUp();
        openEditor();
    }

    // Built by the panel, as its "F" button does, and shown on the desktop.
    void openEditor()
    {
        editor.reset(panel->createFullControls());
        editor->setSize(1100, 750);
        editor->setTopLeftPosition(200, 200);
        editor->addToDesktop(0);
        editor->setVisible(true);
        // A popup menu closes itself when no window of the program has had the focus for 10 ms,
        // which a slow run (a sanitizer build) easily passes before the test looks.
        editor->toFront(true);
        // Waits until the editor's own window has keyboard focus, so the menu opened next is not
        // closed for lack of it.
        ASSERT_TRUE(uitest::pumpUntil([this] { return editor->getPeer()->isFocused(); }));
    }

    // Closes any menu a test left open, so none outlives the fixture's editor.
    void TearDown() override { juce::PopupMenu::dismissAllActiveMenus(); }

    FrameTestFullControls& frame() const { return *panel->fullEditor; }

    // Clicks "Connect" and returns the menu once it is showing.
    juce::Component* openMenu() const
    {
        // triggerClick posts the click, so the menu appears only after pumping, as the first modal
        // component.
        frame().connectButton.triggerClick();
        auto* modal = juce::ModalComponentManager::getInstance();
        EXPECT_TRUE(uitest::pumpUntil([&] { return modal->getNumModalComponents() > 0; }));
        return modal->getModalComponent(0);
    }

    static void chooseMainOut(juce::Component& menu)
    {
        // Down highlights the first item, "Main Out", and return chooses it.
        menu.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
        menu.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    }

    // Whether the editor's outgoing list and strip both show that many connections.
    bool editorShows(size_t connections) const
    {
        size_t chips = 0;
        for (int i = 0; i < ConnectionsStrip::numItems; ++i)
            chips += frame().connectionsStrip.getItem(i).hasConnection ? 1 : 0;
        // Both the outgoing list and the strip must agree, since they refresh separately.
        return (size_t)frame().outgoingConnectionsView.getNumRows() == connections && chips == connections;
    }

    std::unique_ptr<juce::Component> editor;
};

TEST_F(FullControlsConnectButton, AChosenItemShowsAfterTheDeferredRefresh)
{
    // Without the panel's callback, only the editor's own refresh can show the new connection.
    panel->connectionsChangedCallback = nullptr;
    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    chooseMainOut(*menu);

    ASSERT_TRUE(uitest::pumpUntil([&] { return editorShows(1); }));
    ASSERT_EQ(module->connections.size(), 1u);
    // The new connection runs to the synth's main output.
    EXPECT_EQ(module->connections[0]->destination, rig.processor->synth.mainOut.get());
    EXPECT_EQ(frame().outgoingConnectionsView.getRow(0)->connection, module->connections[0].get());
    EXPECT_EQ(frame().incomingConnectionsView.getNumRows(), 0);
}

TEST_F(FullControlsConnectButton, ADismissedMenuRefreshesNothing)
{
    // A connection the editor has not been told about stays unlisted: dismissing refreshes nothing.
    auto destination = rig.place(2, "Dest", 1);
    // Connecting straight through the registry tells the editor nothing.
    ASSERT_NE(connectToModuleInput(rig.registry(), *module, destination, 0), nullptr);
    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    menu->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    uitest::pumpPostedMessages(4);

    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ(module->connections.size(), 1u);
    EXPECT_TRUE(editorShows(0));
}

TEST_F(FullControlsConnectButton, AnEditorClosedBeforeTheRefreshIsLeftAlone)
{
    // One round closes the editor with the menu open. The other closes it after choosing an item,
    // and reopens the editor first if the previous round closed it.
    for (const bool chosen : {false, true})
    {
        SCOPED_TRACE(chosen ? "item chosen, then closed" : "closed with the menu open");
        if (editor == nullptr)
            openEditor();
        const auto before = module->connections.size();
        auto* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        if (chosen)
            chooseMainOut(*menu);
        // Destroying the editor clears the panel's pointer and callback before any posted refresh
        // runs.
        editor.reset();
        EXPECT_EQ(panel->fullControls, nullptr);
        EXPECT_FALSE(panel->connectionsChangedCallback);

        // A menu left open goes as the program's editor closes; a chosen item still connects
        // through its panel, and the refresh finds no editor.
        if (!chosen)
            juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE(uitest::pumpUntil(
            [&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
        uitest::pumpPostedMessages(4);
        EXPECT_EQ(module->connections.size(), before + (chosen ? 1u : 0u));
        // The panel's own strip still shows a chosen connection, in the chip right after the
        // existing ones.
        EXPECT_EQ(panel->connectionsStrip.getItem((int)before).hasConnection, chosen);
    }
}

// splitIntoThirds gives 33, 33 and the remaining 34 of 100 px. layoutOrientedSliderRow centres two
// 300 × 60 rows with 10 px between: (1000 − 610) / 2 = 195 and (200 − 60) / 2 = 70. In the other
// orientation each of the two takes half the width, 50 px, and 150 of the 200 px height. A
// negative height gives zero.
TEST(FullControlsLayout, ThirdsAndOrientedSliderRows)
{
    const auto rows = splitIntoThirds({5, 10, 100, 100});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], R(5, 10, 100, 33));
    EXPECT_EQ(rows[1], R(5, 43, 100, 33));
    EXPECT_EQ(rows[2], R(5, 76, 100, 34));

    juce::Component a, b;
    layoutOrientedSliderRow({0, 0, 1000, 200}, {&a, &b}, true, 10.0f);
    EXPECT_EQ(a.getBounds(), R(195, 70, 300, 60));
    EXPECT_EQ(b.getBounds(), R(505, 70, 300, 60));
    layoutOrientedSliderRow({0, 0, 100, 200}, {&a, &b}, false, 0.0f);
    EXPECT_EQ(a.getWidth(), 50);
    EXPECT_EQ(a.getHeight(), 150);
    layoutOrientedSliderRow({0, 0, 100, -5}, {&a}, false, 0.0f);
    EXPECT_EQ(a.getHeight(), 0);
}
} // namespace

/*
 * Tests the scrollable list of connection rows shown in a panel or full editor. It covers which
 * connections are listed in each direction and in what order, and how rows sit in the viewport. It
 * also covers what deleting a row does to both modules, the registry's graph and every other list,
 * strip and editor showing that connection. A view is built from a rig panel with flags for its
 * direction and for a direction selector, and is filled by rebuildConnectionsLayout(). Row
 * deletion is posted, so tests pump until the connection is gone. The lifetime tests check that
 * posted work leaves released modules, rows or rigs alone.
 */
#include "ui/editors/ConnectionsView.h"
#include "JucePrinters.h"
#include "support/UiTestSupport.h"
#include "ui/editors/ConnectionEditorRig.h"

#include <gtest/gtest.h>

namespace
{
// Gives one string per row, the left and right labels joined by a space, such as "> DC 2 (Lvl)".
juce::StringArray rowTexts(const ConnectionsView& view)
{
    juce::StringArray texts;
    for (int i = 0; i < view.getNumRows(); ++i)
        texts.add(view.getRow(i)->leftLabel.getText() + " " + view.getRow(i)->rightLabel.getText());
    return texts;
}

// Incoming lists hold weak pointers, so each one is locked to compare. An expired entry never
// matches.
bool lists(const std::vector<std::weak_ptr<Connection>>& incoming, const std::shared_ptr<Connection>& c)
{
    for (const auto& w : incoming)
        if (w.lock() == c)
            return true;
    return false;
}

bool lists(const PublishedList<std::shared_ptr<Connection>>& outgoing, const std::shared_ptr<Connection>& c)
{
    return std::find(outgoing.begin(), outgoing.end(), c) != outgoing.end();
}

// Releases what the registry parked: the audio thread has to pass a newer generation first.
void releaseParkedModules(ConnectionEditorRig& rig)
{
    // Three rounds, each rendering 64 frames and then rebuilding the processing order.
    for (int i = 0; i < 3; ++i)
    {
        rig.renderer.render(64);
        rig.registry.rebuildProcessingOrder();
    }
}
} // namespace

TEST(ConnectionsView, ListsOutgoingOrIncomingConnectionsInListOrder)
{
    ConnectionEditorRig rig;
    auto a = rig.add(1, "#112233");
    auto b = rig.add(2, "#119700");
    auto c = rig.add(3);
    rig.connect(*a, *b);
    rig.connectToMainOut(*a);
    rig.connect(*c, *b);
    auto panelA = rig.panelFor(a);
    auto panelB = rig.panelFor(b);

    // With the third argument false, no direction selector is made.
    ConnectionsView outgoing(panelA.get(), true, false);
    outgoing.rebuildConnectionsLayout();
    EXPECT_EQ(rowTexts(outgoing), juce::StringArray({"> DC 2 (Lvl)", "> Main Out"}));
    EXPECT_EQ(outgoing.getRow(0)->colour, b->colour);

    // An incoming entry whose connection is gone is skipped.
    b->incomingConnections.insert(b->incomingConnections.begin(), std::weak_ptr<Connection>());
    ConnectionsView incoming(panelB.get(), false, true);
    incoming.rebuildConnectionsLayout();
    EXPECT_EQ(rowTexts(incoming), juce::StringArray({"DC 1 Lvl", "DC 3 Lvl"}));
    EXPECT_EQ(incoming.getRow(0)->colour, a->colour);

    // The selector switches the direction and rebuilds.
    EXPECT_EQ(incoming.directionSelector.getSelectedId(), 2);
    incoming.directionSelector.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_TRUE(incoming.outgoing);
    EXPECT_EQ(incoming.getNumRows(), 0);
    // A view built without the selector never adds it as a child.
    EXPECT_FALSE(outgoing.directionSelector.isShowing() || outgoing.directionSelector.getParentComponent());

    incoming.clearRows();
    EXPECT_EQ(incoming.getNumRows(), 0);
    EXPECT_EQ(incoming.container.getNumChildComponents(), 0);
}

TEST(ConnectionsView, CentresRowsOfAtMost400PixelsAndFillsTheViewport)
{
    ConnectionEditorRig rig;
    auto a = rig.add(1);
    auto b = rig.add(2);
    for (int i = 0; i < 3; ++i)
        rig.connect(*a, *b);
    auto panel = rig.panelFor(a);

    ConnectionsView list(panel.get(), true, false);
    list.rebuildConnectionsLayout();
    list.setSize(200, 400);
    EXPECT_EQ(list.viewport.getBounds(), juce::Rectangle<int>(0, 0, 200, 400));
    // Rows get 5 px margins, so at 200 px a row is 190 px wide. At 1000 px a row is capped at 400
    // and centred at (1000 − 400) / 2 = 300. Rows are 45 px tall on a 50 px pitch.
    EXPECT_EQ(list.getRow(0)->getBounds(), juce::Rectangle<int>(5, 5, 190, 45));
    list.setSize(1000, 400);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.getRow(i)->getBounds(), juce::Rectangle<int>(300, 5 + 50 * i, 400, 45));
    // The container is at least as tall as the viewport. Three rows need 5 + 3 × 50 = 155 px, so
    // it grows past a 100 px viewport and can scroll.
    EXPECT_EQ(list.container.getHeight(), 400);
    list.setSize(1000, 100);
    EXPECT_EQ(list.container.getHeight(), 155);

    ConnectionsView withSelector(panel.get(), false, true);
    withSelector.setSize(246, 239);
    // The selector takes a 20 px strip inside 5 px margins, and the viewport starts below it at 5
    // + 20 + 5 = 30.
    EXPECT_EQ(withSelector.directionSelector.getBounds(), juce::Rectangle<int>(5, 5, 236, 20));
    EXPECT_EQ(withSelector.viewport.getBounds(), juce::Rectangle<int>(0, 30, 246, 209));
    EXPECT_EQ(withSelector.getNumRows(), 0);
    withSelector.rebuildConnectionsLayout();
    EXPECT_EQ(withSelector.container.getHeight(), 209); // empty: as tall as the viewport
}

TEST(ConnectionsView, DeletingARowTakesTheConnectionOutOfBothModulesAndTheOrder)
{
    ConnectionEditorRig rig;
    auto a = rig.add(1);
    auto b = rig.add(2);
    auto viaOutgoing = rig.connect(*a, *b);
    auto viaIncoming = rig.connect(*a, *b);
    auto panelA = rig.panelFor(a);
    auto panelB = rig.panelFor(b);

    ConnectionsView outgoing(panelA.get(), true, false);
    outgoing.rebuildConnectionsLayout();
    // There are two connections between the same modules. The outgoing view deletes the first, and
    // the incoming view later deletes the second.
    outgoing.getRow(0)->deleteButton.triggerClick();
    // Posted: the row whose button was clicked still exists until the message loop runs.
    ASSERT_TRUE(uitest::pumpUntil([&] { return !lists(a->connections, viaOutgoing); }));
    EXPECT_FALSE(lists(b->incomingConnections, viaOutgoing));
    EXPECT_TRUE(lists(a->connections, viaIncoming));

    ConnectionsView incoming(panelB.get(), false, false);
    incoming.rebuildConnectionsLayout();
    ASSERT_EQ(incoming.getNumRows(), 1);
    incoming.getRow(0)->deleteButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return !lists(a->connections, viaIncoming); }));
    EXPECT_EQ(b->incomingConnections.size(), 0u);
    // With both deleted, no edge between the modules is left in the registry.
    EXPECT_TRUE(rig.registry.graphEdges.empty());

    // A deleted connection never comes back as a row, whichever side rebuilds.
    incoming.rebuildConnectionsLayout();
    outgoing.rebuildConnectionsLayout();
    EXPECT_EQ(incoming.getNumRows(), 0);
    EXPECT_EQ(outgoing.getNumRows(), 0);
}

TEST(ConnectionEditorsLifetime, ARowWhoseSourceWasReleasedDeletesWithoutTouchingIt)
{
    ConnectionEditorRig rig;
    auto a = rig.add(1);
    auto b = rig.add(2);
    auto c = rig.add(3);
    rig.connect(*a, *b);
    auto kept = rig.connect(*c, *b);
    auto panelB = rig.panelFor(b);
    ConnectionsView incoming(panelB.get(), false, false);
    incoming.rebuildConnectionsLayout();
    ASSERT_EQ(incoming.getNumRows(), 2);

    // removeComponent parks a, and releaseParkedModules lets it go. After that, only the row's old
    // connection still refers to it.
    std::weak_ptr<SynthComponent> released = a;
    rig.registry.removeComponent(a);
    a.reset();
    releaseParkedModules(rig);
    ASSERT_TRUE(released.expired());

    // The row still shows the old connection; editing and deleting it must not reach the
    // released module (an AddressSanitizer build catches any access).
    incoming.getRow(0)->scaleSlider.setValue(20.0, juce::sendNotificationSync);
    incoming.getRow(0)->deleteButton.triggerClick();
    // The delete is posted, so the messages are pumped. The other connection into b, from c, must
    // survive.
    ASSERT_TRUE(uitest::pumpPostedMessages(2));
    EXPECT_TRUE(lists(c->connections, kept));
    EXPECT_TRUE(lists(b->incomingConnections, kept));
}

TEST(ConnectionsView, RowEditsChangeTheRenderedOutput)
{
    ConnectionEditorRig rig;
    auto dc = rig.add(1);
    dc->level.setValue(0.05f);
    rig.connectToMainOut(*dc);
    auto panel = rig.panelFor(dc);
    ConnectionsView list(panel.get(), true, false);
    list.rebuildConnectionsLayout();
    auto& row = *list.getRow(0);

    // Reads the last left sample of a 256-frame render through the main output.
    const auto level = [&] { return rig.renderer.render(256).left.back(); };
    const float full = level();
    ASSERT_GT(full, 0.01f);

    row.scaleSlider.setValue(50.0, juce::sendNotificationSync);
    // The rendered level follows the row: 50 % halves it, inverting flips its sign, and a 3x box
    // gives -1.5 × full.
    EXPECT_NEAR(level(), 0.5f * full, 1e-4f);
    row.invertButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return row.inverted; }));
    EXPECT_NEAR(level(), -0.5f * full, 1e-4f);
    row.multiplierBox.setSelectedId(multiplierItemId(3), juce::sendNotificationSync);
    EXPECT_NEAR(level(), -1.5f * full, 1e-4f);

    row.deleteButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return dc->connections.empty(); }));
    // With no connection left, the main output renders silence.
    EXPECT_EQ(level(), 0.0f);
}

TEST(ConnectionsView, ADeletedConnectionLeavesEveryPanelListStripAndFullEditor)
{
    ConnectionEditorRig rig;
    auto a = rig.add(1);
    auto b = rig.add(2);
    auto gone = rig.connect(*a, *b);
    auto stays = rig.connect(*b, *a);
    auto panelA = rig.placePanel(a);
    auto panelB = rig.placePanel(b);
    panelB->connectionsView.directionSelector.setSelectedId(2, juce::sendNotificationSync); // "In"
    panelA->connectionsView.rebuildConnectionsLayout();
    // b's full editor lists both directions and has its own strip.
    BareEditor editorOfB(panelB.get());
    ASSERT_EQ(panelB->connectionsView.getNumRows(), 1);
    ASSERT_EQ(editorOfB.incomingConnectionsView.getNumRows(), 1);
    ASSERT_EQ(editorOfB.outgoingConnectionsView.getNumRows(), 1);

    // Both rows show the same connection: an edit in one reaches the other at once.
    panelA->connectionsView.getRow(0)->scaleSlider.setValue(30.0, juce::sendNotificationSync);
    EXPECT_NEAR(editorOfB.incomingConnectionsView.getRow(0)->scaleSlider.getValue(), 30.0, 1e-3);

    editorOfB.incomingConnectionsView.getRow(0)->deleteButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return a->connections.empty(); }));
    EXPECT_EQ(panelA->connectionsView.getNumRows(), 0);
    EXPECT_EQ(panelB->connectionsView.getNumRows(), 0);
    EXPECT_EQ(editorOfB.incomingConnectionsView.getNumRows(), 0);
    EXPECT_EQ(editorOfB.outgoingConnectionsView.getNumRows(), 1); // its own outgoing one stays
    EXPECT_FALSE(panelA->connectionsStrip.getItem(0).hasConnection);
    EXPECT_TRUE(editorOfB.connectionsStrip.getItem(0).hasConnection);
    EXPECT_EQ(editorOfB.connectionsStrip.getItem(0).connection, stays.get());
    EXPECT_EQ(gone->scaleListeners.size(), 0u); // no row listens any more

    // Deleting from a full editor's strip reaches the panels too.
    panelA->connectionsView.directionSelector.setSelectedId(2, juce::sendNotificationSync);
    ASSERT_EQ(panelA->connectionsView.getNumRows(), 1);
    auto& chip = editorOfB.connectionsStrip.getItem(0);
    chip.mouseDown(uitest::mouseEvent(chip, {3.0f, 2.0f}, juce::ModifierKeys::rightButtonModifier));
    // A strip right click removes at once, with no pump, and every view showing the connection
    // refreshes.
    EXPECT_TRUE(b->connections.empty());
    EXPECT_TRUE(a->incomingConnections.empty());
    EXPECT_EQ(panelA->connectionsView.getNumRows(), 0);
    EXPECT_EQ(editorOfB.outgoingConnectionsView.getNumRows(), 0);
    EXPECT_FALSE(panelB->connectionsStrip.getItem(0).hasConnection);
}

TEST(ConnectionEditorsLifetime, ARemovalPostedBeforeTheEditorClosedDoesNothing)
{
    auto rig = std::make_unique<ConnectionEditorRig>();
    auto a = rig->add(1);
    auto b = rig->add(2);
    auto connection = rig->connect(*a, *b);
    auto panel = rig->placePanel(a);
    panel->connectionsView.rebuildConnectionsLayout();
    panel->connectionsView.getRow(0)->onDelete(); // posts the removal
    panel.reset();
    // The panels are cleared so that nothing built on the rig outlives it.
    rig->layout.clearPanels();
    rig.reset(); // the grid and the processor go before the posted removal runs
    ASSERT_TRUE(uitest::pumpPostedMessages());
    // The posted removal runs after its rig is gone and leaves the connection in place. The test
    // still holds a.
    EXPECT_TRUE(lists(a->connections, connection));
}

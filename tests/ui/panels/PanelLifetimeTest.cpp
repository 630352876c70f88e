// Removing panels and closing the editor with dialogs, call-outs and full editors open. These
// run under AddressSanitizer (scripts/asan.sh) as well as in the normal suite.
#include "support/UiTestSupport.h"
#include "ui/panels/FrameTestPanels.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
bool contains(const std::vector<std::shared_ptr<SynthComponent>>& list, const SynthComponent* m)
{
    return std::any_of(list.begin(), list.end(), [m](const auto& c) { return c.get() == m; });
}

int openCallOutBoxes()
{
    int n = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<juce::CallOutBox*>(desktop.getComponent(i)) != nullptr)
            ++n;
    return n;
}

class PanelLifetimeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        rig.layout->setBounds(0, 0, 1000, 3000);
        a = rig.place(1, "A", 2);
        b = rig.place(2, "B", 2);
        c = rig.place(3, "C", 1);
        rig.registry().connect(*a, b->inputs[0]);
        rig.registry().connect(*b, a->inputs[1]);
        rig.registry().connect(*c, b->inputs[1]);
        rig.registry().connect(*b, rig.processor->synth.mainOut);
    }

    // Opens everything a panel can have open at once.
    void openEverything(FrameTestControl& panel)
    {
        panel.openFullEditor();
        panel.topBar.showRenameDialog();
        panel.topBar.showColourSelector();
        panel.openPresetOverlay();
        ASSERT_TRUE(uitest::pumpPostedMessages());
    }

    PanelFrameRig rig;
    std::shared_ptr<ConstantSource> a, b, c;
};

TEST_F(PanelLifetimeTest, RemoveClickTakesTheModuleOutWithEverythingOpen)
{
    rig.panel(3)->openFullEditor();
    auto* otherEditor = rig.panel(3)->fullEditor;
    ASSERT_NE(otherEditor, nullptr);
    rig.panel(2)->startMove();
    openEverything(*rig.panel(2));
    juce::Component::SafePointer<juce::ColourSelector> selector(rig.panel(2)->topBar.colourSelector.getComponent());
    ASSERT_NE(selector, nullptr);

    rig.panel(2)->lowerBar.removeButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return rig.panel(2) == nullptr; }));

    EXPECT_NE(dynamic_cast<EmptySlot*>(rig.layout->audioGrid.items[1].get()), nullptr);
    EXPECT_FALSE(contains(rig.registry().components, b.get()));
    EXPECT_TRUE(a->connections.empty());
    EXPECT_TRUE(c->connections.empty());
    EXPECT_TRUE(b->connections.empty());
    EXPECT_TRUE(a->incomingConnections.empty());
    EXPECT_TRUE(a->connections.audioView().empty());
    EXPECT_EQ(rig.processor->synth.activeComponents().size(), 2u);
    EXPECT_FALSE(rig.layout->moveMode);
    EXPECT_EQ(rig.layout->movingControl, nullptr);
    EXPECT_EQ(rig.panel(3)->fullEditor, otherEditor);

    // The call-out box and its selector go at the next turn of the message loop.
    EXPECT_TRUE(uitest::pumpUntil([&] { return selector == nullptr; }));
    EXPECT_EQ(openCallOutBoxes(), 0);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

// After a module is removed no other panel's list, full editor list or strip shows a connection
// of it, and no row listens to one any more: the views are rebuilt from what is left.
TEST_F(PanelLifetimeTest, OtherPanelsConnectionViewsForgetARemovedModule)
{
    rig.registry().connect(*a, c->inputs[0]);
    rig.panel(1)->refreshEveryPanelsConnectionViews();
    std::vector<std::weak_ptr<Connection>> ofB;
    for (const auto& connection : b->connections)
        ofB.push_back(connection);
    for (const auto& entry : b->incomingConnections)
        ofB.push_back(entry);
    ASSERT_EQ(ofB.size(), 4u);

    auto& panelA = *rig.panel(1);
    auto& panelC = *rig.panel(3);
    panelA.toggleConnectionsView();
    panelC.toggleConnectionsView();
    panelA.toggleStrip();
    panelA.openFullEditor();
    auto* editorA = panelA.fullEditor;
    ASSERT_NE(editorA, nullptr);
    ASSERT_EQ(panelA.connectionsView.getNumRows(), 2);
    ASSERT_EQ(panelC.connectionsView.getNumRows(), 1);
    ASSERT_EQ(editorA->incomingConnectionsView.getNumRows(), 1);
    ASSERT_TRUE(panelC.connectionsStrip.getItem(0).hasConnection);

    rig.panel(2)->lowerBar.removeButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return rig.panel(2) == nullptr; }));

    const auto involvesB = [&](const Connection* connection)
    { return connection->source == b.get() || connection->destination->owner == b.get(); };
    for (auto* list : {&panelA.connectionsView, &panelC.connectionsView, &editorA->outgoingConnectionsView,
                       &editorA->incomingConnectionsView})
    {
        for (int i = 0; i < list->getNumRows(); ++i)
            EXPECT_FALSE(involvesB(list->getRow(i)->connection)) << list->getRow(i)->rightLabel.getText();
    }
    for (auto* strip : {&panelA.connectionsStrip, &panelC.connectionsStrip, &editorA->connectionsStrip})
    {
        for (int i = 0; i < ConnectionsStrip::numItems; ++i)
        {
            if (strip->getItem(i).hasConnection)
            {
                EXPECT_FALSE(involvesB(strip->getItem(i).connection)) << strip->getItem(i).text;
            }
        }
    }

    // What is left is shown again: A's connection into C, as a row and as the first chip.
    ASSERT_EQ(panelA.connectionsView.getNumRows(), 1);
    EXPECT_EQ(panelA.connectionsView.getRow(0)->connection->destination->owner, c.get());
    EXPECT_EQ(editorA->outgoingConnectionsView.getNumRows(), 1);
    EXPECT_EQ(editorA->incomingConnectionsView.getNumRows(), 0);
    EXPECT_EQ(panelC.connectionsView.getNumRows(), 0);
    EXPECT_EQ(panelA.connectionsStrip.getItem(0).connection, a->connections[0].get());
    EXPECT_TRUE(panelA.connectionsStrip.getItem(0).expanded);
    EXPECT_FALSE(panelA.connectionsStrip.getItem(1).hasConnection);
    EXPECT_FALSE(panelC.connectionsStrip.getItem(0).hasConnection);
    for (const auto& entry : ofB)
    {
        if (auto connection = entry.lock()) // the engine may still hold it until the audio thread moves on
        {
            EXPECT_TRUE(connection->scaleListeners.empty());
        }
    }
}

TEST_F(PanelLifetimeTest, ClosingTheEditorLeavesNothingBehind)
{
    openEverything(*rig.panel(1));
    openEverything(*rig.panel(3));
    rig.panel(3)->saveModulePreset("Warm Pad");
    rig.panel(1)->saveModulePreset("Warm_Pad");
    ASSERT_NE(rig.panel(1)->overwriteDialog, nullptr);

    rig.layout.reset();
    EXPECT_TRUE(uitest::pumpUntil([] { return openCallOutBoxes() == 0; }));
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    // The modules stay in the patch and no longer call into the gone panels.
    a->bypass.setValue(1.0f);
    EXPECT_TRUE(contains(rig.registry().components, a.get()));
}

TEST_F(PanelLifetimeTest, MoveOfAnotherPanelSurvivesARemoval)
{
    rig.panel(1)->startMove();
    rig.panel(2)->lowerBar.removeButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return rig.panel(2) == nullptr; }));
    EXPECT_TRUE(rig.layout->moveMode);
    EXPECT_EQ(rig.layout->movingControl, rig.panel(1));
    auto* freed = dynamic_cast<EmptySlot*>(rig.layout->audioGrid.items[1].get());
    ASSERT_NE(freed, nullptr);
}
} // namespace

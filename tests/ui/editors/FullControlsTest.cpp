#include "JucePrinters.h"
#include "support/UiTestSupport.h"
#include "ui/panels/FrameTestPanels.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;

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
    EXPECT_EQ(editor.bottomSection.getBounds(), R(10, 672, 1080, 68));
    EXPECT_EQ(editor.parameterSection.getBounds(), R(10, 10, 1080, 350));
    EXPECT_EQ(editor.connectionsSection.getBounds(), R(10, 360, 1080, 302));
    EXPECT_EQ(editor.parameterLabel.getBounds(), R(0, 0, 1080, 350));

    EXPECT_EQ(editor.bypassButton.getBounds(), R(988, 0, 90, 24));
    EXPECT_EQ(editor.connectButton.getBounds(), R(988, 29, 90, 24));
    EXPECT_EQ(editor.connectionsStrip.getBounds(), R(2, 0, 981, 68));

    EXPECT_EQ(editor.incomingLabel.getBounds(), R(12, 12, 526, 18));
    EXPECT_EQ(editor.incomingConnectionsView.getBounds(), R(12, 34, 526, 256));
    EXPECT_EQ(editor.outgoingLabel.getBounds(), R(542, 12, 526, 18));
    EXPECT_EQ(editor.outgoingConnectionsView.getBounds(), R(542, 34, 526, 256));
}

TEST_F(FullControlsTest, SmallEditorsNeverGoNegative)
{
    FrameTestFullControls editor(panel, module);
    editor.setSize(80, 100);
    EXPECT_EQ(editor.bottomSection.getBounds(), R(10, 22, 60, 68));
    EXPECT_EQ(editor.parameterSection.getBounds(), R(10, 10, 60, 2));
    EXPECT_EQ(editor.connectionsSection.getHeight(), 0);
    EXPECT_EQ(editor.bypassButton.getBounds(), R(2, 0, 56, 24));
    EXPECT_EQ(editor.connectionsStrip.getWidth(), 0);
    EXPECT_EQ(editor.incomingConnectionsView.getHeight(), 0);
    EXPECT_EQ(editor.outgoingLabel.getHeight(), 0);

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
    EXPECT_EQ(tall.parameterSection.getHeight(), 400);
    EXPECT_EQ(tall.connectionsSectionHeight, 350);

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
    EXPECT_EQ(window.getWidth(), 1100);
    EXPECT_EQ(window.getName(), "Comp 6");

    window.clearContentComponent();
    EXPECT_EQ(panel->fullControls, nullptr);
    EXPECT_FALSE(panel->connectionsChangedCallback);
}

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

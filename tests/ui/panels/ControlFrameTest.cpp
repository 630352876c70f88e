/*
 * Checks the geometry and click routing of the frame that module panels share: the top bar, page
 * area, connections strip and lower bar at given sizes. It also checks how narrow or short sizes
 * squeeze parts to zero rather than to negative widths, which mouse buttons reach which lower-bar
 * callbacks, and how pages, the connections list, the MIDI view and the expanded strip replace one
 * another.
 */
#include "JucePrinters.h"
#include "support/UiTestSupport.h"
#include "ui/panels/FrameTestPanels.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;

class ControlFrameTest : public ::testing::Test
{
  protected:
    PanelFrameRig rig;
};

TEST_F(ControlFrameTest, FrameBandsFollowTheStrip)
{
    rig.place(3, "Osc");
    auto& panel = *rig.panel(3);
    panel.setBounds(0, 0, 250, 300);

    // At 250 × 300 the top bar is 20 high from y 2. The 5-px strip sits 2 px in from the sides and
    // the bottom, and the lower bar's 25 px sit just above it, leaving the page area from 22 to
    // 265.
    EXPECT_EQ(panel.topBar.getBounds(), R(0, 2, 250, 20));
    EXPECT_EQ(panel.connectionsStrip.getBounds(), R(2, 293, 246, 5));
    EXPECT_EQ(panel.lowerBar.getBounds(), R(0, 268, 250, 25));
    EXPECT_EQ(panel.pageArea, R(0, 22, 250, 243));
    // The two connection views are the page area inset by 2, and the preset overlay is the page
    // area inset by 4.
    EXPECT_EQ(panel.connectionsView.getBounds(), R(2, 24, 246, 239));
    EXPECT_EQ(panel.midiConnectionsView.getBounds(), R(2, 24, 246, 239));
    EXPECT_EQ(panel.presetOverlay.getBounds(), R(4, 26, 242, 235));
    EXPECT_EQ(panel.page0.getBounds(), panel.pageArea);

    // Right press on the connections button expands the strip; the page area gives up 30 px.
    panel.lowerBar.mouseDown(
        uitest::mouseEvent(panel.lowerBar.connectionsButton, {3, 3}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE(panel.stripExpanded);
    // The strip grows from 5 to 35 px, the lower bar moves up 30 to y 238, and the page area
    // shrinks to 213.
    EXPECT_EQ(panel.connectionsStrip.getBounds(), R(2, 263, 246, 35));
    EXPECT_EQ(panel.lowerBar.getBounds(), R(0, 238, 250, 25));
    EXPECT_EQ(panel.pageArea, R(0, 22, 250, 213));

    panel.setBounds(0, 0, 250, 10);
    // At 10 high only the top bar fits, cut to 8 px; the strip, the lower bar and the page area
    // all end up empty.
    EXPECT_EQ(panel.topBar.getBounds(), R(0, 2, 250, 8));
    EXPECT_EQ(panel.connectionsStrip.getHeight(), 0);
    EXPECT_EQ(panel.lowerBar.getHeight(), 0);
    EXPECT_TRUE(panel.pageArea.isEmpty());
}

TEST_F(ControlFrameTest, TopBarRowAndNarrowBar)
{
    rig.place(1, "Osc");
    auto& bar = rig.panel(1)->topBar;
    bar.setBounds(0, 0, 250, 20);
    // At 250 wide the power button starts at x 4, and the full button ends 4 px from the right
    // (223 + 23 = 246). The three 19-px page buttons run leftward from the full button, and the
    // name and preset take the middle.
    EXPECT_EQ(bar.powerButton.getBounds(), R(4, 2, 25, 18));
    EXPECT_EQ(bar.fullButton.getBounds(), R(223, 2, 23, 18));
    EXPECT_EQ(bar.pageButton3.getBounds(), R(204, 2, 19, 18));
    EXPECT_EQ(bar.pageButton2.getBounds(), R(185, 2, 19, 18));
    EXPECT_EQ(bar.pageButton1.getBounds(), R(166, 2, 19, 18));
    EXPECT_EQ(bar.nameLabel.getBounds(), R(31, 2, 70, 18));
    EXPECT_EQ(bar.presetButton.getBounds(), R(105, 2, 58, 18));

    // The fixed buttons take their widths first; the name and the preset share nothing.
    bar.setBounds(0, 0, 100, 20);
    EXPECT_EQ(bar.powerButton.getBounds(), R(4, 2, 25, 18));
    // At 100 wide the full button is at 100 − 4 − 23 = 73, and page buttons 3 and 2 keep their 19
    // px down to x 35. Page button 1 gets only the 6 px between the power button's end at 29 and
    // 35.
    EXPECT_EQ(bar.fullButton.getBounds(), R(73, 2, 23, 18));
    EXPECT_EQ(bar.pageButton2.getBounds(), R(35, 2, 19, 18));
    EXPECT_EQ(bar.pageButton1.getBounds(), R(29, 2, 6, 18));
    EXPECT_EQ(bar.nameLabel.getWidth(), 0);
    EXPECT_EQ(bar.presetButton.getWidth(), 0);
    for (auto* c : bar.getChildren())
        EXPECT_GE(c->getWidth(), 0);
}

TEST_F(ControlFrameTest, LowerBarCellsAndClickRouting)
{
    rig.place(1, "Osc");
    auto& bar = rig.panel(1)->lowerBar;
    bar.setBounds(0, 0, 300, 25);
    // Six cells of 60, 44, three of 33 and one of 65, with 4-px gaps from x 4, each 24 px high,
    // ending at 292 on a 300-px bar.
    const R expected[] = {{4, 0, 60, 24},   {68, 0, 44, 24},  {116, 0, 33, 24},
                          {153, 0, 33, 24}, {190, 0, 33, 24}, {227, 0, 65, 24}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bar.getChildComponent(i)->getBounds(), expected[i]) << i;

    // At 4 × 1 every cell collapses to an empty rectangle at the left margin.
    bar.setBounds(0, 0, 4, 1);
    for (auto* c : bar.getChildren())
        EXPECT_EQ(c->getBounds(), R(4, 0, 0, 0));

    std::vector<std::string> calls;
    bar.copyMoveLeftClick = [&] { calls.push_back("copyLeft"); };
    bar.copyMoveRightClick = [&] { calls.push_back("copyRight"); };
    bar.connectionsLeftClick = [&] { calls.push_back("connLeft"); };
    bar.connectionsRightClick = [&] { calls.push_back("connRight"); };
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto right = juce::ModifierKeys::rightButtonModifier;
    const auto both = juce::ModifierKeys(left | right);
    // A press with both buttons counts as right on copy/move. The middle button and a press on the
    // MIDI button reach none of the four callbacks, and no left press on connections is made, so
    // connLeft never appears.
    bar.mouseDown(uitest::mouseEvent(bar.copyMoveButton, {}, left));
    bar.mouseDown(uitest::mouseEvent(bar.copyMoveButton, {}, both));
    bar.mouseDown(uitest::mouseEvent(bar.connectionsButton, {}, right));
    bar.mouseDown(uitest::mouseEvent(bar.connectionsButton, {}, juce::ModifierKeys::middleButtonModifier));
    bar.mouseDown(uitest::mouseEvent(bar.midiButton, {}, left));
    EXPECT_EQ(calls, (std::vector<std::string>{"copyLeft", "copyRight", "connRight"}));
}

TEST_F(ControlFrameTest, PagesAndConnectionViews)
{
    rig.place(1, "Osc");
    auto& panel = *rig.panel(1);
    panel.setBounds(0, 0, 250, 300);

    const int before = panel.layouts;
    // Showing the page that is already shown does not lay out again, so layouts rises once. Index
    // 3 is past the three pages and leaves the second page current.
    panel.showPage(1);
    panel.showPage(1);
    EXPECT_EQ(panel.layouts, before + 1);
    EXPECT_EQ(panel.currentPage, &panel.page1);
    EXPECT_TRUE(panel.page1.isVisible());
    EXPECT_FALSE(panel.page0.isVisible());
    panel.showPage(3);
    EXPECT_EQ(panel.currentPage, &panel.page1);

    // Showing the list collapses an expanded strip; the MIDI view then replaces the list.
    panel.toggleStrip();
    panel.toggleConnectionsView();
    EXPECT_FALSE(panel.stripExpanded);
    EXPECT_TRUE(panel.connectionsView.isVisible());
    // Expanding the strip while the list is shown keeps the list visible.
    panel.toggleStrip();
    EXPECT_TRUE(panel.connectionsView.isVisible());
    // The MIDI button acts asynchronously: its view replaces the list, and the strip is collapsed
    // again.
    panel.lowerBar.midiButton.triggerClick();
    uitest::pumpUntil([&] { return panel.midiConnectionsViewShown; });
    EXPECT_TRUE(panel.midiConnectionsView.isVisible());
    EXPECT_FALSE(panel.connectionsView.isVisible());
    EXPECT_FALSE(panel.stripExpanded);
    // From the MIDI view, toggleConnectionsView switches to the list, and a second call hides the
    // list.
    panel.toggleConnectionsView();
    EXPECT_TRUE(panel.connectionsViewShown);
    EXPECT_FALSE(panel.midiConnectionsViewShown);
    panel.toggleConnectionsView();
    EXPECT_FALSE(panel.connectionsView.isVisible());

    // A page button shows its page and hides the views, but not the preset overlay.
    panel.toggleMidiConnectionsView();
    panel.presetOverlay.setVisible(true);
    // Page button 3 shows the third page. Only the current page's button stays toggled on.
    panel.topBar.pageButton3.triggerClick();
    uitest::pumpUntil([&] { return panel.currentPage == &panel.page2; });
    EXPECT_FALSE(panel.midiConnectionsView.isVisible());
    EXPECT_FALSE(panel.midiConnectionsViewShown);
    EXPECT_TRUE(panel.presetOverlay.isVisible());
    EXPECT_FALSE(panel.topBar.pageButton1.getToggleState());
    EXPECT_TRUE(panel.topBar.pageButton3.getToggleState());
}
} // namespace

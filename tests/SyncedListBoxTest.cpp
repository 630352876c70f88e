/*
 * Tests list boxes that share one vertical scroll position through an int and a leader pointer
 * owned by their parent. The wheel is routed through the window peer, so the toolkit's own event
 * path decides which list receives it. The test then waits for the other lists to follow. The list
 * the wheel last touched becomes the leader, and its position is written back to the shared value.
 */
#include "ui/kit/SyncedListBox.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct Rows : public juce::ListBoxModel
{
    // The content is 200 rows of 20 px, which is 4000 px, in a 200 px tall view, so there is
    // plenty of room to scroll.
    int getNumRows() override { return 200; }
    void paintListBoxItem(int, juce::Graphics& g, int, int, bool) override { g.fillAll(juce::Colours::darkgrey); }
};

// Three synchronised columns in a real window, so wheel events travel the toolkit's own route.
struct Columns : public juce::Component
{
    Columns()
    {
        for (auto* list : {&first, &second, &third})
        {
            list->setModel(&rows);
            list->setRowHeight(20);
            addAndMakeVisible(list);
        }
        setSize(300, 200);
        first.setBounds(0, 0, 100, 200);
        second.setBounds(100, 0, 100, 200);
        third.setBounds(200, 0, 100, 200);
    }

    void wheelOver(juce::Component& list, float deltaY)
    {
        // The list's centre is converted into this component's coordinates, because the window
        // peer belongs to this top-level component.
        const auto centre = getLocalPoint(&list, list.getLocalBounds().getCentre()).toFloat();
        juce::MouseWheelDetails wheel{0.0f, deltaY, false, false, false};
        getPeer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, centre,
                                    juce::Time::currentTimeMillis(), wheel);
    }

    // The rows, sharedY and leader are declared before the lists, which take pointers to them.
    // Members are destroyed in reverse order, so the lists go before the model and shared state
    // they point at.
    Rows rows;
    int sharedY = 0;
    bma::ui::SyncedListBox* leader = nullptr;
    bma::ui::SyncedListBox first{&sharedY, &leader};
    bma::ui::SyncedListBox second{&sharedY, &leader};
    bma::ui::SyncedListBox third{&sharedY, &leader};
};

int scrollY(bma::ui::SyncedListBox& list)
{
    return list.getViewport()->getViewPositionY();
}
} // namespace

TEST(SyncedListBoxes, TheListScrolledLastLeadsTheOthers)
{
    Columns columns;
    columns.addToDesktop(0);
    columns.setVisible(true);
    ASSERT_NE(columns.getPeer(), nullptr);

    // The vertical scroll bar is expected to stay hidden even though the content overflows the
    // view.
    EXPECT_FALSE(columns.first.getViewport()->getVerticalScrollBar().isVisible());

    // Before any wheel movement every list follows the owner's value.
    columns.sharedY = 60;
    // Syncing is not immediate, so the test pumps the message loop until the other lists reach the
    // position.
    ASSERT_TRUE(uitest::pumpUntil([&] { return scrollY(columns.first) == 60 && scrollY(columns.third) == 60; }));

    // A negative deltaY moves the view down, so the position has to grow beyond 60.
    columns.wheelOver(columns.second, -1.0f);
    EXPECT_EQ(columns.leader, &columns.second);
    const int scrolled = scrollY(columns.second);
    EXPECT_GT(scrolled, 60);
    ASSERT_TRUE(
        uitest::pumpUntil([&] { return scrollY(columns.first) == scrolled && scrollY(columns.third) == scrolled; }));

    columns.wheelOver(columns.first, -1.0f);
    EXPECT_EQ(columns.leader, &columns.first);
    const int further = scrollY(columns.first);
    EXPECT_GT(further, scrolled);
    ASSERT_TRUE(uitest::pumpUntil([&] { return scrollY(columns.second) == further; }));
    EXPECT_EQ(columns.sharedY, further);
}

/*
 * Exercises the UI kit widgets against their Parameters. A LabeledSelector fills its combo box
 * from a list of values and a text function, then maps the selected id to the parameter's
 * position. A ToggleButton mirrors a parameter as on or off. A Grid places shared child components
 * in rows and columns. The tests read bounds and ids straight from public members, so any layout
 * must already have happened inside setBounds, setSize, addItem or setItem.
 */
#include "support/UiTestSupport.h"
#include "ui/kit/Grid.h"
#include "ui/kit/LabeledSelector.h"
#include "ui/kit/NoteNames.h"
#include "ui/kit/ToggleButton.h"

#include <gtest/gtest.h>

TEST(LabeledSelectors, ChromaticNotesSelectAndWriteThePosition)
{
    Parameter key("key", 0.0f, 11.0f, 0.0f);
    key.setValue(3.0f);
    bma::ui::LabeledSelector selector("Key");
    selector.setup(
        chromaticNotes, [](int note) { return noteName(static_cast<Note>(note)); }, key);

    ASSERT_EQ(selector.box.getNumItems(), 12);
    EXPECT_EQ(selector.box.getText(), "D#/Eb"); // the parameter holds the position, id = position + 1
    EXPECT_EQ(selector.box.getItemText(11), "B");

    // A synchronous notification writes back at once: id 1 stores position 0, and id 12 stores
    // position 11.
    selector.box.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(key.getValue(), 0.0f);
    selector.box.setSelectedId(12, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(key.getValue(), 11.0f);
}

TEST(LabeledSelectors, EmptyTextsAddNoItemAndUnknownValuesSelectNothing)
{
    enum class Mode
    {
        a,
        b,
        c
    };
    const std::array<Mode, 3> modes{Mode::a, Mode::b, Mode::c};
    Parameter mode("mode", 0.0f, 10.0f, 0.0f);
    mode.setValue(7.0f);
    bma::ui::LabeledSelector selector;
    selector.setup(
        modes, [](int m) { return m == 1 ? std::string_view() : std::string_view(m == 0 ? "A" : "C"); }, mode);

    // The empty text for Mode::b adds no item, yet Mode::c keeps id 3 (position 2 plus one), so
    // ids follow positions rather than item indices. Value 7 matches no id, so the selection stays
    // at 0.
    EXPECT_EQ(selector.box.getNumItems(), 2);
    EXPECT_EQ(selector.box.getItemId(1), 3);
    EXPECT_EQ(selector.box.getSelectedId(), 0);
    selector.box.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(mode.getValue(), 2.0f);
}

TEST(LabeledSelectors, TitleAboveACentredBox)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> title, box;
    };
    // At 300 wide, the title and the box are 150 wide and centred at x 75, which is (300 - 150) /
    // 2. At 100 wide, they take the whole width. The title gets the top 40 pixels and the box the
    // next 25.
    const Case cases[] = {
        {100, {0, 0, 100, 40}, {0, 40, 100, 25}},
        {300, {75, 0, 150, 40}, {75, 40, 150, 25}},
    };
    for (const auto& c : cases)
    {
        bma::ui::LabeledSelector selector("Mode");
        selector.setBounds(0, 0, c.width, 80);
        EXPECT_EQ(selector.titleLabel.getBounds(), c.title);
        EXPECT_EQ(selector.box.getBounds(), c.box);
        EXPECT_EQ(selector.titleLabel.getText(), "Mode");
    }
}

TEST(ToggleButtons, StartFromTheParameterAndWriteOneOrZero)
{
    Parameter p("retrigger", 0.0f, 1.0f, 0.0f);
    // A value of 0.5 reads as on, and each click then writes exactly 0 or 1. Clicks take effect
    // through the message loop, so it is pumped until the state flips.
    p.setValue(0.5f);
    bma::ui::ToggleButton button("Retrigger");
    button.setup(p);
    EXPECT_TRUE(button.getToggleState());

    button.triggerClick();
    uitest::pumpUntil([&] { return !button.getToggleState(); });
    EXPECT_FLOAT_EQ(p.getValue(), 0.0f);
    button.triggerClick();
    uitest::pumpUntil([&] { return button.getToggleState(); });
    EXPECT_FLOAT_EQ(p.getValue(), 1.0f);
}

TEST(Grids, RowsAndCellsShareTheSizeWithTheLastRowTakingTheRest)
{
    struct Case
    {
        int columns, items, width, height;
        int lastIndex;
        juce::Rectangle<int> first, last;
    };
    // First case: 60 items in 4 columns make 15 rows. 4514 / 15 rounds down to 300 per row, so the
    // last row takes 4514 - 14 * 300 = 314, and item 59 lands at x 750, y 4200. Second case: 1003
    // / 4 leaves 3 spare pixels and the cells start at x 1. Third case: 100 / 15 gives rows of 6
    // and a last row of 16.
    const Case cases[] = {
        {4, 60, 1000, 4514, 59, {0, 0, 250, 300}, {750, 4200, 250, 314}},
        {4, 5, 1003, 200, 4, {1, 0, 250, 100}, {1, 100, 250, 100}},
        {1, 15, 100, 100, 14, {0, 0, 100, 6}, {0, 84, 100, 16}},
    };
    for (const auto& c : cases)
    {
        bma::ui::Grid grid(c.columns);
        grid.setSize(c.width, c.height);
        for (int i = 0; i < c.items; ++i)
            grid.addItem(std::make_shared<juce::Component>());
        EXPECT_EQ(grid.items.front()->getBounds(), c.first) << c.items;
        EXPECT_EQ(grid.items[(size_t)c.lastIndex]->getBounds(), c.last) << c.items;
        EXPECT_TRUE(grid.items.back()->isVisible());
    }
}

TEST(Grids, SetItemReplacesInRangeAndClearReleasesShares)
{
    bma::ui::Grid grid(2);
    grid.setSize(200, 100);
    auto kept = std::make_shared<juce::Component>();
    grid.addItem(kept);
    grid.addItem(std::make_shared<juce::Component>());

    auto replacement = std::make_shared<juce::Component>();
    // Replacing item 0 detaches the old component and drops the grid's share of it. The new one
    // takes cell 0, which is half of 200 wide and the single row's full 100 high.
    grid.setItem(0, replacement);
    EXPECT_EQ(kept->getParentComponent(), nullptr);
    EXPECT_EQ(kept.use_count(), 1);
    EXPECT_EQ(replacement->getParentComponent(), &grid);
    EXPECT_EQ(replacement->getBounds(), juce::Rectangle<int>(0, 0, 100, 100));

    auto ignored = std::make_shared<juce::Component>();
    // Indices past the end or below zero are ignored, and the grid keeps no share of the
    // component.
    grid.setItem(2, ignored);
    grid.setItem(-1, ignored);
    EXPECT_EQ(ignored.use_count(), 1);
    EXPECT_EQ(grid.getNumChildComponents(), 2);

    // clear removes every child and releases every share the grid held.
    grid.clear();
    EXPECT_EQ(grid.getNumChildComponents(), 0);
    EXPECT_TRUE(grid.items.empty());
    EXPECT_EQ(replacement.use_count(), 1);
}

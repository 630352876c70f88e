/*
 * Pins the panel and kit layout helpers to exact pixel results. Each test hands a helper a
 * rectangle and a list of bare components, then compares the bounds it set against numbers worked
 * out by hand. Parts owns the components and keeps the juce::Array of raw pointers the helpers
 * take, so results can be read back by index. Empty lists and negative or too-small areas are
 * included to show they give empty results and do not fail.
 */
#include "ui/kit/LayoutUtilities.h"
#include "ui/kit/NoteNames.h"
#include "ui/panels/PanelLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
struct Parts
{
    explicit Parts(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            owned.push_back(std::make_unique<juce::Component>());
            pointers.add(owned.back().get());
        }
    }

    // Returns the bounds that the last layout call gave to part i.
    juce::Rectangle<int> operator[](int i) const { return owned[(size_t)i]->getBounds(); }

    std::vector<std::unique_ptr<juce::Component>> owned;
    juce::Array<juce::Component*> pointers;
};
} // namespace

TEST(PanelLayout, SplitIntoRowsGivesTheRemainderToTheLastRow)
{
    // 100 / 3 gives rows of 33, and the last row takes the spare pixel: 33 + 33 + 34.
    const auto three = splitIntoRows({5, 10, 80, 100}, 3);
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[0], juce::Rectangle<int>(5, 10, 80, 33));
    EXPECT_EQ(three[1], juce::Rectangle<int>(5, 43, 80, 33));
    EXPECT_EQ(three[2], juce::Rectangle<int>(5, 76, 80, 34));

    for (int n : {0, 1})
    {
        const auto whole = splitIntoRows({5, 10, 80, 100}, n);
        ASSERT_EQ(whole.size(), 1);
        EXPECT_EQ(whole[0], juce::Rectangle<int>(5, 10, 80, 100));
    }

    // A negative size yields rows of zero width and height, never negative ones.
    for (const auto& row : splitIntoRows({0, 0, -4, -9}, 2))
        EXPECT_TRUE(row.getWidth() == 0 && row.getHeight() == 0);
}

TEST(PanelLayout, DialRowsAreSquaresSpreadOrPacked)
{
    Parts spread(3);
    // Each square is 0.95 x 100 = 95 and sits 2.5 px from the top. 115 / 6 ≈ 19.2 makes each outer
    // gap, and twice that, 38.3, makes each inner gap.
    layoutDialRow({0, 0, 400, 100}, spread.pointers, 0.0f);
    EXPECT_EQ(spread[0].getWidth(), 95);
    EXPECT_EQ(spread[0].getHeight(), 95);
    // 115 px left over, shared equally around the three squares.
    EXPECT_NEAR(spread[0].getX(), 19.2, 1);
    EXPECT_NEAR(spread[1].getX() - spread[0].getRight(), 38.3, 1);
    EXPECT_NEAR(spread[0].getY(), 2.5, 1);

    // A centred group with 2.5 px of margin at either side of each square.
    Parts packed(3);
    layoutDialRow({0, 0, 400, 100}, packed.pointers, 5.0f);
    // Three squares of 95 with 2.5 px either side make 300, centred in 400: 50 + 2.5 = 52.5.
    EXPECT_NEAR(packed[0].getX(), 52.5, 1);
    EXPECT_NEAR(packed[1].getX() - packed[0].getRight(), 5, 1);

    Parts single(1);
    layoutDialRow({0, 0, 1000, 800}, single.pointers, 0.0f);
    // In a 1000 x 800 area the square stops at 300 and is centred: (1000 - 300) / 2 = 350 and (800
    // - 300) / 2 = 250.
    EXPECT_EQ(single[0], juce::Rectangle<int>(350, 250, 300, 300));

    // An empty list must return without failing.
    layoutDialRow({0, 0, 100, 100}, {}, 0.0f);
}

TEST(PanelLayout, SliderRowIsCentredAndBounded)
{
    Parts one(1);
    layoutSliderRow({0, 0, 500, 100}, one.pointers, 0.0f);
    // The one slider gets 300 x 60, centred in 500 x 100.
    EXPECT_EQ(one[0], juce::Rectangle<int>(100, 20, 300, 60));
}

TEST(PanelLayout, DialRowsKeepTheLowest20PixelsFree)
{
    Parts top(2), bottom(2);
    // The 20 px kept free leave 100 px for the two rows.
    layoutDialRows({0, 0, 400, 120}, {top.pointers, bottom.pointers}, 0.0f);
    // Rows of 50 px: squares of 47 centred in each.
    EXPECT_EQ(top[0].getHeight(), 47);
    EXPECT_NEAR(top[0].getCentreY(), 25, 1);
    EXPECT_NEAR(bottom[0].getCentreY(), 75, 1);

    Parts top2(2), bottom2(2);
    // layoutTwoDialRows must give the same bounds as layoutDialRows given the same two rows.
    layoutTwoDialRows({0, 0, 400, 120}, top2.pointers, bottom2.pointers, 0.0f);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(top2[i], top[i]);
        EXPECT_EQ(bottom2[i], bottom[i]);
    }

    Parts tinyTop(1), tinyBottom(1);
    // 15 px is less than the 20 kept free, so no height remains and the squares collapse to zero.
    layoutTwoDialRows({0, 0, 400, 15}, tinyTop.pointers, tinyBottom.pointers, 0.0f);
    EXPECT_EQ(tinyTop[0].getHeight(), 0);
    EXPECT_EQ(tinyBottom[0].getHeight(), 0);
}

TEST(PanelLayout, EditorDialRowsShareTheWholeHeight)
{
    Parts top(5), bottom(5);
    layoutEditorDialRows({10, 10, 530, 381}, {top.pointers, bottom.pointers}, 0.0f);
    // Rows of 190 and 191 px, none kept free: squares of min(530 / 5, 0.95 x 190) = 106.
    EXPECT_EQ(top[0].getWidth(), 106);
    EXPECT_NEAR(top[0].getCentreY(), 10 + 95, 1);
    // The bottom row starts at 10 + 190 = 200 and is 191 tall, so its centre is 95.5 below that.
    EXPECT_NEAR(bottom[4].getCentreY(), 200 + 95.5, 1);
    // Five squares fill the 530 px exactly.
    EXPECT_NEAR(bottom[4].getCentreX(), 10 + 530 - 53, 1);
}

TEST(PanelLayout, VerticalSliderRowsAreSpreadAndShrinkToFit)
{
    Parts sliders(4);
    layoutVerticalSliderRow({5, 27, 290, 190}, sliders.pointers);
    // Four items of 64 px (slider and margins) with the 34 px left over spread around them.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(sliders[i].getWidth(), 60);
        EXPECT_EQ(sliders[i].getHeight(), 180);
        EXPECT_NEAR(sliders[i].getCentreY(), 27 + 95, 1);
        // Item i starts at 5 + 4.25 of outer space + 2 of margin, then steps by 64 + 2 x 4.25 =
        // 72.5.
        EXPECT_NEAR(sliders[i].getX(), 5 + 4.25 + 2 + i * (64 + 8.5), 1);
    }

    layoutVerticalSliderRow({0, 0, 290, 100}, sliders.pointers);
    // In 100 px the sliders take the full height rather than 180.
    EXPECT_EQ(sliders[0].getHeight(), 100);

    // Too narrow for four sliders of 60: they share the width.
    layoutVerticalSliderRow({0, 0, 200, 100}, sliders.pointers);
    EXPECT_LE(sliders[3].getRight(), 200);
    // 200 / 4 = 50 per item, less 4 px of margins, gives about 46.
    EXPECT_NEAR(sliders[0].getWidth(), 46, 1);

    layoutVerticalSliderRow({0, 0, -5, -5}, sliders.pointers);
    EXPECT_EQ(sliders[0].getHeight(), 0);
}

TEST(LayoutUtilities, ButtonRowsAndTwoColumns)
{
    Parts one(1);
    layoutButtonRow({0, 0, 400, 35}, one.pointers, 0.0f);
    // One button gets 150 x 25, centred: (400 - 150) / 2 = 125 and (35 - 25) / 2 = 5.
    EXPECT_EQ(one[0], juce::Rectangle<int>(125, 5, 150, 25));

    Parts three(3);
    layoutButtonRow({0, 0, 600, 35}, three.pointers, 10.0f);
    // Three buttons of 150 plus two gaps of 10 make 470, so the group starts at (600 - 470) / 2 =
    // 65.
    EXPECT_EQ(three[0], juce::Rectangle<int>(65, 5, 150, 25));
    EXPECT_EQ(three[1].getX() - three[0].getRight(), 10);

    layoutButtonRow({0, 0, 400, 35}, {}, 0.0f);

    const auto columns = splitIntoTwoColumns({0, 0, 801, 400}, 3);
    ASSERT_EQ(columns.size(), 2);
    // 801 splits into halves of 400, dropping the odd pixel, and each half is inset by 3 on every
    // side: 3 + 394 + 3.
    EXPECT_EQ(columns[0], juce::Rectangle<int>(3, 3, 394, 394));
    EXPECT_EQ(columns[1], juce::Rectangle<int>(403, 3, 394, 394));

    // Padding of 3 on each side of a 4 px area leaves nothing, so both columns are empty.
    for (const auto& column : splitIntoTwoColumns({0, 0, 4, 4}, 3))
        EXPECT_TRUE(column.isEmpty());
}

TEST(NoteNames, SharpSpellingsHaveCombinedNames)
{
    const char* expected[] = {"C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B"};
    for (int semitone = 0; semitone < 12; ++semitone)
        EXPECT_EQ(noteName(chromaticNotes[(size_t)semitone]), expected[semitone]);

    // chromaticNotes holds the sharp spellings. The flat enumerators and the out-of-range value 17
    // have no name of their own and give UNKNOWN.
    for (auto flat : {Note::DFlat, Note::EFlat, Note::GFlat, Note::AFlat, Note::BFlat, static_cast<Note>(17)})
        EXPECT_EQ(noteName(flat), "UNKNOWN");
}

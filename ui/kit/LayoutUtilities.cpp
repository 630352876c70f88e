/*
 * Helpers that place components in a row with a FlexBox, or split an area into two inset columns.
 */
#include "ui/kit/LayoutUtilities.h"

void layoutItemsInRow(juce::Rectangle<float> area, const juce::Array<juce::Component*>& items, float gap,
                      float itemWidth, float itemHeight)
{
    if (items.isEmpty())
        return;

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::center;
    box.justifyContent =
        gap > 0.0f ? juce::FlexBox::JustifyContent::center : juce::FlexBox::JustifyContent::spaceAround;

    for (auto* item : items)
        box.items.add(juce::FlexItem(*item)
                          .withWidth(juce::jmax(itemWidth, 0.0f))
                          .withHeight(juce::jmax(itemHeight, 0.0f))
                          .withMargin(juce::FlexItem::Margin(0.0f, gap / 2.0f, 0.0f, gap / 2.0f)));

    box.performLayout(area);
}

void layoutButtonRow(juce::Rectangle<int> bounds, juce::Array<juce::Component*> items, float gap)
{
    if (items.isEmpty())
        return;

    // Each button gets an equal share of the width, capped at 150 px, so 4 buttons in 400 px are
    // 100 px wide; the height is at most 25 px.
    const float width = juce::jlimit(0.0f, 150.0f, (float)bounds.getWidth() / (float)items.size());
    const float height = (float)juce::jmin(25, juce::jmax(bounds.getHeight(), 0));
    layoutItemsInRow(bounds.toFloat(), items, gap, width, height);
}

juce::Array<juce::Rectangle<int>> splitIntoTwoColumns(juce::Rectangle<int> area, int inset)
{
    // An odd width drops one pixel, so 101 px gives two 50 px columns; each column is then inset
    // on all sides, never below zero size.
    const int half = area.getWidth() / 2;
    auto shrink = [inset](int x, int y, int w, int h)
    { return juce::Rectangle<int>(x + inset, y + inset, juce::jmax(w - 2 * inset, 0), juce::jmax(h - 2 * inset, 0)); };
    return {shrink(area.getX(), area.getY(), half, area.getHeight()),
            shrink(area.getX() + half, area.getY(), half, area.getHeight())};
}

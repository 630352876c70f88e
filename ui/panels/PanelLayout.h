#pragma once

#include "ui/kit/LayoutUtilities.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Row layouts of the module panels and full editors. Rows are placed at integer positions; the
// items inside a row are placed by a FlexBox. Sizes that a too small area would make negative
// become 0.

// Cuts area into n rows from the top; the last row takes the remainder. n <= 1 gives the area.
inline juce::Array<juce::Rectangle<int>> splitIntoRows(juce::Rectangle<int> area, int n)
{
    juce::Rectangle<int> remaining(area.getX(), area.getY(), juce::jmax(area.getWidth(), 0),
                                   juce::jmax(area.getHeight(), 0));
    juce::Array<juce::Rectangle<int>> rows;

    if (n >= 2)
    {
        const int rowHeight = remaining.getHeight() / n;
        for (int i = 0; i < n - 1; ++i)
            rows.add(remaining.removeFromTop(juce::jmin(rowHeight, remaining.getHeight())));
    }
    rows.add(remaining);
    return rows;
}

// Shared by the row layouts: one FlexBox row of equal items in area (a negative size taken as 0).
inline void layoutFlexRow(juce::Rectangle<int> area, const juce::Array<juce::Component*>& components, float gap,
                          float itemWidth, float itemHeight)
{
    layoutItemsInRow(juce::Rectangle<float>((float)area.getX(), (float)area.getY(),
                                            (float)juce::jmax(area.getWidth(), 0),
                                            (float)juce::jmax(area.getHeight(), 0)),
                     components, gap, itemWidth, itemHeight);
}

// One row of square dials: side min(width / count, 0.95 x height, 300).
inline void layoutDialRow(juce::Rectangle<int> area, juce::Array<juce::Component*> components, float gap)
{
    if (components.isEmpty())
        return;

    const float side = juce::jmin((float)area.getWidth() / (float)components.size(),
                                  0.95f * (float)juce::jmax(area.getHeight(), 0), 300.0f);
    layoutFlexRow(area, components, gap, side, side);
}

// One row of horizontal sliders, each at most 300 wide and 60 high.
inline void layoutSliderRow(juce::Rectangle<int> area, juce::Array<juce::Component*> components, float gap)
{
    if (components.isEmpty())
        return;

    const float width = juce::jmin((float)area.getWidth() / (float)components.size(), 300.0f);
    const float height = (float)juce::jmin(juce::jmax(area.getHeight(), 0), 60);
    layoutFlexRow(area, components, gap, width, height);
}

// Rows of dials over the whole area: each row but the last takes height / rows from the top, the
// last row the rest.
inline void layoutEditorDialRows(juce::Rectangle<int> area, juce::Array<juce::Array<juce::Component*>> rows, float gap)
{
    if (rows.isEmpty())
        return;

    juce::Rectangle<int> remaining(area.getX(), area.getY(), area.getWidth(), juce::jmax(area.getHeight(), 0));
    const int rowHeight = remaining.getHeight() / rows.size();

    for (int i = 0; i < rows.size() - 1; ++i)
        layoutDialRow(remaining.removeFromTop(juce::jmin(rowHeight, remaining.getHeight())), rows.getReference(i), gap);
    layoutDialRow(remaining, rows.getLast(), gap);
}

// Rows of dials from the top of area; its lowest 20 pixels stay empty.
inline void layoutDialRows(juce::Rectangle<int> area, juce::Array<juce::Array<juce::Component*>> rows, float gap)
{
    const int height = juce::jmax(area.getHeight(), 0);
    layoutEditorDialRows({area.getX(), area.getY(), area.getWidth(), height - juce::jmin(height, 20)}, std::move(rows),
                         gap);
}

// Two rows of dials, the same placement as layoutDialRows with those two rows.
inline void layoutTwoDialRows(juce::Rectangle<int> area, juce::Array<juce::Component*> topRow,
                              juce::Array<juce::Component*> bottomRow, float gap)
{
    const int height = juce::jmax(area.getHeight(), 0);
    const int h = height - juce::jmin(height, 20);
    layoutDialRow({area.getX(), area.getY(), area.getWidth(), h / 2}, topRow, gap);
    layoutDialRow({area.getX(), area.getY() + h / 2, area.getWidth(), h - h / 2}, bottomRow, gap);
}

// A row of vertical sliders on a panel page: each 60 wide and min(area height, 180) tall with 2 px
// of margin all round, centred vertically and spread with equal space around them; they shrink
// when the row is too narrow for them.
inline void layoutVerticalSliderRow(juce::Rectangle<int> area, juce::Array<juce::Component*> components)
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::center;
    box.justifyContent = juce::FlexBox::JustifyContent::spaceAround;

    const float height = (float)juce::jmin(juce::jmax(area.getHeight(), 0), 180);
    for (auto* component : components)
        box.items.add(juce::FlexItem(*component).withWidth(60.0f).withHeight(height).withMargin(2.0f));

    box.performLayout(juce::Rectangle<float>((float)area.getX(), (float)area.getY(),
                                             (float)juce::jmax(area.getWidth(), 0),
                                             (float)juce::jmax(area.getHeight(), 0)));
}

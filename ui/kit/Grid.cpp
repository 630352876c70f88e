/*
 * Places the shared items in equal cells, filling row by row, and lays them out again after every
 * add or replace.
 */
#include "ui/kit/Grid.h"

#include <cmath>

namespace bma::ui
{
Grid::Grid(int columnCount) : columns(juce::jmax(1, columnCount)) {}

Grid::~Grid() = default;

void Grid::addItem(std::shared_ptr<juce::Component> item)
{
    addAndMakeVisible(item.get());
    items.push_back(std::move(item));
    resized();
}

void Grid::setItem(int index, std::shared_ptr<juce::Component> item)
{
    if (index < 0 || index >= (int)items.size())
        return;

    removeChildComponent(items[(size_t)index].get());
    items[(size_t)index] = std::move(item);
    addAndMakeVisible(items[(size_t)index].get());
    resized();
}

void Grid::clear()
{
    // The loop counts down because removing a child shifts the later indices; it also removes
    // children that are not items.
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent(i);
    items.clear();
}

void Grid::resized()
{
    const int n = (int)items.size();
    if (n == 0)
        return;

    // columns is public and may change after construction, so it is clamped again here.
    const int c = juce::jmax(1, columns);
    const int rows = (int)std::ceil((double)n / (double)c);
    const int w = getWidth();
    const int h = getHeight();
    const int rowHeight = h / rows;
    const int cellWidth = w / c;
    // The width left over by the integer division centres the cells; for example, 103 px in 4
    // columns gives 25 px cells starting at x 1.
    const int left = (w % c) / 2;

    for (int i = 0; i < n; ++i)
    {
        const int row = i / c;
        const int column = i % c;
        // The last row takes the height lost to rounding: 100 px in 3 rows gives 33, 33 and 34.
        const int height = row == rows - 1 ? h - (rows - 1) * rowHeight : rowHeight;
        items[(size_t)i]->setBounds(left + column * cellWidth, row * rowHeight, cellWidth, height);
    }
}
} // namespace bma::ui

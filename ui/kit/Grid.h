#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace bma::ui
{
// Lays out shared child components row by row in a fixed number of columns. The grid shares
// ownership of its items with whoever else holds them.
class Grid : public juce::Component
{
  public:
    explicit Grid(int columns);
    ~Grid() override;

    void addItem(std::shared_ptr<juce::Component> item);
    // Replaces the item at index; any other index is ignored.
    void setItem(int index, std::shared_ptr<juce::Component> item);
    // Removes every child and drops the items; does not lay out.
    void clear();

    void resized() override;

    int columns;
    std::vector<std::shared_ptr<juce::Component>> items;
};
} // namespace bma::ui

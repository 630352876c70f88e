#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One FlexBox row of equal items (sizes below 0 taken as 0) in area: as a centred group with gap
// pixels between neighbours when gap > 0, else with equal space around each.
void layoutItemsInRow(juce::Rectangle<float> area, const juce::Array<juce::Component*>& items, float gap,
                      float itemWidth, float itemHeight);

// Places a row of buttons (at most 150 x 25 each, centred vertically) in bounds: as a centred
// group with gap pixels between neighbours when gap > 0, else with equal space around each.
void layoutButtonRow(juce::Rectangle<int> bounds, juce::Array<juce::Component*> items, float gap);

// The left and right halves of area, each shrunk by inset on all sides.
juce::Array<juce::Rectangle<int>> splitIntoTwoColumns(juce::Rectangle<int> area, int inset);

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's resize limits: at least 1250 by 600, at most 3000 wide.
struct EditorSizeLimits
{
    static constexpr int minWidth = 1250;
    static constexpr int minHeight = 600;
    static constexpr int maxWidth = 3000;
    static constexpr int maxHeight = 1000000;
};

// The size an editor asks for before its limits apply: the standalone program takes the whole
// display less 50 by 150; the plug-in 95 per cent of the display's user area less 20 pixels on
// each side, at least 1250 by 600 and never larger than that area.
juce::Point<int> requestedEditorSize(bool standalone, juce::Rectangle<int> totalArea, juce::Rectangle<int> userArea);

// A size forced into the editor's resize limits.
juce::Point<int> constrainedEditorSize(juce::Point<int> size);

// The editor's first size on a display; without a display (a headless run) the areas count as
// empty, which ends at the minimum size.
juce::Point<int> firstEditorSize(bool standalone, const juce::Displays::Display* display);

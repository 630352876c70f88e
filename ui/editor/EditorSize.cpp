/*
 * Computes the editor's first size. requestedEditorSize derives a wish from the display's areas,
 * and constrainedEditorSize clamps it into EditorSizeLimits.
 */
#include "ui/editor/EditorSize.h"

juce::Point<int> requestedEditorSize(bool standalone, juce::Rectangle<int> totalArea, juce::Rectangle<int> userArea)
{
    if (standalone)
        return {totalArea.getWidth() - 50, totalArea.getHeight() - 150};

    const int w = juce::jmax(0, userArea.getWidth() - 40);
    const int h = juce::jmax(0, userArea.getHeight() - 40);
    // For a 1920 by 1040 user area: 1880 * 95 / 100 = 1786 and 1000 * 95 / 100 = 950, giving 1786
    // by 950. For a 1280-wide area the width stays 1240 (under 1250) until the limits raise it.
    return {juce::jmin(w, juce::jmax(EditorSizeLimits::minWidth, w * 95 / 100)),
            juce::jmin(h, juce::jmax(EditorSizeLimits::minHeight, h * 95 / 100))};
}

juce::Point<int> constrainedEditorSize(juce::Point<int> size)
{
    return {juce::jlimit(EditorSizeLimits::minWidth, EditorSizeLimits::maxWidth, size.x),
            juce::jlimit(EditorSizeLimits::minHeight, EditorSizeLimits::maxHeight, size.y)};
}

juce::Point<int> firstEditorSize(bool standalone, const juce::Displays::Display* display)
{
    const auto totalArea = display != nullptr ? display->totalArea : juce::Rectangle<int>();
    const auto userArea = display != nullptr ? display->userArea : juce::Rectangle<int>();
    return constrainedEditorSize(requestedEditorSize(standalone, totalArea, userArea));
}

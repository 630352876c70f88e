#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The press handling shared by the strip's chips and the connection rows: a press with the right
// button calls onRightClick when it is set; any other press does nothing.
class RightClickComponent : public juce::Component
{
  public:
    std::function<void()> onRightClick;

    void mouseDown(const juce::MouseEvent& event) override
    {
        if (event.mods.isRightButtonDown() && onRightClick)
            onRightClick();
    }
};

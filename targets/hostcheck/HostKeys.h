#pragma once

namespace juce
{
class Component;
}

// Types the right arrow key into every X window inside `window`'s own (the plug-in's editor is
// embedded in one of them), as the X server delivers a key the user presses there. Message
// thread; does nothing for a window not on an X display.
void pressRightArrowInside(juce::Component& window);

/*
 * Only a hidden window gets new content, and setContentOwned deletes the editor it owned before,
 * so each opening after a close starts from a fresh editor.
 */
#include "ui/panels/FullEditorWindow.h"

void openFullEditorWindow(juce::DocumentWindow& window, int width,
                          const std::function<juce::Component*()>& createEditor)
{
    if (!window.isVisible())
    {
        window.setContentOwned(createEditor(), true);
        window.setResizable(true, true);
        window.setUsingNativeTitleBar(true);
        window.setAlwaysOnTop(true);
        window.setResizeLimits(900, 600, 10000, 10000);
        window.centreWithSize(width, 750);
    }
    window.setAlwaysOnTop(true);
    if (!window.isOnDesktop())
        window.addToDesktop();
    window.setVisible(true);
    window.toFront(true);
}

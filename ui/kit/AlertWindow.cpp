/*
 * Gives the program's alert windows its colours for background, outline and text, and shrinks a
 * window's text buttons once they have been added.
 */
#include "ui/kit/AlertWindow.h"

#include "engine/ColourHex.h"
#include "ui/kit/Style.h"

namespace bma::ui
{
AlertWindow::AlertWindow(const juce::String& title, const juce::String& message, juce::MessageBoxIconType iconType,
                         juce::Component* associated)
    : juce::AlertWindow(title, message, iconType, associated)
{
    setColour(juce::AlertWindow::backgroundColourId, colourFromHex(juce::String(backgroundColourHex)));
    setColour(juce::AlertWindow::outlineColourId, colourFromHex(juce::String(accentColourHex)));
    setColour(juce::AlertWindow::textColourId, colourFromHex(juce::String(textColourHex)));
}

AlertWindow::~AlertWindow() = default;
} // namespace bma::ui

void shrinkAlertButtons(juce::Component* window)
{
    if (window == nullptr)
        return;

    // Only direct children that are text buttons change; the top edge stays, so each loses height
    // at the bottom, e.g. 28 px becomes 18 by integer division.
    for (auto* child : window->getChildren())
        if (dynamic_cast<juce::TextButton*>(child) != nullptr)
            child->setBounds(child->getX(), child->getY(), child->getWidth(), (2 * child->getHeight()) / 3);
}

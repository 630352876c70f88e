#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bma::ui
{
// A juce::AlertWindow in the program's colours, set on the window itself so they hold under any
// look-and-feel.
class AlertWindow : public juce::AlertWindow
{
  public:
    AlertWindow(const juce::String& title, const juce::String& message, juce::MessageBoxIconType iconType,
                juce::Component* associated = nullptr);
    ~AlertWindow() override;
};
} // namespace bma::ui

// Makes every text button child of the window two thirds as high, keeping its position and
// width. Called once, after the last button is added; a null window does nothing.
void shrinkAlertButtons(juce::Component* window);

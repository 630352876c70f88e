/*
 * Tests two behaviours of the project's AlertWindow. shrinkAlertButtons resizes only the window's
 * TextButtons, and the alert keeps its own colours when a module's look-and-feel is applied.
 */
#include "ui/kit/AlertWindow.h"
#include "support/UiTestSupport.h"
#include "ui/kit/Style.h"

#include <gtest/gtest.h>

TEST(AlertWindows, ButtonsShrinkToTwoThirdsKeepingTheirTop)
{
    bma::ui::AlertWindow window("Title", "Message", juce::MessageBoxIconType::NoIcon);
    window.addButton("OK", 1);
    window.addButton("Cancel", 0);
    juce::Array<juce::TextButton*> buttons;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            buttons.add(button);
    ASSERT_EQ(buttons.size(), 2);
    auto* ok = buttons[0];
    auto* cancel = buttons[1];
    ok->setBounds(10, 50, 80, 40);
    cancel->setBounds(100, 50, 80, 31);
    juce::Label other;
    window.addAndMakeVisible(other);
    other.setBounds(0, 0, 50, 30);

    // Each button's height becomes two-thirds of its old height, rounded down, with x, y and width
    // kept: 40 gives 26 and 31 gives 20, while the label stays at 30.
    shrinkAlertButtons(&window);

    EXPECT_EQ(ok->getBounds(), juce::Rectangle<int>(10, 50, 80, 26));
    EXPECT_EQ(cancel->getBounds(), juce::Rectangle<int>(100, 50, 80, 20));
    EXPECT_EQ(other.getHeight(), 30);
    // A null window must be accepted without effect.
    shrinkAlertButtons(nullptr);
}

TEST(AlertWindows, ColoursHoldUnderAModuleStyle)
{
    ComponentStyle moduleStyle(juce::Colour(0xffff9afa), juce::Colour());
    bma::ui::AlertWindow window("Title", "Message", juce::MessageBoxIconType::WarningIcon);
    window.setLookAndFeel(&moduleStyle);
    window.addButton("OK", 1);
    window.setSize(300, 150);

    // The outline colour stays the alert's own despite the module style. The snapshot shows it at
    // the left edge within a tolerance of 60, and six pixels in, the body is drawn black.
    EXPECT_EQ(window.findColour(juce::AlertWindow::outlineColourId), juce::Colour(0xff00d979));
    auto image = uitest::snapshot(window);
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(0, 75), juce::Colour(0xff00d979), 60));
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(6, 75), juce::Colour(0xff000000)));
    window.setLookAndFeel(nullptr);
}

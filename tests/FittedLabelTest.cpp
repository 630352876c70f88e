#include "ui/kit/FittedLabel.h"
#include "support/UiTestSupport.h"
#include "ui/kit/Dial.h"
#include "ui/kit/Slider.h"
#include "ui/kit/Style.h"
#include "ui/kit/UiFonts.h"

#include <gtest/gtest.h>

namespace
{
float squeezedWidth(const juce::Font& font, const juce::String& line)
{
    return font.getStringWidthFloat(line) * juce::Font::getDefaultMinimumHorizontalScaleFactor();
}

// Every line fits the area's width once squeezed, and the lines together fit its height.
void expectFits(const FittedText& fitted, juce::Rectangle<int> area)
{
    for (const auto& line : fitted.lines)
        EXPECT_LE(squeezedWidth(fitted.font, line), (float)area.getWidth()) << line;
    EXPECT_LE(fitted.font.getHeight() * (float)fitted.lines.size(), (float)area.getHeight());
}

class FittedTextTest : public ::testing::Test
{
  protected:
    void SetUp() override { loadDefaultUiFont(); }
    const juce::Font font = defaultUiFont.withHeight(18.0f);
};

TEST_F(FittedTextTest, LinesStayWholeAndShrinkToFit)
{
    struct Case
    {
        const char* text;
        int width, height, maxLines;
        juce::StringArray lines;
    };
    const Case cases[] = {
        {"Portamento\n0.000s", 80, 78, 1, {"Portamento", "0.000s"}}, // a dial title never breaks inside the word
        {"Level 2\n1.00", 50, 28, 1, {"Level 2", "1.00"}},           // two lines in a slider's strip
        {"Stereo Level Detection Mode", 120, 16, 1, {"Stereo Level Detection Mode"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const juce::Rectangle<int> area(0, 0, c.width, c.height);
        const auto fitted = fitText(c.text, font, area, c.maxLines, 8.0f);
        EXPECT_EQ(fitted.lines, c.lines);
        EXPECT_GE(fitted.font.getHeight(), 8.0f);
        expectFits(fitted, area);
    }

    // Where two lines are allowed, a long name wraps at a space, never inside a word.
    const juce::Rectangle<int> row(0, 0, 60, 40);
    const auto wrapped = fitText("Oscillator 12 (Main)", font, row, 2, 8.0f);
    EXPECT_EQ(wrapped.lines.size(), 2);
    EXPECT_EQ(wrapped.lines.joinIntoString(" "), "Oscillator 12 (Main)");
    expectFits(wrapped, row);
}

TEST_F(FittedTextTest, TextThatFitsKeepsItsFontAndWhatNeverFitsStopsAtTheMinimum)
{
    const auto roomy = fitText("Pan\n0", font, {0, 0, 80, 80}, 1, 10.0f);
    EXPECT_EQ(roomy.font.getHeight(), 18.0f);
    EXPECT_EQ(roomy.lines, juce::StringArray({"Pan", "0"}));

    const auto tiny = fitText("Portamento\nTime", font, {0, 0, 12, 6}, 2, 10.0f);
    EXPECT_EQ(tiny.font.getHeight(), 10.0f);
    EXPECT_EQ(tiny.lines, juce::StringArray({"Portamento", "Time"}));
}

// The kit's widgets in a narrow layout, as panels and editors place them.
TEST_F(FittedTextTest, DialsSlidersAndComboBoxesFitTheirTexts)
{
    Style style;
    uitest::ScopedDefaultLookAndFeel scoped(style);

    bma::ui::Dial dial(0.0f, 1.0f, 0.001f, 1.0f);
    dial.setValueAndCallback([](float) {}, [] { return 0.0f; }, "Portamento\n%.3fs");
    dial.setSize(80, 80);
    auto fitted = dial.valueLabel.fittedText();
    EXPECT_EQ(fitted.lines, juce::StringArray({"Portamento", "0.000s"}));
    expectFits(fitted, dial.valueLabel.getBorderSize().subtractedFrom(dial.valueLabel.getLocalBounds()));

    bma::ui::Slider slider(-1.0f, 1.0f, 0.01f, 1.0f, false);
    slider.setValueAndCallback([](float) {}, [] { return 1.0f; }, "Level 3\n%.2f");
    slider.setSize(60, 200);
    fitted = slider.valueLabel.fittedText();
    EXPECT_EQ(fitted.lines, juce::StringArray({"Level 3", "1.00"}));
    EXPECT_LT(fitted.font.getHeight(), 18.0f); // two lines of 18 px overflow the 30 px strip
    expectFits(fitted, slider.valueLabel.getBorderSize().subtractedFrom(slider.valueLabel.getLocalBounds()));

    // A box as narrow as a panel's voice-mode box shows its whole text, not "...".
    juce::ComboBox box;
    box.addItem("Legato", 1);
    box.setSelectedId(1, juce::dontSendNotification);
    box.setSize(49, 24);
    auto* label = dynamic_cast<FittedLabel*>(box.getChildComponent(0));
    ASSERT_NE(label, nullptr);
    fitted = label->fittedText();
    EXPECT_EQ(fitted.lines, juce::StringArray({"Legato"}));
    expectFits(fitted, label->getBorderSize().subtractedFrom(label->getLocalBounds()));
}
} // namespace

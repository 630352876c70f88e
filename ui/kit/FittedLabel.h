#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Text fitted into a box without breaking a word or cutting it off: every line of the text
// ('\n') stays one line, a text without line breaks may wrap at spaces onto up to maxLines lines,
// a line too wide is squeezed horizontally down to JUCE's minimum scale, and where that is not
// enough the font gets smaller, down to minimumHeight. Only text that does not fit even then is
// cut off (with an ellipsis).
struct FittedText
{
    juce::Font font;
    juce::StringArray lines;
};

FittedText fitText(const juce::String& text, juce::Font font, juce::Rectangle<int> area, int maxLines,
                   float minimumHeight);

// Draws the lines as a block placed in area by the justification, each on one line.
void drawFittedText(juce::Graphics& g, const FittedText& fitted, juce::Rectangle<int> area,
                    juce::Justification justification);

// The smallest font height kit labels shrink to.
inline constexpr float minimumLabelTextHeight = 10.0f;

// A label that draws its text fitted as above (a plain label breaks a word that does not fit
// onto a second line, or lets a second line run out of its box). Its font is the look-and-feel's
// label font unless it is told to draw in its own.
class FittedLabel : public juce::Label
{
  public:
    explicit FittedLabel(int maxLines = 1, float minimumHeight = minimumLabelTextHeight, bool ownFont = false);

    // The font and lines the text is drawn with at the label's current size.
    FittedText fittedText();

    void paint(juce::Graphics& g) override;

  private:
    int maxLines;
    float minimumHeight;
    bool ownFont;
};

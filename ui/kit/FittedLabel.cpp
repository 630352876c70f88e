/*
 * Fits label text into an area by shrinking the font in half-point steps until its lines fit. When
 * a single line is too wide, it wraps that line into words. It then draws the result line by line.
 * fitText finds the font and lines, drawFittedText places them, and FittedLabel uses both in paint
 * with the area inside the look-and-feel's border.
 */
#include "ui/kit/FittedLabel.h"

#include <optional>

namespace
{
float minimumHorizontalScale()
{
    return juce::Font::getDefaultMinimumHorizontalScaleFactor();
}

bool fitsWidth(const juce::Font& font, const juce::String& line, float width)
{
    // A line fits if it would fit once squeezed to the minimum horizontal scale, the same squeeze
    // drawFittedText allows when drawing it.
    return font.getStringWidthFloat(line) * minimumHorizontalScale() <= width;
}

// The words of text filled greedily into lines of the width; empty when a word alone is too wide.
juce::StringArray wrapWords(const juce::String& text, const juce::Font& font, float width)
{
    juce::StringArray words;
    // Split on spaces only; runs of spaces leave empty tokens, which are removed next.
    words.addTokens(text, " ", {});
    words.removeEmptyStrings();
    juce::StringArray lines;
    juce::String line;
    for (const auto& word : words)
    {
        if (!fitsWidth(font, word, width))
            return {};
        const auto longer = line.isEmpty() ? word : line + " " + word;
        if (fitsWidth(font, longer, width))
        {
            line = longer;
            continue;
        }
        lines.add(line);
        line = word;
    }
    // Empty text gives no words and so a single empty line.
    lines.add(line);
    return lines;
}

// The lines the text takes at this font, or nothing when it does not fit the area.
std::optional<juce::StringArray> layOut(const juce::String& text, const juce::Font& font, juce::Rectangle<int> area,
                                        int maxLines)
{
    const auto width = static_cast<float>(area.getWidth());
    const auto height = static_cast<float>(area.getHeight());
    auto lines = juce::StringArray::fromLines(text);
    // Only text without line breaks is wrapped; text with breaks keeps its own lines and must fit
    // as given.
    if (lines.size() == 1 && !fitsWidth(font, lines[0], width))
    {
        // Lines the height allows, capped at maxLines and at least 1: a height of 30 at font
        // height 12 gives 2, so maxLines 3 still allows only 2.
        const int allowed = juce::jlimit(1, juce::jmax(1, maxLines), static_cast<int>(height / font.getHeight()));
        if (allowed < 2)
            return std::nullopt;
        lines = wrapWords(text, font, width);
        if (lines.isEmpty() || lines.size() > allowed)
            return std::nullopt;
    }
    for (const auto& line : lines)
        if (!fitsWidth(font, line, width))
            return std::nullopt;
    // Catches unwrapped multi-line text, whose line count has not yet been checked against the
    // height.
    if (static_cast<float>(lines.size()) * font.getHeight() > height)
        return std::nullopt;
    return lines;
}
} // namespace

FittedText fitText(const juce::String& text, juce::Font font, juce::Rectangle<int> area, int maxLines,
                   float minimumHeight)
{
    // Starts at the font's own height: 14 with a minimum of 10 tries 14, 13.5 and so on down to
    // 10.
    for (float h = font.getHeight();; h -= 0.5f)
    {
        const auto sized = font.withHeight(h);
        if (const auto lines = layOut(text, sized, area, maxLines))
            return {sized, *lines};
        // The next step would go below the minimum, so this gives up at the current size with the
        // text's own lines unwrapped, which may overflow the area.
        if (h - 0.5f < minimumHeight)
            return {sized, juce::StringArray::fromLines(text)};
    }
}

void drawFittedText(juce::Graphics& g, const FittedText& fitted, juce::Rectangle<int> area,
                    juce::Justification justification)
{
    const float lineHeight = fitted.font.getHeight();
    const float blockHeight = lineHeight * static_cast<float>(fitted.lines.size());
    auto top = static_cast<float>(area.getY());
    // The whole block is placed vertically, not each line.
    if (justification.testFlags(juce::Justification::verticallyCentred))
        top += (static_cast<float>(area.getHeight()) - blockHeight) * 0.5f;
    else if (justification.testFlags(juce::Justification::bottom))
        top += static_cast<float>(area.getHeight()) - blockHeight;

    const juce::Justification lineJustification(justification.getOnlyHorizontalFlags() |
                                                juce::Justification::verticallyCentred);
    g.setFont(fitted.font);
    for (int i = 0; i < fitted.lines.size(); ++i)
    {
        // Both edges of each row are rounded, so rows meet without gaps or overlaps.
        const int y = juce::roundToInt(top + lineHeight * static_cast<float>(i));
        const int bottom = juce::roundToInt(top + lineHeight * static_cast<float>(i + 1));
        // Each line is drawn as one line and may be squeezed horizontally to fit.
        g.drawFittedText(fitted.lines[i], {area.getX(), y, area.getWidth(), bottom - y}, lineJustification, 1,
                         minimumHorizontalScale());
    }
}

FittedLabel::FittedLabel(int lines, float smallestHeight, bool drawsInOwnFont)
    : juce::Label({}, {}), maxLines(lines), minimumHeight(smallestHeight), ownFont(drawsInOwnFont)
{
}

FittedText FittedLabel::fittedText()
{
    auto& lookAndFeel = getLookAndFeel();
    const auto area = lookAndFeel.getLabelBorderSize(*this).subtractedFrom(getLocalBounds());
    // ownFont chooses the label's own font over the look-and-feel's label font.
    return fitText(getText(), ownFont ? getFont() : lookAndFeel.getLabelFont(*this), area, maxLines, minimumHeight);
}

// Draws as JUCE's own label does (background, text, outline), with the text fitted.
void FittedLabel::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::Label::backgroundColourId));
    // Disabled labels draw their text and outline at half opacity.
    const float alpha = isEnabled() ? 1.0f : 0.5f;
    // While editing, the text editor shows the text, so only the background and outline are drawn.
    if (!isBeingEdited())
    {
        g.setColour(findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
        const auto area = getLookAndFeel().getLabelBorderSize(*this).subtractedFrom(getLocalBounds());
        drawFittedText(g, fittedText(), area, getJustificationType());
        g.setColour(findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha));
    }
    else if (isEnabled())
    {
        g.setColour(findColour(juce::Label::outlineColourId));
    }
    g.drawRect(getLocalBounds());
}

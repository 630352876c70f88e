/*
 * Implements Style's drawing on top of LookAndFeel_V4. Buttons, toggles, combo boxes, tooltips and
 * alert boxes are drawn as rounded boxes filled with the background or accent and outlined in the
 * accent. Dials and linear sliders are drawn as accent bars over a secondary-colour track. The
 * constructor sets the four colour fields first, then pushes them into colour ids through
 * applyControlColours, so JUCE's own painting of labels and combo boxes uses them too;
 * setAccentColour redoes only the accent-dependent part. Component properties read through
 * hasProperty switch single components to other variants, and ComponentStyle reuses all of this
 * with other colours.
 */
#include "ui/kit/Style.h"

#include "engine/ColourHex.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/IconFont.h"
#include "ui/kit/UiFonts.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
juce::Colour hex(const std::string& text)
{
    return colourFromHex(juce::String(text));
}

// Red, green and blue times 0.625, truncated, alpha kept.
juce::Colour secondaryOf(juce::Colour accent)
{
    return accent.darker(0.6f);
}

// A property that is missing counts as false; a stored value goes through the var's bool
// conversion.
bool hasProperty(const juce::Component& component, const char* name)
{
    return (bool)component.getProperties().getWithDefault(name, false);
}

juce::Rectangle<float> outlineBounds(int w, int h)
{
    // Half a pixel of inset and one pixel less in each size put the outline's centre line half a
    // pixel inside each edge: for w 100 it runs from x 0.5 to 99.5. A size below 1 gives zero
    // width rather than a negative one.
    return {0.5f, 0.5f, (float)juce::jmax(w - 1, 0), (float)juce::jmax(h - 1, 0)};
}

void drawBox(juce::Graphics& g, const juce::Component& component, juce::Colour fill, juce::Colour accent)
{
    const int w = component.getWidth();
    const int h = component.getHeight();

    // The square variant fills the whole box and draws two 1-pixel accent lines at top and bottom,
    // with no side lines and no rounding.
    if (hasProperty(component, "topBottomBorderOnly"))
    {
        g.setColour(fill);
        g.fillRect(juce::Rectangle<float>(0.0f, 0.0f, (float)w, (float)h));
        g.setColour(accent);
        g.fillRect(juce::Rectangle<float>(0.0f, 0.0f, (float)w, 1.0f));
        g.fillRect(juce::Rectangle<float>(0.0f, (float)h - 1.0f, (float)w, 1.0f));
        return;
    }

    g.setColour(fill);
    // The default variant uses corner radius 4, with the 1.5-pixel outline drawn over the fill.
    g.fillRoundedRectangle(juce::Rectangle<float>(0.0f, 0.0f, (float)w, (float)h), 4.0f);
    g.setColour(accent);
    g.drawRoundedRectangle(outlineBounds(w, h), 4.0f, 1.5f);
}

// Lists the styles whose bar is drawn by drawLinearSlider; getSliderLayout reserves the value
// strip only for these.
bool isLinearStyle(juce::Slider::SliderStyle style)
{
    using S = juce::Slider;
    for (auto linear : {S::LinearHorizontal, S::LinearVertical, S::LinearBar, S::LinearBarVertical,
                        S::TwoValueHorizontal, S::TwoValueVertical, S::ThreeValueHorizontal, S::ThreeValueVertical})
        if (style == linear)
            return true;
    return false;
}
} // namespace

// Members are initialised in their order of declaration in Style.h, and secondaryColour's
// initializer reads accentColour, so accentColour must stay declared before it.
Style::Style()
    : accentColour(hex(accentColourHex)), secondaryColour(secondaryOf(accentColour)),
      backgroundColour(hex(backgroundColourHex)), textColour(hex(textColourHex))
{
    applyControlColours();
    // The ids set here cover windows and menus, which applyControlColours leaves out.
    // ComponentStyle, built on this constructor, later overrides the menu background with its
    // accent.
    setColour(juce::PopupMenu::backgroundColourId, backgroundColour);
    setColour(juce::AlertWindow::backgroundColourId, backgroundColour);
    setColour(juce::AlertWindow::textColourId, textColour);
    setColour(juce::AlertWindow::outlineColourId, accentColour);
    setColour(juce::TooltipWindow::backgroundColourId, backgroundColour.darker(0.2f));
    setColour(juce::TooltipWindow::textColourId, textColour);
    setColour(juce::TooltipWindow::outlineColourId, juce::Colour(0xffff0000));
    setColour(juce::ColourSelector::backgroundColourId, backgroundColour);
    setColour(juce::TextEditor::backgroundColourId, colourFromHex("#001221"));
}

Style::~Style() = default;

void Style::applyControlColours()
{
    setColour(juce::Label::textColourId, textColour);
    setColour(juce::TextButton::textColourOffId, textColour);
    setColour(juce::TextButton::textColourOnId, textColour);
    setColour(juce::ToggleButton::textColourId, textColour);
    // A transparent thumb colour; neither slider drawing below draws a thumb.
    setColour(juce::Slider::thumbColourId, juce::Colour());
    setColour(juce::Slider::rotarySliderFillColourId, accentColour);
    setColour(juce::Slider::rotarySliderOutlineColourId, secondaryColour);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, secondaryColour);
    setColour(juce::PopupMenu::textColourId, textColour);
    setColour(juce::ComboBox::backgroundColourId, backgroundColour);
    setColour(juce::ComboBox::textColourId, textColour);
    setColour(juce::ComboBox::outlineColourId, accentColour);
    setColour(juce::ComboBox::arrowColourId, accentColour);
}

// Refreshes only the accent-dependent ids. The text, background and menu background ids keep their
// values.
void Style::setAccentColour(juce::Colour colour)
{
    accentColour = colour;
    secondaryColour = secondaryOf(colour);
    setColour(juce::Slider::rotarySliderFillColourId, accentColour);
    setColour(juce::Slider::rotarySliderOutlineColourId, secondaryColour);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, secondaryColour);
    setColour(juce::ComboBox::outlineColourId, accentColour);
    setColour(juce::ComboBox::arrowColourId, accentColour);
    setColour(juce::AlertWindow::outlineColourId, accentColour);
}

void Style::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&, bool isHighlighted,
                                 bool isDown)
{
    // Order of precedence: a toggled-on button gets the full accent, then a pressed one a darker
    // accent (brightness times 0.6), then a hovered one a 15% accent tint, and any other the
    // background.
    juce::Colour fill = backgroundColour;
    if (button.getToggleState())
        fill = accentColour;
    else if (isDown)
        fill = accentColour.withMultipliedBrightness(0.6f);
    else if (isHighlighted)
        fill = accentColour.withAlpha(0.15f);

    drawBox(g, button, fill, accentColour);
}

juce::Font Style::getTextButtonFont(juce::TextButton& button, int buttonHeight)
{
    const float height = 0.8f * (float)buttonHeight;
    if (hasProperty(button, "iconButton"))
        return iconFont(height);
    return defaultUiFont.withHeight(height);
}

void Style::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont(getTextButtonFont(button, button.getHeight()));
    // A toggled-on button is filled with the accent, so its text switches to the background colour
    // for contrast.
    g.setColour(button.getToggleState() ? hex(backgroundColourHex) : textColour);

    const int w = button.getWidth();
    const int h = button.getHeight();
    // Example: w 120 and h 25 give yIndent min(4, 8) = 4, corner 12, and left and right indents
    // min(12, 2 + 6) = 8, so the text gets 104 by 17 pixels, in at most two lines.
    const int yIndent = juce::jmin(4, juce::roundToInt((float)h * 0.3f));
    const int corner = juce::jmin(w, h) / 2;
    // A side joined to a neighbouring button gets a smaller indent: corner / 4 instead of corner /
    // 2.
    const int leftIndent = juce::jmin(corner, 2 + corner / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin(corner, 2 + corner / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = w - leftIndent - rightIndent;

    // A button too narrow for its indents draws no text.
    if (textWidth > 0)
        g.drawFittedText(button.getButtonText(), leftIndent, yIndent, textWidth, h - 2 * yIndent,
                         juce::Justification::centred, 2);
}

void Style::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    // Hover brightens and pressing darkens the on or off fill; when both hold, both changes apply.
    juce::Colour fill = button.getToggleState() ? secondaryColour : backgroundColour;
    if (isHighlighted)
        fill = fill.brighter(0.2f);
    if (isDown)
        fill = fill.darker(0.2f);

    drawBox(g, button, fill, accentColour);

    g.setColour(textColour);
    g.setFont(defaultUiFont.withHeight(0.6f * (float)button.getHeight()));
    g.drawFittedText(button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centred,
                     1);
}

void Style::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    // Clipping to a rounded rectangle of radius 3 rounds the menu's corners.
    // preparePopupMenuWindow makes the window non-opaque, so the clipped corners show what lies
    // behind.
    juce::Path clip;
    clip.addRoundedRectangle(0.0f, 0.0f, (float)width, (float)height, 3.0f);
    g.reduceClipRegion(clip);
    g.fillAll(accentColour);
}

void Style::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool,
                              bool isHighlighted, bool, bool, const juce::String& text, const juce::String&,
                              const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        const float y = (float)(area.getY() + area.getHeight() / 2);
        g.setColour(accentColour);
        g.drawLine((float)area.getX(), y, (float)area.getRight(), y, 1.0f);
        return;
    }

    g.setColour(isHighlighted ? secondaryColour : backgroundColour);
    // The item fill leaves a 1-pixel strip at each side, where the accent background from
    // drawPopupMenuBackground shows as a frame.
    g.fillRect(area.getX() + 1, area.getY(), juce::jmax(area.getWidth() - 2, 0), area.getHeight());

    g.setColour(textColour);
    g.setFont(defaultUiFont);
    // The text gets a 6-pixel margin on each side, and a width below zero is clamped to zero.
    g.drawText(text, area.getX() + 6, area.getY(), juce::jmax(area.getWidth() - 12, 0), area.getHeight(),
               juce::Justification::centredLeft, true);
}

juce::Font Style::getPopupMenuFont()
{
    return defaultUiFont;
}

void Style::preparePopupMenuWindow(juce::Component& window)
{
    window.setOpaque(false);
}

void Style::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    g.setColour(backgroundColour);
    g.fillRoundedRectangle(juce::Rectangle<float>(0.0f, 0.0f, (float)width, (float)height), 4.0f);
    g.setColour(accentColour);
    g.drawRoundedRectangle(outlineBounds(width, height), 4.0f, 1.5f);

    if (hasProperty(box, "noArrow"))
        return;

    // The arrow is a chevron 10 pixels wide and 5 high in the rightmost 15 pixels.
    // positionComboBoxText keeps that area clear by making the label 24 pixels narrower than the
    // box.
    const float cy = (float)(height / 2);
    juce::Path arrow;
    arrow.startNewSubPath((float)width - 15.0f, cy - 2.0f);
    arrow.lineTo((float)width - 10.0f, cy + 3.0f);
    arrow.lineTo((float)width - 5.0f, cy - 2.0f);

    // Reads the box's own arrow colour id, so a colour set on that component wins over the
    // style's; a disabled box draws the arrow faint.
    g.setColour(box.findColour(juce::ComboBox::arrowColourId).withAlpha(box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath(arrow, juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font Style::getComboBoxFont(juce::ComboBox& box)
{
    if (hasProperty(box, "noArrow"))
        return defaultUiFont.withHeight(10.5f);
    return defaultUiFont;
}

void Style::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // A noArrow box gives its label nearly the full width and centres the text; any other box
    // starts the label at x 4 and ends it 20 pixels before the right edge.
    if (hasProperty(box, "noArrow"))
    {
        label.setBounds(2, 1, box.getWidth() - 4, box.getHeight() - 2);
        label.setFont(getComboBoxFont(box));
        label.setJustificationType(juce::Justification::centred);
        return;
    }

    label.setBounds(4, 1, box.getWidth() - 24, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

juce::Label* Style::createComboBoxTextBox(juce::ComboBox&)
{
    auto* label = new FittedLabel();
    // A narrow box (a panel's voice mode) leaves little room beside its arrow: small margins.
    label->setBorderSize({1, 2, 1, 2});
    return label;
}

juce::Font Style::getLabelFont(juce::Label& label)
{
    // A slider's own labels (value texts of dials and sliders) use the larger size.
    if (dynamic_cast<juce::Slider*>(label.getParentComponent()) != nullptr)
        return defaultUiFont.withHeight(18.0f);
    return defaultUiFont;
}

void Style::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                             juce::Slider::SliderStyle, juce::Slider& slider)
{
    // Colour ids set on the slider itself override the style's secondary track colour and accent
    // fill.
    const juce::Colour track = slider.isColourSpecified(juce::Slider::trackColourId)
                                   ? slider.findColour(juce::Slider::trackColourId)
                                   : secondaryColour;
    const juce::Colour fill = slider.isColourSpecified(juce::Slider::rotarySliderFillColourId)
                                  ? slider.findColour(juce::Slider::rotarySliderFillColourId)
                                  : accentColour;
    const auto fx = (float)x;
    const auto fy = (float)y;
    const auto fw = (float)width;
    const auto fh = (float)height;

    if (slider.isHorizontal())
    {
        // A 6-pixel bar centred across the slider; the fill runs from the left end to the thumb
        // position, clamped to the bar.
        const float ty = fy + fh * 0.5f - 3.0f;
        g.setColour(track);
        g.fillRoundedRectangle(fx, ty, fw, 6.0f, 3.0f);
        const float e = juce::jlimit(fx, fx + fw, sliderPos);
        g.setColour(fill);
        g.fillRoundedRectangle(fx, ty, juce::jmax(e - fx, 0.0f), 6.0f, 3.0f);
        return;
    }

    const float tx = fx + fw * 0.5f - 3.0f;
    g.setColour(track);
    g.fillRoundedRectangle(tx, fy, 6.0f, fh, 3.0f);
    // On a vertical slider sliderPos is a y coordinate, so the fill runs from the clamped position
    // down to the bottom of the bar.
    const float t = juce::jlimit(fy, fy + fh, sliderPos);
    g.setColour(fill);
    g.fillRoundedRectangle(tx, t, 6.0f, juce::jmax(fy + fh - t, 0.0f), 3.0f);
}

void Style::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const float cx = (float)x + (float)width * 0.5f;
    const float cy = (float)y + (float)height * 0.5f;
    // The radius leaves 8 pixels to the edge for the 4-pixel stroke; for example, a 60 by 80 dial
    // gets r 22.
    const float r = (float)juce::jmin(width, height) * 0.5f - 8.0f;
    const juce::PathStrokeType stroke(4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    juce::Path track;
    track.addCentredArc(cx, cy, r, r, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour(secondaryColour);
    g.strokePath(track, stroke);

    g.setColour(accentColour);
    // sliderPos is a proportion from 0 to 1: 0.5 ends the value arc halfway between the start and
    // end angles. At 0 only the track is drawn.
    if (sliderPos > 0.0f)
    {
        juce::Path value;
        value.addCentredArc(cx, cy, r, r, 0.0f, rotaryStartAngle,
                            rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle), true);
        g.strokePath(value, stroke);
    }
}

juce::Slider::SliderLayout Style::getSliderLayout(juce::Slider& slider)
{
    auto layout = juce::LookAndFeel_V2::getSliderLayout(slider);

    // Tall linear sliders leave room above the bar for their value strip.
    if (isLinearStyle(slider.getSliderStyle()) && layout.sliderBounds.getHeight() > 72)
    {
        // Example: bounds at y 10 with height 100 become y 42 with height 68; a height of 72 or
        // less is left as it is.
        layout.sliderBounds.setY(layout.sliderBounds.getY() + 32);
        layout.sliderBounds.setHeight(layout.sliderBounds.getHeight() - 32);
    }
    return layout;
}

void Style::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                         juce::TextLayout& textLayout)
{
    const int w = alert.getWidth();
    const int h = alert.getHeight();
    // Reads the alert's own colour ids, which the Style constructor sets.
    g.setColour(alert.findColour(juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle(juce::Rectangle<float>(0.0f, 0.0f, (float)w, (float)h), 8.0f);
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle(outlineBounds(w, h), 8.0f, 1.0f);
    textLayout.draw(g, textArea.toFloat());
}

void Style::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour(findColour(juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle(juce::Rectangle<float>(0.0f, 0.0f, (float)width, (float)height), 6.0f);
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle(outlineBounds(width, height), 6.0f, 1.0f);

    g.setColour(findColour(juce::TooltipWindow::textColourId));
    g.setFont(defaultUiFont.withHeight(16.0f));
    // The text is inset 8 pixels left and right and 6 top and bottom, and takes at most two lines.
    g.drawFittedText(text, 8, 6, juce::jmax(width - 16, 0), juce::jmax(height - 12, 0),
                     juce::Justification::centredLeft, 2);
}

juce::Typeface::Ptr Style::getTypefaceForFont(const juce::Font& font)
{
    // Only plain fonts are matched; bold or italic requests go to the default lookup.
    if (font.getStyleFlags() == juce::Font::plain)
    {
        // A null typeface is skipped, and a name that matches neither typeface falls back to
        // LookAndFeel_V4.
        for (auto typeface : {embeddedUiTypeface(), iconTypeface()})
            if (typeface != nullptr && font.getTypefaceName() == typeface->getName())
                return typeface;
    }
    return juce::LookAndFeel_V4::getTypefaceForFont(font);
}

ComponentStyle::ComponentStyle(juce::Colour accent, juce::Colour secondary)
{
    accentColour = accent;
    // Zero ARGB, the default argument, means no secondary colour was given, so it is derived from
    // the accent as in Style.
    secondaryColour = secondary.getARGB() == 0 ? secondaryOf(accent) : secondary;
    backgroundColour = colourFromHex(juce::String(backgroundColourHex));
    textColour = colourFromHex(juce::String(textColourHex));

    // Runs after the Style base constructor has already applied the editor-wide colours, so this
    // overwrites the control ids with the module's colours; the alert and tooltip ids keep Style's
    // values.
    applyControlColours();
    setColour(juce::PopupMenu::backgroundColourId, accentColour);
}

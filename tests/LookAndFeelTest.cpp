/*
 * Checks the Style look-and-feel through colour-id lookups and by drawing into off-screen images
 * and sampling pixels. The helpers build black canvases, count pixels near a colour, and find the
 * brightest or darkest perceived brightness in a rectangle. The drawing tests compare fills,
 * outlines and text of buttons, toggles, sliders, combo boxes, popup menus and tooltips against
 * the accent, its darker secondary and black. Other tests check the layout of tall linear sliders,
 * combo-box text placement and the typefaces that labels and icon buttons receive. Components
 * attached to a style are detached again before the style goes out of scope.
 */
#include "engine/ColourHex.h"
#include "support/UiTestSupport.h"
#include "ui/kit/IconFont.h"
#include "ui/kit/Style.h"
#include "ui/kit/UiFonts.h"

#include <gtest/gtest.h>

namespace
{
// Expected default accent. The secondary is this colour darkened by 0.6, which the first test pins
// at 0xff00874b.
const juce::Colour accent{0xff00d979};
const juce::Colour secondary = accent.darker(0.6f);
const juce::Colour black{0xff000000};
const juce::Colour white{0xffffffff};

// An opaque black canvas, so any pixel a draw call leaves alone compares equal to black.
juce::Image blackImage(int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics(image).fillAll(black);
    return image;
}

// Counts every pixel within the tolerance (8 by default) of the colour. The slider tests use it to
// measure how much of an arc was drawn in a given colour.
int countPixelsNear(const juce::Image& image, juce::Colour colour, int tolerance = 8)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (uitest::sameColour(image.getPixelAt(x, y), colour, tolerance))
                ++count;
    return count;
}

// Starts from the opposite extreme so that any real pixel replaces it. An empty area therefore
// returns 0 when asked for the brightest and 1 when asked for the darkest.
float extremeBrightness(const juce::Image& image, juce::Rectangle<int> area, bool brightest)
{
    float result = brightest ? 0.0f : 1.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const float b = image.getPixelAt(x, y).getPerceivedBrightness();
            result = brightest ? juce::jmax(result, b) : juce::jmin(result, b);
        }
    return result;
}
} // namespace

// A plain Style uses the default accent. ComponentStyle uses the module colour as its accent and
// derives the secondary from it (0xff8040c0 gives 0xff502878), unless a non-default second colour
// is passed, which is then used as is. setAccentColour recolours every accent-derived id.
TEST(LookAndFeelColours, ColourIdsOfStyleComponentStyleAndNewAccent)
{
    const juce::Colour module{0xff8040c0};
    const juce::Colour newAccent{0xffff0000};
    Style style;
    ComponentStyle componentStyle(module, juce::Colour());
    Style recoloured;
    recoloured.setAccentColour(newAccent);

    EXPECT_EQ(style.secondaryColour, juce::Colour(0xff00874b));
    EXPECT_EQ(componentStyle.secondaryColour, juce::Colour(0xff502878));
    EXPECT_EQ(ComponentStyle(module, juce::Colour(0xff123456)).secondaryColour, juce::Colour(0xff123456));

    struct Case
    {
        int id;
        juce::Colour inStyle, inComponentStyle, afterNewAccent;
    };
    const juce::Colour moduleSecondary{0xff502878};
    const juce::Colour newSecondary = newAccent.darker(0.6f);
    // Label text, button text, thumb, tooltip outline and editor background stay fixed in all
    // three styles. The popup background takes the module colour only in ComponentStyle. The alert
    // outline keeps the default accent in ComponentStyle but follows setAccentColour.
    const Case cases[] = {
        {juce::Label::textColourId, white, white, white},
        {juce::TextButton::textColourOnId, white, white, white},
        {juce::Slider::thumbColourId, juce::Colour(), juce::Colour(), juce::Colour()},
        {juce::Slider::rotarySliderFillColourId, accent, module, newAccent},
        {juce::Slider::rotarySliderOutlineColourId, secondary, moduleSecondary, newSecondary},
        {juce::PopupMenu::backgroundColourId, black, module, black},
        {juce::PopupMenu::highlightedBackgroundColourId, secondary, moduleSecondary, newSecondary},
        {juce::ComboBox::outlineColourId, accent, module, newAccent},
        {juce::ComboBox::arrowColourId, accent, module, newAccent},
        {juce::AlertWindow::outlineColourId, accent, accent, newAccent},
        {juce::TooltipWindow::outlineColourId, juce::Colour(0xffff0000), juce::Colour(0xffff0000),
         juce::Colour(0xffff0000)},
        {juce::TextEditor::backgroundColourId, juce::Colour(0xff001221), juce::Colour(0xff001221),
         juce::Colour(0xff001221)},
    };
    for (const auto& c : cases)
    {
        // Each failing case is labelled with its colour id in hex.
        SCOPED_TRACE(juce::String::toHexString(c.id).toStdString());
        EXPECT_EQ(style.findColour(c.id), c.inStyle);
        EXPECT_EQ(componentStyle.findColour(c.id), c.inComponentStyle);
        EXPECT_EQ(recoloured.findColour(c.id), c.afterNewAccent);
    }
}

TEST(LookAndFeelButtons, TextButtonFillsForToggledHoveredAndPressed)
{
    Style style;
    juce::TextButton button("OK");
    button.setLookAndFeel(&style);
    button.setBounds(0, 0, 80, 30);

    struct Case
    {
        bool toggled, highlighted, down;
        juce::Colour fill;
    };
    // Pixel (6,15) lies inside the button. It is black when off and the accent when toggled. Hover
    // blends 38/255 of the accent over black, and pressed is the accent at 0.6 brightness.
    const Case cases[] = {
        {false, false, false, black},
        {true, false, false, accent},
        {false, true, false, black.interpolatedWith(accent, 38.0f / 255.0f)},
        {false, false, true, accent.withMultipliedBrightness(0.6f)},
    };
    for (const auto& c : cases)
    {
        // The toggle state lives on the button, while highlight and pressed are passed straight to
        // drawButtonBackground.
        button.setToggleState(c.toggled, juce::dontSendNotification);
        auto image = blackImage(80, 30);
        juce::Graphics g(image);
        style.drawButtonBackground(g, button, {}, c.highlighted, c.down);
        EXPECT_TRUE(uitest::sameColour(image.getPixelAt(6, 15), c.fill)) << image.getPixelAt(6, 15).toString();
        // The top-centre pixel is on the outline in every state. A tolerance of 40 accepts a
        // partly covered edge pixel.
        EXPECT_TRUE(uitest::sameColour(image.getPixelAt(40, 0), accent, 40)); // rounded outline
    }
    button.setLookAndFeel(nullptr);
}

// The embedded font is loaded first so text is drawn. The 40x14 area at (20,8) covers the centred
// label.
TEST(LookAndFeelButtons, ToggledTextButtonShowsBlackTextOnAccent)
{
    loadDefaultUiFont();
    Style style;
    juce::TextButton button("WWW");
    button.setLookAndFeel(&style);
    button.setBounds(0, 0, 80, 30);

    const juce::Rectangle<int> textArea(20, 8, 40, 14);
    // Untoggled, some pixel in the text area is brighter than 0.9, so the text is light on the
    // black fill.
    EXPECT_GT(extremeBrightness(uitest::snapshot(button), textArea, true), 0.9f); // white text on black

    button.setToggleState(true, juce::dontSendNotification);
    auto on = uitest::snapshot(button);
    EXPECT_TRUE(uitest::sameColour(on.getPixelAt(6, 15), accent));
    // Toggled, some pixel darker than 0.1 on the accent fill shows that the text turned dark.
    EXPECT_LT(extremeBrightness(on, textArea, false), 0.1f); // black text
    button.setLookAndFeel(nullptr);
}

TEST(LookAndFeelButtons, ToggleButtonBoxAndTopBottomBorder)
{
    Style style;
    juce::ToggleButton toggle("On");
    toggle.setLookAndFeel(&style);
    toggle.setBounds(0, 0, 80, 30);
    toggle.setToggleState(true, juce::dontSendNotification);

    auto image = blackImage(80, 30);
    {
        juce::Graphics g(image);
        // Drawn toggled, highlighted and pressed, the box fill at (6,15) is the secondary
        // brightened and then darkened by 0.2.
        style.drawToggleButton(g, toggle, true, true);
    }
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(6, 15), secondary.brighter(0.2f).darker(0.2f)));

    // With topBottomBorderOnly the accent lines appear only on rows 0 and 29, and the corners are
    // square.
    toggle.getProperties().set("topBottomBorderOnly", true);
    toggle.setToggleState(false, juce::dontSendNotification);
    auto square = uitest::snapshot(toggle);
    EXPECT_TRUE(uitest::sameColour(square.getPixelAt(40, 0), accent));
    EXPECT_TRUE(uitest::sameColour(square.getPixelAt(40, 29), accent));
    EXPECT_TRUE(uitest::sameColour(square.getPixelAt(0, 15), black)); // no side border, square corner
    EXPECT_TRUE(uitest::sameColour(square.getPixelAt(0, 1), black));
    toggle.setLookAndFeel(nullptr);
}

TEST(LookAndFeelSliders, RotaryArcsFollowPositionAndAccent)
{
    Style style;
    juce::Slider slider;
    // The arc spans from 1.2π to 2.8π.
    const float start = juce::MathConstants<float>::pi * 1.2f;
    const float end = juce::MathConstants<float>::pi * 2.8f;

    auto atMinimum = blackImage(100, 100);
    {
        juce::Graphics g(atMinimum);
        style.drawRotarySlider(g, 0, 0, 100, 100, 0.0f, start, end, slider);
    }
    // At position 0 no pixel is accent-coloured, while more than 200 secondary pixels draw the
    // background arc.
    EXPECT_EQ(countPixelsNear(atMinimum, accent), 0);
    EXPECT_GT(countPixelsNear(atMinimum, secondary), 200);

    // After the accent changes, a full arc at position 1 must show more than 200 pixels in the new
    // colour.
    style.setAccentColour(juce::Colour(0xff3080ff));
    auto atMaximum = blackImage(100, 100);
    {
        juce::Graphics g(atMaximum);
        style.drawRotarySlider(g, 0, 0, 100, 100, 1.0f, start, end, slider);
    }
    EXPECT_GT(countPixelsNear(atMaximum, juce::Colour(0xff3080ff)), 200);
    // The arc lies on radius 42: its leftmost point is at x 8 on the centre line.
    EXPECT_TRUE(uitest::sameColour(atMaximum.getPixelAt(8, 50), juce::Colour(0xff3080ff), 30));
}

TEST(LookAndFeelSliders, LinearBarFillIsLimitedToTheTrack)
{
    Style style;
    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);

    struct Case
    {
        float sliderPos;
        bool leftFilled, rightFilled;
    };
    // The track runs from x 10 to x 110. Position 5 fills nothing, 60 fills only the left part,
    // and 500 is held to the track end.
    for (const auto& c : {Case{5.0f, false, false}, Case{60.0f, true, false}, Case{500.0f, true, true}})
    {
        auto image = blackImage(120, 20);
        {
            juce::Graphics g(image);
            style.drawLinearSlider(g, 10, 0, 100, 20, c.sliderPos, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
        }
        EXPECT_EQ(uitest::sameColour(image.getPixelAt(14, 10), accent), c.leftFilled) << c.sliderPos;
        EXPECT_EQ(uitest::sameColour(image.getPixelAt(105, 10), accent), c.rightFilled) << c.sliderPos;
        EXPECT_TRUE(uitest::sameColour(image.getPixelAt(115, 10), black)); // nothing past the track
        EXPECT_TRUE(uitest::sameColour(image.getPixelAt(50, 4), black));   // bar is 6 pixels high
    }

    // With trackColourId set on the slider, x 60 on the track shows that colour even though the
    // position sits at the track start.
    slider.setColour(juce::Slider::trackColourId, juce::Colour(0xff0000ff));
    auto own = blackImage(120, 20);
    {
        juce::Graphics g(own);
        style.drawLinearSlider(g, 10, 0, 100, 20, 10.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    }
    EXPECT_TRUE(uitest::sameColour(own.getPixelAt(60, 10), juce::Colour(0xff0000ff)));
}

TEST(LookAndFeelSliders, TallLinearSlidersLeaveRoomForTheirValueStrip)
{
    Style style;
    struct Case
    {
        juce::Slider::SliderStyle sliderStyle;
        int height, expectedY, expectedHeight;
    };
    // A linear slider of height 73 gives its top 32 pixels to a value strip (y 32, height 41). At
    // height 72, and for a rotary slider at 200, the bounds keep the full height.
    const Case cases[] = {
        {juce::Slider::LinearHorizontal, 73, 32, 41},
        {juce::Slider::LinearHorizontal, 72, 0, 72},
        {juce::Slider::Rotary, 200, 0, 200},
    };
    for (const auto& c : cases)
    {
        juce::Slider slider(c.sliderStyle, juce::Slider::NoTextBox);
        slider.setSize(100, c.height);
        const auto layout = style.getSliderLayout(slider);
        EXPECT_EQ(layout.sliderBounds.getY(), c.expectedY) << c.height;
        EXPECT_EQ(layout.sliderBounds.getHeight(), c.expectedHeight) << c.height;
    }
}

TEST(LookAndFeelComboBox, NoArrowBoxCentresSmallTextWithoutArrow)
{
    Style style;
    juce::ComboBox box;
    box.setLookAndFeel(&style);
    box.setBounds(0, 0, 120, 24);
    juce::Label label;

    // The default text bounds leave the right side free for the arrow, which is drawn in the
    // accent near x 110.
    style.positionComboBoxText(box, label);
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(4, 1, 96, 22));
    auto withArrow = uitest::snapshot(box);
    EXPECT_TRUE(uitest::sameColour(withArrow.getPixelAt(110, 14), accent, 60));

    // With noArrow the label widens to 116 px and is centred, the font drops to 10.5, and no arrow
    // pixel remains.
    box.getProperties().set("noArrow", true);
    style.positionComboBoxText(box, label);
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(2, 1, 116, 22));
    EXPECT_EQ(label.getJustificationType(), juce::Justification::centred);
    EXPECT_FLOAT_EQ(style.getComboBoxFont(box).getHeight(), 10.5f);
    EXPECT_TRUE(uitest::sameColour(uitest::snapshot(box).getPixelAt(110, 14), black));
    box.setLookAndFeel(nullptr);
}

TEST(LookAndFeelPopupMenu, BlackRowsInsideAnAccentRim)
{
    Style style;
    auto image = blackImage(100, 40);
    {
        juce::Graphics g(image);
        style.drawPopupMenuBackground(g, 100, 40);
        // The first row is plain. The second is active, highlighted, ticked and opens a sub-menu,
        // with shortcut text.
        style.drawPopupMenuItem(g, {0, 0, 100, 20}, false, true, false, false, false, "Item", {}, nullptr, nullptr);
        style.drawPopupMenuItem(g, {0, 20, 100, 20}, false, true, true, true, true, "Other", "Ctrl+X", nullptr,
                                nullptr);
    }
    // The rim is one accent pixel wide at x 0 and x 99, and the row interiors between them stay
    // black.
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(0, 10), accent));
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(1, 10), black));
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(98, 10), black));
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(99, 10), accent));
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(97, 30), secondary)); // highlighted, no tick or arrow
}

TEST(LookAndFeelTooltip, DarkBoxWithRedOutline)
{
    Style style;
    // The tooltip is drawn on a transparent image. The left edge must match the red outline and
    // the interior at x 110 must be black.
    juce::Image image(juce::Image::ARGB, 120, 40, true);
    {
        juce::Graphics g(image);
        style.drawTooltip(g, "Tip", 120, 40);
    }
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(0, 20), juce::Colour(0xffff0000), 60));
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(110, 20), black));
}

TEST(LookAndFeelFonts, LabelAndButtonFontsUseTheEmbeddedAndIconTypefaces)
{
    loadDefaultUiFont();
    ASSERT_NE(embeddedUiTypeface(), nullptr);
    Style style;

    juce::Slider slider;
    juce::Label inSlider, plain;
    slider.addAndMakeVisible(inSlider);
    // A label inside a slider gets 18 px and a plain label 16 px, both in the embedded typeface.
    EXPECT_FLOAT_EQ(style.getLabelFont(inSlider).getHeight(), 18.0f);
    EXPECT_EQ(style.getLabelFont(inSlider).getTypefacePtr(), embeddedUiTypeface());
    EXPECT_FLOAT_EQ(style.getLabelFont(plain).getHeight(), 16.0f);
    EXPECT_EQ(style.getLabelFont(plain).getTypefacePtr(), embeddedUiTypeface());

    juce::TextButton button(iconPower);
    button.getProperties().set("iconButton", true);
    // A button flagged iconButton uses the icon typeface at 16 px for a 20 px button height.
    EXPECT_EQ(style.getTextButtonFont(button, 20).getTypefacePtr(), iconTypeface());
    EXPECT_FLOAT_EQ(style.getTextButtonFont(button, 20).getHeight(), 16.0f);

    // Fonts asked for by name resolve to the same objects.
    EXPECT_EQ(style.getTypefaceForFont(juce::Font(embeddedUiTypeface()->getName(), 12.0f, juce::Font::plain)),
              embeddedUiTypeface());
    EXPECT_EQ(style.getTypefaceForFont(juce::Font(iconTypeface()->getName(), 12.0f, juce::Font::plain)),
              iconTypeface());
}

/*
 * Checks the embedded UI typeface and default font, the fallback when no typeface is given, and
 * that each icon-font glyph renders as a distinct shape of reasonable size. The icon test draws
 * each glyph in white on a transparent 40 × 40 image and counts pixels above half alpha. It then
 * compares every pair of images and saves the first one as an artefact.
 */
#include "ui/kit/UiFonts.h"
#include "support/UiTestSupport.h"
#include "ui/kit/IconFont.h"

#include <gtest/gtest.h>

TEST(UiFonts, DefaultFontIsTheEmbeddedTypefaceAtHeight16)
{
    loadDefaultUiFont();
    ASSERT_NE(embeddedUiTypeface(), nullptr);
    EXPECT_EQ(embeddedUiTypeface()->getName(), "Inter");
    EXPECT_FLOAT_EQ(defaultUiFont.getHeight(), 16.0f);
    EXPECT_EQ(defaultUiFont.getTypefacePtr(), embeddedUiTypeface());
    // Fonts derived by height keep the typeface itself, not only its name.
    EXPECT_EQ(defaultUiFont.withHeight(11.0f).getTypefacePtr(), embeddedUiTypeface());
    EXPECT_GT(defaultUiFont.getStringWidthFloat("Morvane"), 20.0f);
}

TEST(UiFonts, MakeFontFallsBackToJucesDefaultTypeface)
{
    // A null typeface still gives a font of the requested height, using JUCE's default sans-serif
    // face.
    const auto font = makeFont(nullptr, 16.0f);
    EXPECT_FLOAT_EQ(font.getHeight(), 16.0f);
    EXPECT_EQ(font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

TEST(IconFont, EachIconGlyphDrawsItsOwnShape)
{
    const juce::String glyphs[] = {iconCopy, iconConnections, iconPower, iconMidiPlug, iconSpeaker};
    juce::Array<juce::Image> images;

    for (const auto& glyph : glyphs)
    {
        juce::Image image(juce::Image::ARGB, 40, 40, true);
        {
            juce::Graphics g(image);
            g.setColour(juce::Colours::white);
            g.setFont(iconFont(40.0f));
            g.drawText(glyph, 0, 0, 40, 40, juce::Justification::centred, false);
        }
        int ink = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ink += image.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
        // Between 61 and 999 of the 1600 pixels must be inked, so a glyph that draws nothing or
        // fills the whole box fails.
        EXPECT_GT(ink, 60) << glyph.getLastCharacter();
        EXPECT_LT(ink, 1000) << glyph.getLastCharacter();
        images.add(image);
    }

    for (int a = 0; a < images.size(); ++a)
        for (int b = a + 1; b < images.size(); ++b)
        {
            int differing = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    differing +=
                        std::abs(images[a].getPixelAt(x, y).getAlpha() - images[b].getPixelAt(x, y).getAlpha()) > 128;
            // More than 40 pixels must differ between any two glyphs, so no two icons may render
            // alike.
            EXPECT_GT(differing, 40) << a << " " << b;
        }

    uitest::saveArtefact(images[0], "icon-copy.png");
}

/*
 * Builds a custom typeface whose glyphs are vector paths, with five icons at fixed code points,
 * and hands it out through a holder that is made lazily and deleted by JUCE at shutdown. Each
 * glyph is assembled in em units from stroked outlines and filled shapes, then shifted and
 * registered with an advance of 0.8. iconFont wraps the shared typeface in a font of the requested
 * height.
 */
#include "ui/kit/IconFont.h"

#include "ui/kit/UiFonts.h"

#include <juce_events/juce_events.h>

namespace
{
// Glyph coordinates: an em of height 1 with the baseline at y 0 and the ascent 0.8, so an icon
// drawn in the box x 0.1..0.9, y -0.7..0.1 sits centred on the text line. Glyphs are then moved
// left by 0.1 and advance by 0.8, so an icon takes no more width than height.
constexpr float ascent = 0.8f;
// This is the line width, in em units, of every stroked outline.
constexpr float stroke = 0.075f;
// This is the vertical middle of the icon box, halfway between -0.7 and 0.1.
constexpr float centreY = -0.3f;

juce::Path strokeOf(const juce::Path& outline)
{
    // Glyphs are filled, so a line drawing is turned into the outline of its stroke, with rounded
    // ends and curved joins.
    juce::Path result;
    juce::PathStrokeType(stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(result, outline);
    return result;
}

juce::Path copyGlyph()
{
    juce::Path back;
    // The two sheets are equal rounded rectangles, with the back one 0.16 to the right of the
    // front one and 0.18 higher.
    back.addRoundedRectangle(0.33f, -0.7f, 0.5f, 0.58f, 0.07f);
    juce::Path front;
    front.addRoundedRectangle(0.17f, -0.52f, 0.5f, 0.58f, 0.07f);

    juce::Path glyph = strokeOf(back);
    glyph.addPath(strokeOf(front));
    return glyph;
}

juce::Path connectionsGlyph()
{
    const juce::Point<float> source{0.22f, centreY};
    const juce::Point<float> upper{0.78f, -0.6f};
    const juce::Point<float> lower{0.78f, 0.0f};

    juce::Path lines;
    lines.startNewSubPath(source);
    lines.lineTo(upper);
    lines.startNewSubPath(source);
    lines.lineTo(lower);

    juce::Path glyph = strokeOf(lines);
    for (auto node : {source, upper, lower})
        glyph.addEllipse(node.x - 0.1f, node.y - 0.1f, 0.2f, 0.2f);
    return glyph;
}

juce::Path powerGlyph()
{
    juce::Path ring;
    const float gap = 0.7f;
    // JUCE measures arc angles clockwise from twelve o'clock, so a gap of 0.7 radians on each side
    // of 0 leaves the ring open at the top, where the bar comes down from -0.72 to -0.3.
    ring.addCentredArc(0.5f, centreY + 0.03f, 0.33f, 0.33f, 0.0f, gap, juce::MathConstants<float>::twoPi - gap, true);

    juce::Path bar;
    bar.startNewSubPath(0.5f, -0.72f);
    bar.lineTo(0.5f, -0.3f);

    juce::Path glyph = strokeOf(ring);
    glyph.addPath(strokeOf(bar));
    return glyph;
}

juce::Path midiPlugGlyph()
{
    const float r = 0.38f;
    juce::Path rim;
    rim.addEllipse(0.5f - r, centreY - r, 2.0f * r, 2.0f * r);

    juce::Path glyph = strokeOf(rim);

    // The five pins of the plug on a half circle, and the key notch at the bottom.
    for (int i = 0; i < 5; ++i)
    {
        // The pins step by 0.375 pi from 0.75 pi to 2.25 pi; since y grows downward, the middle
        // pin at 1.5 pi sits straight above the centre and the outer ones lie to its lower left
        // and lower right.
        const float angle = juce::MathConstants<float>::pi * (0.75f + 0.375f * (float)i);
        const float px = 0.5f + 0.22f * std::cos(angle);
        const float py = centreY - 0.04f + 0.22f * std::sin(angle);
        glyph.addEllipse(px - 0.045f, py - 0.045f, 0.09f, 0.09f);
    }
    glyph.addRectangle(0.44f, centreY + 0.2f, 0.12f, 0.12f);
    return glyph;
}

juce::Path speakerGlyph()
{
    juce::Path glyph;
    glyph.startNewSubPath(0.1f, -0.42f);
    glyph.lineTo(0.27f, -0.42f);
    glyph.lineTo(0.5f, -0.64f);
    glyph.lineTo(0.5f, 0.04f);
    glyph.lineTo(0.27f, -0.18f);
    glyph.lineTo(0.1f, -0.18f);
    glyph.closeSubPath();

    juce::Path waves;
    const float halfPi = juce::MathConstants<float>::halfPi;
    // The arcs are centred on half pi, which is three o'clock in JUCE's arc angles, so the waves
    // open to the right of the cone.
    waves.addCentredArc(0.5f, centreY, 0.16f, 0.16f, 0.0f, halfPi * 0.45f, halfPi * 1.55f, true);
    waves.addCentredArc(0.5f, centreY, 0.32f, 0.32f, 0.0f, halfPi * 0.45f, halfPi * 1.55f, true);
    glyph.addPath(strokeOf(waves));
    return glyph;
}

juce::Typeface::Ptr makeIconTypeface()
{
    auto* typeface = new juce::CustomTypeface();
    // The ascent matches the em layout described above, and the face is neither bold nor italic.
    typeface->setCharacteristics("Morvane Icons", ascent, false, false, 0);

    const std::pair<juce::juce_wchar, juce::Path> glyphs[] = {
        {0xF11B, copyGlyph()},     {0xF112, connectionsGlyph()}, {0xF16B, powerGlyph()},
        {0xF158, midiPlugGlyph()}, {0xF189, speakerGlyph()},
    };
    for (auto [character, path] : glyphs)
    {
        path.applyTransform(juce::AffineTransform::translation(-0.1f, 0.0f));
        typeface->addGlyph(character, path, 0.8f);
    }
    // From here on, the reference-counted pointer owns the typeface.
    return juce::Typeface::Ptr(typeface);
}

// Released when JUCE shuts down, together with the other typefaces.
class IconTypefaceHolder : private juce::DeletedAtShutdown
{
  public:
    static IconTypefaceHolder& get()
    {
        // The holder is made on first use; once shutdown has deleted it, the destructor's reset
        // lets a later call make a new one.
        if (instance == nullptr)
            instance = new IconTypefaceHolder();
        return *instance;
    }

    // The typeface is built once, when the holder is constructed.
    const juce::Typeface::Ptr typeface = makeIconTypeface();

  private:
    IconTypefaceHolder() = default;
    ~IconTypefaceHolder() override { instance = nullptr; }

    static inline IconTypefaceHolder* instance = nullptr;
};
} // namespace

juce::Typeface::Ptr iconTypeface()
{
    return IconTypefaceHolder::get().typeface;
}

juce::Font iconFont(float height)
{
    return makeFont(iconTypeface(), height);
}

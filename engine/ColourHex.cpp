/*
 * Converts between hexadecimal colour text and juce::Colour; parsing strips a "#" or "0x" prefix,
 * and writing drops alpha.
 */
#include "engine/ColourHex.h"

juce::Colour colourFromHex(const juce::String& text)
{
    auto t = text.trim();
    if (t.startsWith("#"))
        t = t.substring(1);
    if (t.startsWithIgnoreCase("0x"))
        t = t.substring(2);

    // Six digits get opaque alpha. Eight digits are rotated from RRGGBBAA to AARRGGBB, so
    // "00D97980" becomes "8000D979".
    if (t.length() == 6)
        t = "FF" + t;
    else if (t.length() == 8)
        t = t.substring(6) + t.substring(0, 6);

    return juce::Colour(static_cast<juce::uint32>(t.getHexValue64()));
}

juce::Colour colourFromHexLiteral(const char* text)
{
    return colourFromHex(juce::String(text));
}

juce::String colourToHexString(const juce::Colour& colour)
{
    return juce::String::toHexString(static_cast<int>(colour.getARGB() & 0xFFFFFFu)).paddedLeft('0', 6);
}

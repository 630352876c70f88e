#include "ui/kit/UiFonts.h"

#include "MorvaneFonts.h"

#include <juce_events/juce_events.h>

juce::Font defaultUiFont;

namespace
{
// Drops the loaded typeface when JUCE shuts down, so no font outlives the font engine.
class EmbeddedTypefaceHolder : private juce::DeletedAtShutdown
{
  public:
    static EmbeddedTypefaceHolder& get()
    {
        if (instance == nullptr)
            instance = new EmbeddedTypefaceHolder();
        return *instance;
    }

    juce::Typeface::Ptr typeface;

  private:
    EmbeddedTypefaceHolder()
        : typeface(juce::Typeface::createSystemTypefaceFor(MorvaneFonts::InterRegular_otf,
                                                           (size_t)MorvaneFonts::InterRegular_otfSize))
    {
        // The font engine answers with a nameless typeface when it cannot read the data.
        if (typeface != nullptr && typeface->getName().isEmpty())
            typeface = nullptr;
    }

    ~EmbeddedTypefaceHolder() override
    {
        defaultUiFont = juce::Font();
        instance = nullptr;
    }

    static inline EmbeddedTypefaceHolder* instance = nullptr;
};
} // namespace

juce::Typeface::Ptr embeddedUiTypeface()
{
    return EmbeddedTypefaceHolder::get().typeface;
}

void loadDefaultUiFont()
{
    defaultUiFont = makeFont(embeddedUiTypeface(), 16.0f);
}

juce::Font makeFont(const juce::Typeface::Ptr& typeface, float height)
{
    if (typeface == nullptr)
        return juce::Font(height);
    return juce::Font(typeface).withHeight(height);
}

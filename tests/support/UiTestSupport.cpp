/*
 * The UI test helpers are built on JUCE's message manager, desktop and image APIs. pumpUntil runs
 * the dispatch loop in 5 ms slices until its condition holds or its deadline passes.
 * pumpPostedMessages builds on it by posting a marker callback and waiting for that to run.
 */
#include "support/UiTestSupport.h"

namespace uitest
{
void pumpMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    while (!condition())
    {
        // The condition is checked before the clock, so one that already holds returns true even
        // with a timeout of zero.
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        pumpMessages(5);
    }
    return true;
}

bool pumpPostedMessages(int rounds)
{
    for (int i = 0; i < rounds; ++i)
    {
        // Shared ownership keeps the flag alive if the wait gives up before the callback runs.
        auto handled = std::make_shared<bool>(false);
        juce::MessageManager::callAsync([handled] { *handled = true; });
        if (!pumpUntil([handled] { return *handled; }))
            return false;
    }
    return true;
}

juce::Image snapshot(juce::Component& component)
{
    // The true argument clips to the component's bounds, and scale 1 gives one pixel per unit;
    // converting to ARGB makes every pixel carry alpha whatever format the snapshot had.
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f)
        .convertedToFormat(juce::Image::ARGB);
}

bool sameColour(juce::Colour a, juce::Colour b, int tolerance)
{
    // With tolerance 2, red 100 and 102 match but 100 and 103 do not; alpha is compared like the
    // colours.
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

juce::MouseEvent mouseEvent(juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                            int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The main mouse source is used, with one time and position for both the event and its
    // mouse-down, and component as both event and originating component.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, clicks,
                            false);
}

ScopedDefaultLookAndFeel::ScopedDefaultLookAndFeel(juce::LookAndFeel& lookAndFeel)
{
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
}

ScopedDefaultLookAndFeel::~ScopedDefaultLookAndFeel()
{
    // Passing nullptr returns to JUCE's built-in default, not to any default set before this
    // object.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

juce::File saveArtefact(const juce::Image& image, const juce::String& fileName)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile("artefacts");
    folder.createDirectory();
    const auto file = folder.getChildFile(fileName);
    // FileOutputStream appends to an existing file, so without this delete an old image would stay
    // in front of the new one.
    file.deleteFile();
    juce::FileOutputStream out(file);
    // If the stream cannot open, the file is still returned, without content.
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);
    return file;
}
} // namespace uitest

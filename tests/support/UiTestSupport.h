#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Shared helpers of the user-interface tests: a message-loop pump for asynchronous
// notifications and timers, component snapshots and synthetic mouse events.
namespace uitest
{
// Runs the message loop for the given time.
void pumpMessages(int milliseconds);

// How long a test waits for something the message loop is to bring about. Generous, since a
// loaded machine can take seconds for a few messages; a passing wait returns as soon as its
// condition holds.
inline constexpr int patientWaitMs = 60000;

// Runs the message loop until condition holds or the time is up; returns whether it held. Wait
// for an outcome with this rather than with a fixed pumpMessages, which fails under load.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = patientWaitMs);

// Runs the message loop until every message posted before the call has been handled (a button's
// triggerClick, a callAsync), and the messages those post in turn, `rounds` deep. For checks that
// something did not happen, where there is no condition to wait for.
bool pumpPostedMessages(int rounds = 1);

// The component painted with its look-and-feel into an ARGB image of its size.
juce::Image snapshot(juce::Component& component);

// Whether two colours differ by at most tolerance in each channel.
bool sameColour(juce::Colour a, juce::Colour b, int tolerance = 2);

// A mouse event on component at position, with the given buttons and click count.
juce::MouseEvent mouseEvent(juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                            int clicks = 1);

// Makes a look-and-feel the desktop default for one scope.
class ScopedDefaultLookAndFeel
{
  public:
    explicit ScopedDefaultLookAndFeel(juce::LookAndFeel& lookAndFeel);
    ~ScopedDefaultLookAndFeel();
};

// Writes an image as PNG into the folder "artefacts" beside the test executable; returns the file.
juce::File saveArtefact(const juce::Image& image, const juce::String& fileName);
} // namespace uitest

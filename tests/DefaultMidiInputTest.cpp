/*
 * Checks which MIDI input gets switched on at start. Each case gives the available devices and a
 * predicate for which identifiers are already enabled. It expects the identifier to enable, or an
 * empty string when none should be.
 */
#include "targets/DefaultMidiInput.h"

#include <gtest/gtest.h>

#include <set>

TEST(DefaultMidiInput, EnablesTheFirstDeviceOnlyWhenNoneIsEnabled)
{
    const juce::Array<juce::MidiDeviceInfo> two{juce::MidiDeviceInfo("Keys", "id-keys"),
                                                juce::MidiDeviceInfo("Pads", "id-pads")};
    struct Case
    {
        juce::Array<juce::MidiDeviceInfo> available;
        std::set<juce::String> enabled;
        juce::String expected;
    };
    const Case cases[] = {
        {two, {}, "id-keys"},
        {two, {"id-pads"}, ""},
        {two, {"id-keys"}, ""},
        {{}, {}, ""},
        // A device enabled earlier but no longer present does not count.
        {two, {"id-gone"}, "id-keys"},
    };
    // The lambda answers from the current case's enabled set. An enabled identifier that is
    // missing from the available list still leaves the first device chosen.
    for (const auto& c : cases)
        EXPECT_EQ(
            defaultMidiInputToEnable(c.available, [&c](const juce::String& id) { return c.enabled.count(id) > 0; }),
            c.expected);
}

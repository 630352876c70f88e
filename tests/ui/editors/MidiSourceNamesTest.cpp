/*
 * Tests the functions that turn route source numbers and controller numbers into display text. The
 * source cases probe both edges of each range: 0 pitch bend, 1..16 keytrack, 17..32 velocity,
 * 33..48 aftertouch, 49 channel pressure and 50..177 for controllers 0..127. Anything outside
 * these ranges is unknown. Controller names are checked by sample, and the set of unnamed numbers
 * is checked exhaustively from -1 to 128.
 */
#include "ui/editors/MidiSourceNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(MidiSourceNames, SourceNamesCoverEveryRangeAndItsEdges)
{
    const struct
    {
        int source;
        const char* name;
    } cases[] = {
        {0, "Pitch Bend"},
        {1, "Keytrack"},
        {16, "Keytrack"},
        {17, "Velocity"},
        {32, "Velocity"},
        {33, "Aftertouch"},
        {48, "Aftertouch"},
        {49, "Channel Pressure"},
        {50, "Bank Select (CC0)"},
        {51, "Mod Wheel (CC1)"},
        {53, "Undefined (CC3)"},
        {57, "Channel Volume (CC7)"},
        {83, "Undefined (CC33)"},
        {121, "SC2 (Resonance) (CC71)"},
        {177, "Poly Mode On (CC127)"},
        {178, "Unknown MIDI Source"},
        {-1, "Unknown MIDI Source"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(midiSourceName(c.source), c.name) << "source " << c.source;
}

TEST(MidiSourceNames, ControllerNamesAndTheirUnnamedNumbers)
{
    const struct
    {
        int number;
        const char* name;
    } named[] = {
        {0, "Bank Select"},
        {2, "Breath Controller"},
        {4, "Foot Controller"},
        {6, "Data Entry MSB"},
        {8, "Balance"},
        {10, "Pan"},
        {11, "Expression"},
        {13, "Effects 2"},
        {16, "GP1"},
        {20, "GP5"},
        {27, "GP12"},
        {64, "Sustain Pedal"},
        {65, "Portamento On/Off"},
        {69, "Hold 2"},
        {70, "SC1"},
        {74, "SC5 (Cutoff)"},
        {75, "SC6"},
        {79, "SC10"},
        {80, "GP5 Pedal"},
        {83, "GP8 Pedal"},
        {84, "Portamento Control"},
        {91, "Effects 1 Depth"},
        {95, "Effects 5 Depth"},
        {96, "Data Increment"},
        {99, "NRPN MSB"},
        {101, "RPN MSB"},
        {120, "All Sound Off"},
        {122, "Local Control"},
        {126, "Mono Mode On"},
        {127, "Poly Mode On"},
    };
    for (const auto& c : named)
        EXPECT_EQ(midiCcName(c.number), c.name) << "controller " << c.number;

    // Exactly the listed gaps (and every number outside 0..127) are unnamed.
    std::set<int> unnamed = {3, 9, 14, 15, -1, 128};
    for (int n = 28; n <= 63; ++n)
        unnamed.insert(n);
    for (int n = 85; n <= 90; ++n)
        unnamed.insert(n);
    for (int n = 102; n <= 119; ++n)
        unnamed.insert(n);
    // Every number from -1 to 128 must be named "Undefined" exactly when it is in the set, which
    // rules out both missing and extra names.
    for (int n = -1; n <= 128; ++n)
        EXPECT_EQ(midiCcName(n) == "Undefined", unnamed.count(n) == 1) << "controller " << n;
}

// Unlike midiSourceName, which still writes "Undefined (CC3)", this form prints a bare number in
// brackets and drops it altogether for unnamed controllers.
TEST(MidiSourceNames, NameWithNumberOmitsTheNumberOfUnnamedControllers)
{
    EXPECT_EQ(midiCcNameWithNumber(0), "Bank Select (0)");
    EXPECT_EQ(midiCcNameWithNumber(1), "Mod Wheel (1)");
    EXPECT_EQ(midiCcNameWithNumber(64), "Sustain Pedal (64)");
    EXPECT_EQ(midiCcNameWithNumber(71), "SC2 (Resonance) (71)");
    EXPECT_EQ(midiCcNameWithNumber(127), "Poly Mode On (127)");
    for (int n : {3, 9, 14, 15, 28, 63, 85, 90, 102, 119})
        EXPECT_EQ(midiCcNameWithNumber(n), "Undefined") << "controller " << n;
}

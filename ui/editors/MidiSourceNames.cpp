/*
 * Builds a 128-entry table of controller names at compile time. Every entry starts as "Undefined"
 * and only the named numbers are overwritten. The controller functions read that table.
 * midiSourceName matches a route source against MidiState's constants and ranges, and hands the
 * controller block to the controller menu title.
 */
#include "ui/editors/MidiSourceNames.h"

#include "engine/SynthComponent.h"

#include <array>

namespace
{
constexpr std::string_view undefined = "Undefined";

// Because this is constexpr, the table is complete before any lookup runs. Numbers never assigned,
// such as 3, 14 or 102, keep "Undefined".
constexpr std::array<std::string_view, 128> makeControllerNames()
{
    std::array<std::string_view, 128> n{};
    for (auto& name : n)
        name = undefined;
    n[0] = "Bank Select";
    n[1] = "Mod Wheel";
    n[2] = "Breath Controller";
    n[4] = "Foot Controller";
    n[5] = "Portamento Time";
    n[6] = "Data Entry MSB";
    n[7] = "Channel Volume";
    n[8] = "Balance";
    n[10] = "Pan";
    n[11] = "Expression";
    n[12] = "Effects 1";
    n[13] = "Effects 2";
    constexpr std::string_view generalPurpose[] = {"GP1", "GP2", "GP3", "GP4",  "GP5",  "GP6",
                                                   "GP7", "GP8", "GP9", "GP10", "GP11", "GP12"};
    // The twelve general-purpose names fill numbers 16 to 27.
    for (int i = 0; i < 12; ++i)
        n[16 + i] = generalPurpose[i];
    n[64] = "Sustain Pedal";
    n[65] = "Portamento On/Off";
    n[66] = "Sostenuto";
    n[67] = "Soft Pedal";
    n[68] = "Legato Footswitch";
    n[69] = "Hold 2";
    n[70] = "SC1";
    n[71] = "SC2 (Resonance)";
    n[72] = "SC3 (Release)";
    n[73] = "SC4 (Attack)";
    n[74] = "SC5 (Cutoff)";
    n[75] = "SC6";
    n[76] = "SC7";
    n[77] = "SC8";
    n[78] = "SC9";
    n[79] = "SC10";
    n[80] = "GP5 Pedal";
    n[81] = "GP6 Pedal";
    n[82] = "GP7 Pedal";
    n[83] = "GP8 Pedal";
    n[84] = "Portamento Control";
    n[91] = "Effects 1 Depth";
    n[92] = "Effects 2 Depth";
    n[93] = "Effects 3 Depth";
    n[94] = "Effects 4 Depth";
    n[95] = "Effects 5 Depth";
    n[96] = "Data Increment";
    n[97] = "Data Decrement";
    n[98] = "NRPN LSB";
    n[99] = "NRPN MSB";
    n[100] = "RPN LSB";
    n[101] = "RPN MSB";
    n[120] = "All Sound Off";
    n[121] = "Reset All Controllers";
    n[122] = "Local Control";
    n[123] = "All Notes Off";
    n[124] = "Omni Mode Off";
    n[125] = "Omni Mode On";
    n[126] = "Mono Mode On";
    n[127] = "Poly Mode On";
    return n;
}

constexpr auto controllerNames = makeControllerNames();
} // namespace

std::string_view midiCcName(int number) noexcept
{
    // Out-of-range numbers return before indexing, so the table is never read outside 0..127.
    if (number < 0 || number > 127)
        return undefined;
    return controllerNames[static_cast<size_t>(number)];
}

std::string midiCcNameWithNumber(int number)
{
    const auto name = midiCcName(number);
    // string_view equality compares contents, so every unnamed controller returns the bare word,
    // without its number.
    if (name == undefined)
        return std::string(undefined);
    return std::string(name) + " (" + std::to_string(number) + ")";
}

std::string midiCcMenuTitle(int number)
{
    // This has no special case for unnamed or out-of-range numbers. 3 gives "Undefined (CC3)" and
    // 200 gives "Undefined (CC200)".
    return std::string(midiCcName(number)) + " (CC" + std::to_string(number) + ")";
}

std::string midiSourceName(int source)
{
    // The checks run in this order; each per-voice range is half-open and ends at the next
    // constant.
    if (source == MidiState::pitchBend)
        return "Pitch Bend";
    if (source >= MidiState::keytrack && source < MidiState::velocity)
        return "Keytrack";
    if (source >= MidiState::velocity && source < MidiState::polyAftertouch)
        return "Velocity";
    if (source >= MidiState::polyAftertouch && source < MidiState::channelPressure)
        return "Aftertouch";
    if (source == MidiState::channelPressure)
        return "Channel Pressure";
    // The controller number is the offset into the controller block, so source controllers + 1
    // gives "Mod Wheel (CC1)".
    if (source >= MidiState::controllers && source < MidiState::size)
        return midiCcMenuTitle(source - MidiState::controllers);
    return "Unknown MIDI Source";
}

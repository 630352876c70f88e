#pragma once

#include <cstdint>
#include <type_traits>

enum MidiEventType : int32_t
{
    noteOff = 0,
    noteOn = 1,
    polyAftertouch = 2,
    controller = 3,
    programChange = 4,
    channelPressure = 5,
    pitchBend = 6,
    systemMessage = 7
};

// The voice index of a note-off or aftertouch that matches no sounding voice.
constexpr int32_t noVoice = -1;

// One decoded channel message plus the engine's annotations (the voice it was given and a
// pitch offset added by MIDI modules). Fixed size, no heap data: it is copied by value.
struct MidiEvent
{
    double time = 0.0;
    uint8_t channel = 1;
    int32_t voiceIndex = 0;
    int32_t type = noteOff;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    float pitchOffset = 0.0f;

    // Decodes raw MIDI bytes. Data bytes are masked to 7 bits so a malformed message can never
    // index past the engine's tables. A system message (status 0xF0..0xFF) gives type
    // systemMessage; a message without a status byte gives false.
    static bool fromBytes(const uint8_t* bytes, int size, double time, MidiEvent& out) noexcept;
};

static_assert(sizeof(MidiEvent) == 32, "events are 32-byte records");
static_assert(std::is_trivially_copyable_v<MidiEvent>);

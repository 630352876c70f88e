/*
 * Decodes one raw MIDI message. Input without a status byte is rejected, and 0xF0 and above
 * becomes a bare system message. Otherwise the high nibble selects the type and the low nibble a
 * 1-based channel.
 */
#include "engine/MidiEvent.h"

bool MidiEvent::fromBytes(const uint8_t* bytes, int size, double t, MidiEvent& out) noexcept
{
    if (bytes == nullptr || size < 1 || bytes[0] < 0x80)
        return false;

    const uint8_t status = bytes[0];
    const uint8_t b1 = size > 1 ? static_cast<uint8_t>(bytes[1] & 0x7F) : 0;
    const uint8_t b2 = size > 2 ? static_cast<uint8_t>(bytes[2] & 0x7F) : 0;

    out = MidiEvent {};
    out.time = t;

    if (status >= 0xF0)
    {
        out.type = systemMessage;
        out.channel = 0;
        return true;
    }

    // Example: status 0x93 gives channel 4.
    out.channel = static_cast<uint8_t>((status & 0x0F) + 1);
    out.data1 = b1;
    out.data2 = b2;

    switch (status & 0xF0)
    {
        case 0x80: out.type = noteOff; break;
        // A note-on with velocity 0 is treated as a note-off.
        case 0x90: out.type = b2 != 0 ? noteOn : noteOff; break;
        case 0xA0: out.type = polyAftertouch; break;
        case 0xB0: out.type = controller; break;
        case 0xC0: out.type = programChange; out.data2 = 0; break;
        case 0xD0: out.type = channelPressure; out.data2 = 0; break;
        default:
        {
            // Example: bytes 0xE0 0x00 0x40 give v = 8192, stored as data1 0 and data2 64.
            const int v = (b2 << 7) | b1;
            out.type = pitchBend;
            out.data1 = static_cast<uint8_t>(v & 0x7F);
            out.data2 = static_cast<uint8_t>((v >> 7) & 0x7F);
            break;
        }
    }
    return true;
}

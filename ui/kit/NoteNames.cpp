#include "ui/kit/NoteNames.h"

std::string_view noteName(Note note)
{
    // Indexed by Note value; the flat spellings have no combined text.
    static constexpr std::string_view names[] = {"C",       "C#/Db", "UNKNOWN", "D",       "D#/Eb", "UNKNOWN",
                                                 "E",       "F",     "F#/Gb",   "UNKNOWN", "G",     "G#/Ab",
                                                 "UNKNOWN", "A",     "A#/Bb",   "UNKNOWN", "B"};
    const auto index = static_cast<int>(note);
    if (index < 0 || index >= static_cast<int>(std::size(names)))
        return "UNKNOWN";
    return names[index];
}

#pragma once

#include <array>
#include <iterator>
#include <string_view>

// The 17 spelled notes.
enum class Note
{
    C,
    CSharp,
    DFlat,
    D,
    DSharp,
    EFlat,
    E,
    F,
    FSharp,
    GFlat,
    G,
    GSharp,
    AFlat,
    A,
    ASharp,
    BFlat,
    B
};

// The notes of the semitones 0 to 11 in sharp spelling.
inline constexpr std::array<Note, 12> chromaticNotes{Note::C,      Note::CSharp, Note::D,      Note::DSharp,
                                                     Note::E,      Note::F,      Note::FSharp, Note::G,
                                                     Note::GSharp, Note::A,      Note::ASharp, Note::B};

// Combined sharp/flat text of a note in sharp spelling ("C#/Db"); "UNKNOWN" for the flat
// spellings and any other value.
std::string_view noteName(Note note);

/*
 * Converts between times in seconds and tempo-division indices at a given tempo, and between
 * frequencies and note numbers, and builds two dials on top of these conversions. TempoSyncDial
 * shows an index into the division texts it is given. NoteDial shows a note number as its name and
 * octave. Both dials pass their value to the caller's get and set functions as a whole number,
 * rounding the dial's float.
 */
#include "ui/kit/TempoSyncDial.h"

#include "modules/TempoSync.h"

#include <cmath>

namespace
{
constexpr int divisionCount = (int)noteDivisionBeats.size();

float effectiveBpm(float bpm)
{
    // A tempo of 0 or less, or NaN, falls back to 120, so the division lengths below never divide
    // by zero.
    return bpm > 0.0f ? bpm : 120.0f;
}
} // namespace

int nearestTempoDivision(float seconds, float bpm)
{
    const float tempo = effectiveBpm(bpm);
    int best = 0;
    // Starts from index 0 and replaces it only on a strictly smaller distance, so a tie keeps the
    // lower index. At 120 bpm a one-beat division lasts 1 * 60 / 120 = 0.5 s.
    float bestDistance = std::abs(seconds - noteDivisionBeats[0] * 60.0f / tempo);

    for (int k = 1; k < divisionCount; ++k)
    {
        const float distance = std::abs(seconds - noteDivisionBeats[(size_t)k] * 60.0f / tempo);
        if (distance < bestDistance)
        {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

float divisionSeconds(int index, float bpm)
{
    return noteDivisionBeats[(size_t)juce::jlimit(0, divisionCount - 1, index)] * 60.0f / effectiveBpm(bpm);
}

int frequencyToNote(float hz)
{
    // The test is written as not-greater-than-zero so that NaN also yields 0.
    if (!(hz > 0.0f))
        return 0;
    // 440 Hz gives 69, and 880 Hz gives 12 * 1 + 69 = 81. The rounded result is then clamped to
    // 0..135.
    const double note = std::round(12.0 * std::log2((double)hz / 440.0) + 69.0);
    return (int)juce::jlimit(0.0, 135.0, note);
}

juce::StringArray noteDivisionTexts()
{
    juce::StringArray texts;
    for (const auto& name : noteDivisionNames)
        texts.add(juce::String(name));
    return texts;
}

// An empty text list still gives a range of 0 to 0, through jmax.
TempoSyncDial::TempoSyncDial(juce::StringArray texts)
    : bma::ui::Dial(0.0f, (float)juce::jmax(texts.size() - 1, 0), 1.0f, 1.0f), divisions(std::move(texts))
{
}

TempoSyncDial::~TempoSyncDial() = default;

void TempoSyncDial::setup(const juce::String& name, std::function<int()> get, std::function<void(int)> set,
                          std::function<bool()> isDesynced, std::function<bool()> isMarked)
{
    setValueAndCallbackWithStringFormatter(
        [set = std::move(set)](float v) { set((int)std::round(v)); }, [get = std::move(get)] { return (float)get(); },
        [this, name, isDesynced = std::move(isDesynced), isMarked = std::move(isMarked)](float x)
        {
            if (isDesynced && isDesynced())
                return name + "\nDesynced";
            const float last = (float)juce::jmax(divisions.size() - 1, 0);
            // Rounds and clamps the dial value, so an out-of-range float still picks an existing
            // text.
            const int i = (int)juce::jlimit(0.0f, last, std::round(x));
            juce::String text = divisions[i];
            if (isMarked && isMarked())
                text << "*";
            return name + "\n" + text;
        });
}

NoteDial::NoteDial() : bma::ui::Dial(0.0f, 135.0f, 1.0f, 1.0f) {}

void NoteDial::setupNote(std::function<int()> get, std::function<void(int)> set)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

    setValueAndCallbackWithStringFormatter([set = std::move(set)](float v) { set((int)std::round(v)); },
                                           [get = std::move(get)] { return (float)get(); },
                                           [](float x)
                                           {
                                               const int n = (int)juce::jlimit(0.0f, 135.0f, std::round(x));
                                               // Note 69 gives names[9], which is A, and octave 69
                                               // / 12 - 1 = 4, so the text reads A4. Note 0 gives
                                               // C-1.
                                               return "Freq\n" + juce::String(names[n % 12]) + juce::String(n / 12 - 1);
                                           });
}

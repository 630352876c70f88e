/*
 * Binds three dials to one frequency that is read and written only through the owner's getHz and
 * setHz: a free Hz dial, a tempo-division dial and a note dial, of which setMode shows one at a
 * time. Every user edit goes through setHz and then refreshFromModel, which reads the Hz back and
 * sets all three dials from it, so the hidden dials stay in step. setup must run first, because
 * the dials' callbacks call the stored functions, which are empty until then.
 */
#include "ui/kit/FreqNoteTempoSyncDial.h"

#include "modules/TempoSync.h"
#include "ui/kit/NearlyEqual.h"

#include <cmath>

namespace
{
float tempoOrDefault(float bpm)
{
    // A zero or negative tempo falls back to 120 bpm, so a missing tempo still gives a positive
    // rate.
    return bpm > 0.0f ? bpm : 120.0f;
}

// Repetition rate of division index (clamped to 0..15) at bpm.
float divisionHz(int index, float bpm)
{
    const int k = juce::jlimit(0, (int)noteDivisionBeats.size() - 1, index);
    // Beats times 60 is the division's length in seconds at one bpm; for example, a one-beat
    // division at 120 bpm gives 120 / 60 = 2 Hz.
    return tempoOrDefault(bpm) / (noteDivisionBeats[(size_t)k] * 60.0f);
}
} // namespace

FreqNoteTempoSyncDial::FreqNoteTempoSyncDial(float offset, float max)
    : freqDial(0.0f, max, 1.0f, 1.0f, offset), syncDial(noteDivisionTexts())
{
}

void FreqNoteTempoSyncDial::setup(std::function<float()> getHzFunction, std::function<void(float)> setHzFunction,
                                  std::function<float()> getBpmFunction, std::function<void(bool)> setSynced)
{
    getHz = std::move(getHzFunction);
    setHz = std::move(setHzFunction);
    getBpm = std::move(getBpmFunction);

    // These callbacks capture this, so the object must stay at one address after setup.
    freqDial.setValueAndCallbackWithStringFormatter(
        [this](float hz)
        {
            setHz(hz);
            refreshFromModel();
        },
        [this] { return getHz(); },
        [](float hz)
        {
            if (hz < 10.0f)
                return juce::String::formatted("Freq\n%.2fHz", (double)hz);
            if (hz < 1000.0f)
                return juce::String::formatted("Freq\n%.1fHz", (double)hz);
            return juce::String::formatted("Freq\n%.0fHz", (double)hz);
        });
    // Right clicks cycle the modes 0, 1, 2 and back to 0, and setSynced is told true only on
    // entering mode 1.
    freqDial.onRightClick = [this, setSynced](const juce::MouseEvent&) { setMode(1, setSynced); };

    syncDial.setup(
        "Freq", [this] { return nearestTempoDivision(1.0f / getHz(), getBpm()); },
        [this](int index)
        {
            setHz(divisionHz(index, getBpm()));
            refreshFromModel();
        },
        {},
        [this]
        {
            const float hz = getHz();
            const float bpm = getBpm();
            // True when the current Hz is not the exact rate of its nearest division.
            return !nearlyEqual(hz, divisionHz(nearestTempoDivision(1.0f / hz, bpm), bpm));
        });
    syncDial.onRightClick = [this, setSynced](const juce::MouseEvent&) { setMode(2, setSynced); };

    noteDial.setupNote([this] { return frequencyToNote(getHz()); },
                       [this](int note)
                       {
                           // Equal temperament with note 69 at 440 Hz: each 12 notes double the
                           // frequency, so note 81 gives 880 Hz.
                           setHz(440.0f * std::pow(2.0f, (float)(note - 69) / 12.0f));
                           refreshFromModel();
                       });
    noteDial.onRightClick = [this, setSynced](const juce::MouseEvent&) { setMode(0, setSynced); };

    // The dials show the model's value and the current mode's dial right after binding.
    refreshFromModel();
    showDialOfMode();
}

void FreqNoteTempoSyncDial::showDialOfMode()
{
    freqDial.setVisible(mode == 0);
    syncDial.setVisible(mode == 1);
    noteDial.setVisible(mode == 2);
}

void FreqNoteTempoSyncDial::setMode(int newMode, std::function<void(bool)> onChange)
{
    // The mode is stored before the callbacks run, so onChange and onModeChanged see the new one,
    // and refreshing before the visibility change means the newly shown dial already holds the
    // current Hz.
    mode = newMode;
    if (onChange)
        onChange(mode == 1);
    refreshFromModel();
    showDialOfMode();
    if (onModeChanged)
        onModeChanged();
}

void FreqNoteTempoSyncDial::refreshFromModel()
{
    // Before setup there is no getter to read from.
    if (!getHz)
        return;
    const float hz = getHz();
    freqDial.setValueFromModel(hz);
    syncDial.setValueFromModel((float)nearestTempoDivision(1.0f / hz, getBpm()));
    noteDial.setValueFromModel((float)frequencyToNote(hz));
}

void FreqNoteTempoSyncDial::setDefaultValue(float hz)
{
    freqDial.setDefaultValue(hz);
    // This may run before setup, when getBpm is still empty; 120 bpm is assumed then.
    syncDial.setDefaultValue((float)nearestTempoDivision(1.0f / hz, getBpm ? getBpm() : 120.0f));
    noteDial.setDefaultValue((float)frequencyToNote(hz));
}

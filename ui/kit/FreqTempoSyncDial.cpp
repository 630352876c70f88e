/*
 * Binds a free Hz dial and a tempo-division dial to one rate that is read and written through the
 * owner's getHz and setHz. Mode 0 shows the Hz dial and mode 1 shows the division dial. Each user
 * edit writes through setHz, reads the model back into both dials and then calls onValueChanged.
 * Right clicks toggle between the two modes and report the synced state through setSynced.
 */
#include "ui/kit/FreqTempoSyncDial.h"

#include "ui/kit/NearlyEqual.h"

namespace
{
constexpr float smallest = 0.000001f;

float periodOf(float hz)
{
    // A rate of 0 or below reads as 1e-6 Hz, which gives a period of 1e6 seconds instead of a
    // division by zero.
    return 1.0f / juce::jmax(hz, smallest);
}
} // namespace

FreqTempoSyncDial::FreqTempoSyncDial(float offset, float max)
    : freqDial(0.0f, max, 0.001f, 1.0f, offset), syncDial(noteDivisionTexts())
{
}

void FreqTempoSyncDial::setup(std::function<float()> getHzFunction, std::function<void(float)> setHzFunction,
                              std::function<float()> getBpmFunction, std::function<void(bool)> setSynced,
                              std::function<bool()> isDesynced)
{
    getHz = std::move(getHzFunction);
    setHz = std::move(setHzFunction);
    getBpm = std::move(getBpmFunction);

    freqDial.setValueAndCallbackWithStringFormatter(
        [this](float hz)
        {
            setHz(hz);
            refreshFromModel();
            if (onValueChanged)
                onValueChanged();
        },
        [this] { return getHz(); },
        [isDesynced](float hz)
        {
            // While isDesynced reports true, this text replaces the number, whatever the Hz.
            if (isDesynced && isDesynced())
                return juce::String("Freq\nDesynced");
            if (hz < 10.0f)
                return juce::String::formatted("Freq\n%.2fHz", (double)hz);
            if (hz < 1000.0f)
                return juce::String::formatted("Freq\n%.1fHz", (double)hz);
            // From 1000 Hz up the text switches to kHz, so 2500 Hz shows as 2.50kHz.
            return juce::String::formatted("Freq\n%.2fkHz", (double)(hz / 1000.0f));
        });
    freqDial.onRightClick = [this, setSynced](const juce::MouseEvent&) { setMode(1, setSynced); };

    syncDial.setup(
        "Freq", [this] { return nearestTempoDivision(periodOf(getHz()), getBpm()); },
        [this](int index)
        {
            // The division's length in seconds becomes a rate, and a zero length is bounded to
            // 1e-6 first.
            setHz(1.0f / juce::jmax(divisionSeconds(index, getBpm()), smallest));
            refreshFromModel();
            if (onValueChanged)
                onValueChanged();
        },
        isDesynced,
        [this]
        {
            const float period = periodOf(getHz());
            const float bpm = getBpm();
            // Periods are compared rather than rates to tell whether the Hz lies off its nearest
            // division.
            return !nearlyEqual(period, divisionSeconds(nearestTempoDivision(period, bpm), bpm));
        });
    // With only two modes, each dial's right click leads to the other one.
    syncDial.onRightClick = [this, setSynced](const juce::MouseEvent&) { setMode(0, setSynced); };

    refreshFromModel();
    freqDial.setVisible(mode == 0);
    syncDial.setVisible(mode == 1);
}

void FreqTempoSyncDial::setMode(int newMode, std::function<void(bool)> onChange)
{
    mode = newMode;
    if (onChange)
        onChange(mode == 1);
    refreshFromModel();
    freqDial.setVisible(mode == 0);
    syncDial.setVisible(mode == 1);
    if (onModeChanged)
        onModeChanged();
}

void FreqTempoSyncDial::refreshFromModel()
{
    if (!getHz)
        return;
    const float hz = getHz();
    freqDial.setValueFromModel(hz);
    syncDial.setValueFromModel((float)nearestTempoDivision(periodOf(hz), getBpm()));
}

void FreqTempoSyncDial::setDefaultValue(float hz)
{
    freqDial.setDefaultValue(hz);
    // This may run before setup, when getBpm is empty; 120 bpm is assumed then.
    syncDial.setDefaultValue((float)nearestTempoDivision(periodOf(hz), getBpm ? getBpm() : 120.0f));
}

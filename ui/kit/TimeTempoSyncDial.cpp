/*
 * Keeps a free time dial in milliseconds and a tempo-division dial on one time in seconds held by
 * the owner, which setup wires through getSeconds, setSeconds and getBpm. A change on either dial
 * writes the seconds, then refreshFromModel moves both dials to the new value, so the hidden dial
 * already matches when the mode flips. setMode records the mode, tells the owner through its
 * callback and shows only the dial for that mode.
 */
#include "ui/kit/TimeTempoSyncDial.h"

#include "ui/kit/NearlyEqual.h"

TimeTempoSyncDial::TimeTempoSyncDial(float offset, float max)
    : timeDial(0.0f, max, 1.0f, 1.0f, offset), syncDial(noteDivisionTexts())
{
}

void TimeTempoSyncDial::setup(std::function<float()> getSecondsFunction, std::function<void(float)> setSecondsFunction,
                              std::function<float()> getBpmFunction, std::function<void(bool)> setSynced,
                              std::function<bool()> isDesynced)
{
    getSeconds = std::move(getSecondsFunction);
    setSeconds = std::move(setSecondsFunction);
    getBpm = std::move(getBpmFunction);

    timeDial.setValueAndCallbackWithStringFormatter(
        [this](float ms)
        {
            setSeconds(ms / 1000.0f);
            // Refreshes before onValueChanged, so the division dial already shows the nearest
            // division when the owner reacts.
            refreshFromModel();
            if (onValueChanged)
                onValueChanged();
        },
        [this] { return getSeconds() * 1000.0f; },
        [isDesynced](float ms)
        {
            if (isDesynced && isDesynced())
                return juce::String("Time\nDesynced");
            if (ms < 10.0f)
                return juce::String::formatted("Time\n%.2fms", (double)ms);
            if (ms < 1000.0f)
                return juce::String::formatted("Time\n%.1fms", (double)ms);
            return juce::String::formatted("Time\n%.2fs", (double)(ms / 1000.0f));
        });
    timeDial.onRightClick = [this, setSynced](const juce::MouseEvent&) { setMode(1, setSynced); };

    syncDial.setup(
        "Time", [this] { return nearestTempoDivision(getSeconds(), getBpm()); },
        [this](int index)
        {
            setSeconds(divisionSeconds(index, getBpm()));
            refreshFromModel();
            if (onValueChanged)
                onValueChanged();
        },
        isDesynced,
        [this]
        {
            const float seconds = getSeconds();
            const float bpm = getBpm();
            // Marks the division text while the stored time is off the nearest division's length,
            // for example after a free edit or a tempo change.
            return !nearlyEqual(seconds, divisionSeconds(nearestTempoDivision(seconds, bpm), bpm));
        });
    syncDial.onRightClick = [this, setSynced](const juce::MouseEvent&) { setMode(0, setSynced); };

    refreshFromModel();
    timeDial.setVisible(mode == 0);
    syncDial.setVisible(mode == 1);
}

void TimeTempoSyncDial::setMode(int newMode, std::function<void(bool)> onChange)
{
    mode = newMode;
    if (onChange)
        onChange(mode == 1);
    refreshFromModel();
    timeDial.setVisible(mode == 0);
    syncDial.setVisible(mode == 1);
    if (onModeChanged)
        onModeChanged();
}

void TimeTempoSyncDial::refreshFromModel()
{
    // refreshFromModel may run before setup has stored getSeconds, and then it does nothing.
    if (!getSeconds)
        return;
    const float seconds = getSeconds();
    timeDial.setValueFromModel(seconds * 1000.0f);
    syncDial.setValueFromModel((float)nearestTempoDivision(seconds, getBpm()));
}

void TimeTempoSyncDial::setDefaultValue(float seconds)
{
    timeDial.setDefaultValue(seconds * 1000.0f);
    // Uses 120 bpm when setup has not yet provided getBpm.
    syncDial.setDefaultValue((float)nearestTempoDivision(seconds, getBpm ? getBpm() : 120.0f));
}

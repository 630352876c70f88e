/*
 * Implements the free or synced rate of a modulation effect. SyncedRate reads the tempo and the
 * stored division and converts between Hz and divisions. RatePair drives a rate dial and a
 * division dial from it. showRate and the edit handlers dereference the optional that setup fills,
 * so setup must run first; only showMode checks for an empty one. Each edit writes the module's
 * settings and Parameter, then updates this pair's dials and, through twin, the other side's dials
 * without writing the module again.
 */
#include "ui/panels/RatePair.h"

#include "engine/SynthComponent.h"
#include "modules/TempoSync.h"
#include "ui/kit/NearlyEqual.h"

float SyncedRate::bpm() const
{
    return effectBpm(module.synth);
}

int SyncedRate::division() const
{
    return clampNoteDivision(tempo.division());
}

float SyncedRate::rateOf(int d) const
{
    return tempoSyncedRate(true, d, rate.getValue(), bpm());
}

int SyncedRate::nearestDivision(float hz) const
{
    // The rate is turned into a period in seconds; for example, 2 Hz gives 0.5 s. The division
    // nearest that length at the current tempo is chosen. An hz of 0 passes an infinite period.
    return nearestTempoDivision(1.0f / hz, bpm());
}

bool SyncedRate::rateDiffersFromDivision() const
{
    // nearlyEqual absorbs float rounding, so a rate just written from this division does not count
    // as differing unless the Parameter clamped it.
    return !nearlyEqual(rate.getValue(), rateOf(division()));
}

juce::String rateText(float hz)
{
    // For example, 0.25 gives "Rate\n0.25 Hz" and 2.5 gives "Rate\n2.5 Hz".
    return juce::String::formatted(hz < 1.0f ? "Rate\n%.2f Hz" : "Rate\n%.1f Hz", (double)hz);
}

void RatePair::setup(SyncedRate r, std::function<RatePair*()> twinSide)
{
    rate.emplace(r);
    twin = std::move(twinSide);

    rateDial.setValueAndCallbackWithStringFormatter([this](float hz) { rateMoved(hz); },
                                                    [this] { return rate->rate.getValue(); }, rateText);
    rateDial.setDefaultValue(rate->rate.defaultValue);

    syncDial.setup(
        "Rate", [this] { return rate->division(); }, [this](int d) { divisionChosen(d); }, nullptr,
        [this] { return rate->rateDiffersFromDivision(); });
    // The double-click division is computed once, here, so a later tempo change does not move it.
    syncDial.setDefaultValue((float)rate->nearestDivision(rate->rate.defaultValue));

    rateDial.onRightClick = [this](const juce::MouseEvent&) { switchToSynced(); };
    syncDial.onRightClick = [this](const juce::MouseEvent&) { switchToFree(); };
}

void RatePair::addTo(juce::Component& parent)
{
    parent.addChildComponent(rateDial);
    parent.addChildComponent(syncDial);
    showMode();
}

void RatePair::showMode()
{
    const bool synced = rate.has_value() && rate->tempo.isSynced();
    rateDial.setVisible(!synced);
    syncDial.setVisible(synced);
}

void RatePair::showRate(float hz)
{
    rateDial.setValueFromModel(hz);
    syncDial.setValueFromModel((float)rate->nearestDivision(hz));
}

void RatePair::alignSyncDial()
{
    syncDial.setBounds(rateDial.getBounds());
}

RatePair* RatePair::twinPair() const
{
    return twin ? twin() : nullptr;
}

void RatePair::rateMoved(float hz)
{
    rate->rate.setValue(hz);
    // A free-rate move updates only this pair's division dial; the twin's dials are not touched
    // here.
    syncDial.setValueFromModel((float)rate->nearestDivision(hz));
}

void RatePair::divisionChosen(int d)
{
    editSetting(rate->module.synth, rate->tempo.noteDivision, d);
    editSetting(rate->module.synth, rate->tempo.tempoSynced, true);
    rate->rate.setValue(rate->rateOf(d));
    // A division faster or slower than the rate Parameter allows leaves it clamped; the rate
    // dials show what the Parameter holds.
    const float hz = rate->rate.getValue();
    rateDial.setValueFromModel(hz);
    showMode();

    // The twin gets d and the value read back from the Parameter rather than recomputing them, so
    // both sides show the same, possibly clamped, rate.
    if (auto* other = twinPair())
    {
        other->syncDial.setValueFromModel((float)d);
        other->rateDial.setValueFromModel(hz);
        other->showMode();
    }
}

void RatePair::switchToSynced()
{
    // The division nearest the current free rate keeps the effect close to its speed. Unlike
    // divisionChosen, this leaves the rate Parameter unchanged.
    const int d = rate->nearestDivision(rate->rate.getValue());
    editSetting(rate->module.synth, rate->tempo.noteDivision, d);
    syncDial.setValueFromModel((float)d);
    editSetting(rate->module.synth, rate->tempo.tempoSynced, true);
    showMode();

    if (auto* other = twinPair())
    {
        other->syncDial.setValueFromModel((float)d);
        other->showMode();
    }
}

void RatePair::switchToFree()
{
    // Only the flag changes; the rate Parameter keeps its value, so the free dial resumes from it.
    editSetting(rate->module.synth, rate->tempo.tempoSynced, false);
    showMode();
    if (auto* other = twinPair())
        other->showMode();
}

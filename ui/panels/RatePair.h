#pragma once

#include "ui/kit/Dial.h"
#include "ui/kit/TempoSyncDial.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class Parameter;
class SynthComponent;
struct TempoSyncFields;

// The rate of a tempo-synced modulation effect: free, the module runs at its rate Parameter (Hz);
// synced, at the repeat rate of its note division at the engine's BPM setting.
struct SyncedRate
{
    SynthComponent& module;
    Parameter& rate;
    TempoSyncFields& tempo;

    // The engine's BPM setting; 120 without a Synth or for a setting not above 0.
    float bpm() const;
    // The stored division clamped to the division table: saved state may hold any number.
    int division() const;
    // The repeat rate of a division at the tempo (it may lie outside the rate Parameter's range).
    float rateOf(int division) const;
    // The division whose length at the tempo is nearest to the period of hz.
    int nearestDivision(float hz) const;
    // Whether the rate Parameter differs from the stored division's rate.
    bool rateDiffersFromDivision() const;
};

// "Rate\n" and the rate in Hz, with two decimals below 1 Hz and one from 1 Hz on.
juce::String rateText(float hz);

// One side's rate widgets, on a panel or in its full editor: a free rate dial in Hz and a division
// dial at the same place, the one of the module's mode visible. A right click on the visible dial
// switches the mode; choosing a division writes its rate into the rate Parameter. Every switch
// and choice shows on the other side's pair too while there is one (`twin`).
class RatePair
{
  public:
    // Binds both dials. Their double-click values are the rate Parameter's default and the
    // division nearest to it at the tempo of this moment.
    void setup(SyncedRate rate, std::function<RatePair*()> twin);
    // Adds both dials to parent, the one of the module's mode visible.
    void addTo(juce::Component& parent);
    // The rate dial while the module runs free, the division dial while it is synced.
    void showMode();
    // A rate value from the model: the rate dial shows it, the division dial the nearest division.
    void showRate(float hz);
    // Gives the division dial the rate dial's bounds.
    void alignSyncDial();

    bma::ui::ExponentialDial rateDial{0.0f, 10.0f, 0.01f, 1.0f, 0.01f};
    TempoSyncDial syncDial{noteDivisionTexts()};

  private:
    void rateMoved(float hz);
    void divisionChosen(int division);
    void switchToSynced();
    void switchToFree();
    RatePair* twinPair() const;

    std::optional<SyncedRate> rate;
    std::function<RatePair*()> twin;
};

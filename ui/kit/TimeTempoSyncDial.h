#pragma once

#include "ui/kit/TempoSyncDial.h"

#include <functional>

// A delay time given freely in milliseconds (mode 0) or as a tempo division (mode 1); a right
// click on the visible dial switches the mode. Holds no model data: the owner's functions read
// and write the time in seconds and read the tempo. Not a component: the owner adds both dials
// to a page and lays the division dial over the time dial.
class TimeTempoSyncDial
{
  public:
    TimeTempoSyncDial(float offset, float max);

    void setup(std::function<float()> getSeconds, std::function<void(float)> setSeconds, std::function<float()> getBpm,
               std::function<void(bool)> setSynced, std::function<bool()> isDesynced);
    // Also when the mode does not change: onChange (may be empty) gets mode == 1, the dials are
    // refreshed and shown for the mode, then onModeChanged runs.
    void setMode(int mode, std::function<void(bool)> onChange);
    void refreshFromModel();
    void setDefaultValue(float seconds);

    bma::ui::ExponentialDial timeDial;
    TempoSyncDial syncDial;
    std::function<void()> onValueChanged;
    std::function<void()> onModeChanged;
    int mode = 0;
    std::function<float()> getSeconds;
    std::function<void(float)> setSeconds;
    std::function<float()> getBpm;
};

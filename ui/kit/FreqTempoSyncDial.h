#pragma once

#include "ui/kit/TempoSyncDial.h"

#include <functional>

// A rate given freely in Hz (mode 0) or as a tempo division (mode 1); a right click on the
// visible dial switches the mode. Frequencies and periods are bounded below by 1e-6 before
// dividing. Otherwise as TimeTempoSyncDial.
class FreqTempoSyncDial
{
  public:
    FreqTempoSyncDial(float offset, float max);

    void setup(std::function<float()> getHz, std::function<void(float)> setHz, std::function<float()> getBpm,
               std::function<void(bool)> setSynced, std::function<bool()> isDesynced);
    void setMode(int mode, std::function<void(bool)> onChange);
    void refreshFromModel();
    void setDefaultValue(float hz);

    bma::ui::ExponentialDial freqDial;
    TempoSyncDial syncDial;
    std::function<void()> onValueChanged;
    std::function<void()> onModeChanged;
    int mode = 0;
    std::function<float()> getHz;
    std::function<void(float)> setHz;
    std::function<float()> getBpm;
};

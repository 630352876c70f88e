#pragma once

#include "ui/kit/TempoSyncDial.h"

#include <functional>

// A frequency given freely in Hz (mode 0), as a tempo division (mode 1) or as a note (mode 2);
// a right click on the visible dial moves to the next mode. User changes reach only the owner's
// setHz; the owner learns of mode changes through onModeChanged.
class FreqNoteTempoSyncDial
{
  public:
    FreqNoteTempoSyncDial(float offset, float max);

    void setup(std::function<float()> getHz, std::function<void(float)> setHz, std::function<float()> getBpm,
               std::function<void(bool)> setSynced);
    void setMode(int mode, std::function<void(bool)> onChange);
    void refreshFromModel();
    void setDefaultValue(float hz);

    bma::ui::ExponentialDial freqDial;
    TempoSyncDial syncDial;
    NoteDial noteDial;
    std::function<void()> onModeChanged;
    int mode = 0;
    std::function<float()> getHz;
    std::function<void(float)> setHz;
    std::function<float()> getBpm;

  private:
    void showDialOfMode();
};

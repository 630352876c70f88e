#pragma once

#include "ui/editors/FullControls.h"
#include "ui/kit/Dial.h"
#include "ui/kit/FreqTempoSyncDial.h"
#include "ui/kit/Slider.h"
#include "ui/kit/ToggleButton.h"

#include <array>
#include <memory>

class StereoLFO;
class StereoLFOControl;

// The stereo LFO's full editor: the linked controls, the left and right rates, pulse widths and
// start phases, and the ratio, level and curve of each envelope stage, all on one surface. Its
// rate composites and the panel's follow each other's modes; the panel's listeners keep its
// widgets in step with the module, except the start phases, whose listeners it takes over.
class StereoLFOFullControls : public FullControls
{
  public:
    StereoLFOFullControls(std::shared_ptr<StereoLFO> module, StereoLFOControl* panel, FreqTempoSyncDial* panelRateDial,
                          FreqTempoSyncDial* panelRateLeftDial, FreqTempoSyncDial* panelRateRightDial);
    ~StereoLFOFullControls() override;

    void layoutParameterControls() override;

    std::shared_ptr<StereoLFO> lfo;
    StereoLFOControl* panel;
    FreqTempoSyncDial* panelRateDial;
    FreqTempoSyncDial* panelRateLeftDial;
    FreqTempoSyncDial* panelRateRightDial;

    bma::ui::Slider levelSlider{0.0f, 1.0f, 0.01f, 100.0f, true};
    bma::ui::Slider waveSlider{0.0f, 6.0f, 1.0f, 1.0f, true};
    bma::ui::ToggleButton retriggerToggle{"Retrigger"};
    bma::ui::ToggleButton lockStereoToggle{"Lock Stereo"};
    FreqTempoSyncDial rateDial{0.01f, 20.0f};
    FreqTempoSyncDial rateLeftDial{0.01f, 20.0f};
    FreqTempoSyncDial rateRightDial{0.01f, 20.0f};
    bma::ui::Dial pulseWidthDial{0.05f, 0.95f, 0.01f, 100.0f};
    bma::ui::Dial pulseWidthLeftDial{0.05f, 0.95f, 0.01f, 100.0f};
    bma::ui::Dial pulseWidthRightDial{0.05f, 0.95f, 0.01f, 100.0f};
    bma::ui::Dial phaseDial{0.0f, 100.0f, 1.0f, 1.0f};
    bma::ui::Dial phaseLeftDial{0.0f, 100.0f, 1.0f, 1.0f};
    bma::ui::Dial phaseRightDial{0.0f, 100.0f, 1.0f, 1.0f};
    std::array<bma::ui::Dial, 4> ratioDials{
        {{0.0f, 10.0f, 1.0f, 1.0f}, {0.0f, 10.0f, 1.0f, 1.0f}, {0.0f, 10.0f, 1.0f, 1.0f}, {0.0f, 10.0f, 1.0f, 1.0f}}};
    std::array<bma::ui::Slider, 4> levelSliders{{{-1.0f, 1.0f, 0.01f, 1.0f, false},
                                                 {-1.0f, 1.0f, 0.01f, 1.0f, false},
                                                 {-1.0f, 1.0f, 0.01f, 1.0f, false},
                                                 {-1.0f, 1.0f, 0.01f, 1.0f, false}}};
    std::array<bma::ui::Dial, 4> curveDials{
        {{-6.0f, 6.0f, 1.0f, 1.0f}, {-6.0f, 6.0f, 1.0f, 1.0f}, {-6.0f, 6.0f, 1.0f, 1.0f}, {-6.0f, 6.0f, 1.0f, 1.0f}}};

  private:
    void setupParameterControls();
    void setupRateDials();
    void setupPhaseDials();
};

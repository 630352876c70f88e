#pragma once

#include "ui/editors/FullControls.h"
#include "ui/kit/Dial.h"
#include "ui/kit/FreqNoteTempoSyncDial.h"
#include "ui/kit/LabeledSelector.h"
#include "ui/kit/Slider.h"
#include "ui/kit/ToggleButton.h"

#include <memory>
#include <string_view>

class Oscillator;
class OscillatorControl;

// Text of a portamento type value ("UNKNOWN" outside 0..1).
std::string_view portamentoTypeName(int type);

// The oscillator's full editor: all fourteen parameters on one surface, the portamento type
// among them. Its frequency composite and the panel's follow each other's mode; the panel's
// listeners keep its widgets in step with the module, except the start phase, whose listener
// the editor takes over.
class OscillatorFullControls : public FullControls
{
  public:
    OscillatorFullControls(OscillatorControl* panel, std::shared_ptr<Oscillator> module);
    ~OscillatorFullControls() override;

    void layoutParameterControls() override;
    // Shows the dial of each composite's mode, the editor's and the panel's.
    void updateFrequencyModeVisibility();

    std::shared_ptr<Oscillator> oscillator;

    bma::ui::Slider levelSlider{0.0f, 1.0f, 0.01f, 100.0f, true};
    bma::ui::Slider waveSlider{0.0f, 4.0f, 1.0f, 1.0f, true};
    bma::ui::Dial octaveDial{-5.0f, 5.0f, 1.0f, 1.0f};
    bma::ui::Dial semitoneDial{-11.0f, 11.0f, 1.0f, 1.0f};
    bma::ui::Dial detuneDial{-50.0f, 50.0f, 1.0f, 1.0f};
    bma::ui::ToggleButton stereoModeToggle{"Stereo Mode"};
    bma::ui::Dial pulseWidthDial{0.05f, 0.95f, 0.01f, 100.0f};
    bma::ui::Dial panDial{-90.0f, 90.0f, 1.0f, 1.0f};
    bma::ui::ExponentialDial portamentoDial{0.0f, 2.0f, 0.001f, 1.0f, 0.0f};
    bma::ui::ToggleButton fixedFrequencyToggle{"Fixed Frequency"};
    FreqNoteTempoSyncDial frequencyDial{0.01f, 20000.0f};
    bma::ui::ToggleButton retriggerToggle{"Retrigger"};
    bma::ui::Dial startPhaseDial{0.0f, 100.0f, 1.0f, 1.0f};
    bma::ui::LabeledSelector portamentoTypeSelector{"Portamento Type"};

    OscillatorControl* panel;
    FreqNoteTempoSyncDial* panelFrequencyDial;

  private:
    void setupParameterControls();
    void frequencyModeChanged();
};

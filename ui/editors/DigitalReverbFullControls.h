#pragma once

#include "ui/editors/FullControls.h"
#include "ui/kit/Dial.h"
#include "ui/kit/ToggleButton.h"
#include "ui/panels/DigitalReverbControl.h"

#include <memory>

class DigitalReverb;

// name + "\n" and a cutoff: whole hertz below 1000 Hz, kilohertz with one decimal above.
juce::String reverbCutoffText(const juce::String& name, float hz);

// The reverb's full editor: the panel's dials in one view with the all-pass cutoff and Q, the
// low-pass cutoff and the diffuser modulation switch. The panel's listeners keep the panel's
// dials and the all-pass dials in step; the low-pass dial and the switch, which the panel does
// not show, follow the module through listeners of this editor.
class DigitalReverbFullControls : public FullControls
{
  public:
    DigitalReverbFullControls(DigitalReverbControl* panel, std::shared_ptr<DigitalReverb> module);
    ~DigitalReverbFullControls() override;

    void layoutParameterControls() override;

    std::shared_ptr<DigitalReverb> reverb;
    DigitalReverbDials dials;
    // Positions 0..20000 stand for 19 + 19981^(p / 20000) Hz.
    bma::ui::ExponentialDial apCutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::Dial apQDial{0.1f, 10.0f, 0.01f, 1.0f};
    bma::ui::ExponentialDial lpCutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::ToggleButton modulateToggle{"Modulate Diffuser Delays"};
    DigitalReverbControl* panel;

  private:
    void setupParameterControls();
};

#pragma once

#include "ui/editors/FullControls.h"
#include "ui/kit/Dial.h"
#include "ui/kit/LabeledSelector.h"

#include <memory>

class ClipDistortion;
class ClipDistortionControl;

// The clip distortion's full editor: gain, mix, cutoff and Q in the upper half, the output
// filter's mode and position selectors side by side in the lower half. The panel's listeners keep
// it in step with the module.
class ClipDistortionFullControls : public FullControls
{
  public:
    ClipDistortionFullControls(ClipDistortionControl* panel, std::shared_ptr<ClipDistortion> module);
    ~ClipDistortionFullControls() override;

    void layoutParameterControls() override;

    std::shared_ptr<ClipDistortion> clipDistortion;
    bma::ui::Dial gainDial{1.0f, 50.0f, 0.01f, 1.0f};
    bma::ui::Dial mixDial{0.0f, 1.0f, 0.01f, 100.0f};
    bma::ui::ExponentialDial cutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::Dial qDial{0.01f, 10.0f, 0.01f, 1.0f};
    bma::ui::LabeledSelector modeSelector{"Mode"};
    bma::ui::LabeledSelector positionSelector{"Position"};

    ClipDistortionControl* panel;
};

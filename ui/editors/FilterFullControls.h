#pragma once

#include "ui/editors/FullControls.h"
#include "ui/kit/Dial.h"
#include "ui/kit/LabeledSelector.h"

#include <memory>

class FilterControl;

// The full editor of both filter kinds: cutoff, Q, gain and order in one row above the mode
// selector. It installs no listener of its own: the panel's listeners keep it in step.
class FilterFullControls : public FullControls
{
  public:
    ~FilterFullControls() override;

    void layoutParameterControls() override;

    bma::ui::ExponentialDial cutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::ExponentialDial qDial{0.0f, 20.0f, 0.01f, 1.0f, 0.1f};
    bma::ui::Dial gainDial{-20.0f, 19.0f, 0.1f, 1.0f};
    bma::ui::Dial orderDial{1.0f, 4.0f, 1.0f, 1.0f};
    bma::ui::LabeledSelector modeSelector{"Mode"};

    FilterControl* panel;

  protected:
    FilterFullControls(FilterControl* panel, std::shared_ptr<SynthComponent> module);

  private:
    void setupParameterControls();
};

#pragma once

#include "ui/editors/MidiFullControls.h"
#include "ui/kit/LabeledSelector.h"

#include <memory>

class TuningRemapper;
class TuningRemapperControl;

// The full editor of a TuningRemapper: the panel's four selectors side by side. The panel's
// listeners move them when the parameters change.
class TuningRemapperFullControls : public MidiFullControls
{
  public:
    TuningRemapperFullControls(TuningRemapperControl* panel, std::shared_ptr<TuningRemapper> module);
    ~TuningRemapperFullControls() override;

    void layoutParameterControls() override;

    std::shared_ptr<TuningRemapper> module;
    bma::ui::LabeledSelector tuningSystemSelector{"Tuning System"};
    bma::ui::LabeledSelector keySelector{"Key"};
    bma::ui::LabeledSelector baseFrequencyModeSelector{"Base Frequency Mode"};
    bma::ui::LabeledSelector baseFrequencyKeySelector{"Base Frequency Key"};

  private:
    void setupParameterControls();
};

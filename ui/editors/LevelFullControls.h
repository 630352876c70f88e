#pragma once

#include "ui/editors/FullControls.h"
#include "ui/kit/Dial.h"

#include <memory>

class LevelControl;

// The full editor of a single-parameter module: its one dial, built and bound as on the panel,
// centred in the parameter section. The panel's listener keeps it in step.
class LevelFullControls : public FullControls
{
  public:
    ~LevelFullControls() override;

    void layoutParameterControls() override;

    bma::ui::Dial dial;
    LevelControl* panel;

  protected:
    LevelFullControls(LevelControl* panel, std::shared_ptr<SynthComponent> module);
};

#pragma once

#include "ui/editors/FullControls.h"
#include "ui/panels/LevelDetectorControl.h"

#include <memory>

class LevelDetector;

// The level detector's full editor: the gain slider in the upper half of the parameter section,
// the attack and release dials in the lower half. The panel's listeners keep it in step.
class LevelDetectorFullControls : public FullControls, public LevelDetectorWidgets
{
  public:
    explicit LevelDetectorFullControls(LevelDetectorControl* panel);
    ~LevelDetectorFullControls() override;

    void layoutParameterControls() override;

    std::shared_ptr<LevelDetector> levelDetector;
    LevelDetectorControl* panel;
};

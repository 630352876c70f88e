#pragma once

#include "ui/editors/LevelFullControls.h"

#include <memory>

class DCGenerator;
class DCGeneratorControl;

// The full editor of the DC generator: its one dial centred in the parameter section.
class DCGeneratorFullControls : public LevelFullControls
{
  public:
    explicit DCGeneratorFullControls(DCGeneratorControl* panel);

    std::shared_ptr<DCGenerator> dcGenerator;
    bma::ui::Dial& levelDial = dial;
};

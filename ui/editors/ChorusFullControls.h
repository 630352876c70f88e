#pragma once

#include "ui/editors/ModulationEffectFullControls.h"
#include "ui/panels/ChorusControl.h"

#include <memory>

class Chorus;

// The chorus's full editor: Rate, Depth, Mix and Voices in one row, Retrigger below.
class ChorusFullControls : public ModulationEffectFullControls
{
  public:
    ChorusFullControls(ChorusControl* panel, std::shared_ptr<Chorus> module);

    std::shared_ptr<Chorus> chorus;
    ChorusDials dials;
};

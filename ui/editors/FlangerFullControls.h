#pragma once

#include "ui/editors/ModulationEffectFullControls.h"
#include "ui/panels/FlangerControl.h"

#include <memory>

class Flanger;

// The flanger's full editor: Rate, Depth, Fdbk and Mix in one row, Retrigger below.
class FlangerFullControls : public ModulationEffectFullControls
{
  public:
    FlangerFullControls(FlangerControl* panel, std::shared_ptr<Flanger> module);

    std::shared_ptr<Flanger> flanger;
    FlangerDials dials;
};

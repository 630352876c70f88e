#pragma once

#include "ui/editors/ModulationEffectFullControls.h"
#include "ui/panels/PhaserControl.h"

#include <memory>

class Phaser;

// The phaser's full editor: Rate, Depth, Freq, Fdbk, Mix and Spread in one row, Retrigger below.
class PhaserFullControls : public ModulationEffectFullControls
{
  public:
    PhaserFullControls(PhaserControl* panel, std::shared_ptr<Phaser> module);

    std::shared_ptr<Phaser> phaser;
    PhaserDials dials;
};

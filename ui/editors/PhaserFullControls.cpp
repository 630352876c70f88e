/*
 * Builds the phaser's editor on the modulation-effect base, then adds the phaser's dials bound to
 * the module.
 */
#include "ui/editors/PhaserFullControls.h"

#include "modules/Phaser.h"

PhaserFullControls::PhaserFullControls(PhaserControl* p, std::shared_ptr<Phaser> m)
    : ModulationEffectFullControls(p, m, {*m, m->rate, m->tempo}, m->retrigger, 10), phaser(m)
{
    addEffectDials(dials.bind(*phaser));
}

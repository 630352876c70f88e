/*
 * Builds the flanger editor on the modulation-effect base, then binds its dials and adds them.
 */
#include "ui/editors/FlangerFullControls.h"

#include "modules/Flanger.h"

FlangerFullControls::FlangerFullControls(FlangerControl* p, std::shared_ptr<Flanger> m)
    : ModulationEffectFullControls(p, m, {*m, m->rate, m->tempo}, m->retrigger, 10), flanger(m)
{
    addEffectDials(dials.bind(*flanger));
}

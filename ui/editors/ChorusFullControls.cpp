/*
 * Builds the chorus's full editor, binding its dials to the chorus and adding them as the effect's
 * dials.
 */
#include "ui/editors/ChorusFullControls.h"

#include "modules/Chorus.h"

ChorusFullControls::ChorusFullControls(ChorusControl* p, std::shared_ptr<Chorus> m)
    : ModulationEffectFullControls(p, m, {*m, m->rate, m->tempo}, m->retrigger, 8), chorus(m)
{
    addEffectDials(dials.bind(*chorus));
}

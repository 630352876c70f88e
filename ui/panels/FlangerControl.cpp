/*
 * Builds the flanger panel on ModulationEffectControl, which is given the module, its rate and
 * tempo parameters and its retrigger. The panel adds depth, feedback and mix dials, each bound as
 * a percent dial.
 */
#include "ui/panels/FlangerControl.h"

#include "modules/Flanger.h"
#include "ui/editors/FlangerFullControls.h"

std::vector<EffectDial> FlangerDials::bind(Flanger& flanger)
{
    return {percentDial(depthDial, flanger.depth, "Depth"), percentDial(feedbackDial, flanger.feedback, "Fdbk"),
            percentDial(mixDial, flanger.mix, "Mix")};
}

FlangerControl::FlangerControl(std::shared_ptr<Flanger> m, MainLayout* layout)
    : ModulationEffectControl(m, layout, {*m, m->rate, m->tempo}, m->retrigger), flanger(m)
{
    addEffectDials(dials.bind(*flanger), 1);
}

juce::Component* FlangerControl::createFullControls()
{
    return adoptFullControls(new FlangerFullControls(this, flanger));
}

/*
 * Binds the chorus's depth, mix and voices dials and adds them to a ModulationEffectControl, which
 * handles the rate, the tempo and the retrigger.
 */
#include "ui/panels/ChorusControl.h"

#include "modules/Chorus.h"
#include "ui/editors/ChorusFullControls.h"

std::vector<EffectDial> ChorusDials::bind(Chorus& chorus)
{
    voicesDial.bindToParameter(chorus.voices, juce::String("Voices\n%.0f"));
    return {percentDial(depthDial, chorus.depth, "Depth"),
            percentDial(mixDial, chorus.mix, "Mix"),
            {&voicesDial, &chorus.voices}};
}

ChorusControl::ChorusControl(std::shared_ptr<Chorus> m, MainLayout* layout)
    : ModulationEffectControl(m, layout, {*m, m->rate, m->tempo}, m->retrigger), chorus(m)
{
    addEffectDials(dials.bind(*chorus), 1);
}

juce::Component* ChorusControl::createFullControls()
{
    return adoptFullControls(new ChorusFullControls(this, chorus));
}

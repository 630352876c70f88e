/*
 * Builds the phaser's panel: five dials bound to the phaser's Parameters and added beside the rate
 * and retrigger controls that ModulationEffectControl sets up.
 */
#include "ui/panels/PhaserControl.h"

#include "modules/Phaser.h"
#include "ui/editors/PhaserFullControls.h"

juce::String phaserFrequencyText(float hz)
{
    // For example, 440 gives "Freq\n440 Hz" and 2500 gives "Freq\n2.5 kHz".
    if (hz < 1000.0f)
        return juce::String::formatted("Freq\n%.0f Hz", (double)hz);
    return juce::String::formatted("Freq\n%.1f kHz", (double)(hz / 1000.0f));
}

std::vector<EffectDial> PhaserDials::bind(Phaser& phaser)
{
    // The frequency dial has its own text function, so it is bound here and listed with a bare
    // Parameter pointer. The other four dials go through percentDial.
    frequencyDial.bindToParameter(phaser.frequency, phaserFrequencyText);
    return {percentDial(depthDial, phaser.depth, "Depth"),
            {&frequencyDial, &phaser.frequency},
            percentDial(feedbackDial, phaser.feedback, "Fdbk"),
            percentDial(mixDial, phaser.mix, "Mix"),
            percentDial(spreadDial, phaser.phaseSpread, "Spread")};
}

PhaserControl::PhaserControl(std::shared_ptr<Phaser> m, MainLayout* layout)
    : ModulationEffectControl(m, layout, {*m, m->rate, m->tempo}, m->retrigger), phaser(m)
{
    addEffectDials(dials.bind(*phaser), 2);
}

juce::Component* PhaserControl::createFullControls()
{
    return adoptFullControls(new PhaserFullControls(this, phaser));
}

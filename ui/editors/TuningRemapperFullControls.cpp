/*
 * Full editor for a TuningRemapper: it binds its four selectors to the module, shows them, and
 * lays them out as four equal columns across the parameter section.
 */
#include "ui/editors/TuningRemapperFullControls.h"

#include "modules/TuningRemapper.h"
#include "ui/panels/TuningRemapperControl.h"

TuningRemapperFullControls::TuningRemapperFullControls(TuningRemapperControl* panel, std::shared_ptr<TuningRemapper> m)
    : MidiFullControls(panel, m), module(std::move(m))
{
    setLookAndFeel(&style);
    setupParameterControls();
    setupGenericSection();
    showSections({&tuningSystemSelector, &keySelector, &baseFrequencyModeSelector, &baseFrequencyKeySelector});
}

TuningRemapperFullControls::~TuningRemapperFullControls()
{
    // This panel's editor slot is named fullControls.
    releaseFromPanel(&TuningRemapperControl::fullControls, this);
}

void TuningRemapperFullControls::setupParameterControls()
{
    bindTuningRemapperSelectors(*module, tuningSystemSelector, keySelector, baseFrequencyModeSelector,
                                baseFrequencyKeySelector);
}

void TuningRemapperFullControls::layoutParameterControls()
{
    const int iw = juce::jmax(parameterSection.getWidth() - 20, 0);
    const int h = juce::jmax(parameterSection.getHeight() - 20, 0);
    // A quarter of the width per selector, with the leftover centring the row, e.g. an inner width
    // of 402 gives q 100 and x 11.
    const int q = iw / 4;
    const int x = 10 + (iw - 4 * q) / 2;
    int k = 0;
    // k counts 0 to 3, so the selectors sit left to right in list order, each at full inner
    // height.
    for (auto* selector : {&tuningSystemSelector, &keySelector, &baseFrequencyModeSelector, &baseFrequencyKeySelector})
        selector->setBounds(x + k++ * q, 10, q, h);
}

/*
 * Full editor for a Transposer: it styles itself, binds the octave, semitone and cent dials to the
 * module, shows them in the parameter section and lays them out in one row.
 */
#include "ui/editors/TransposerFullControls.h"

#include "modules/Transposer.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/TransposerControl.h"

TransposerFullControls::TransposerFullControls(TransposerControl* panel, std::shared_ptr<Transposer> m)
    : MidiFullControls(panel, m), module(std::move(m))
{
    setLookAndFeel(&style);
    setupParameterControls();
    setupGenericSection();
    showSections({&octavesDial, &semitonesDial, &centsDial});
}

TransposerFullControls::~TransposerFullControls()
{
    releaseFromPanel(&TransposerControl::fullEditor, this);
}

void TransposerFullControls::setupParameterControls()
{
    bindTransposerDials(*module, octavesDial, semitonesDial, centsDial);
}

void TransposerFullControls::layoutParameterControls()
{
    // Inner size after a 10 px margin, kept at 0 for a section narrower or shorter than 20 px.
    const int w = juce::jmax(parameterSection.getWidth() - 20, 0);
    const int h = juce::jmax(parameterSection.getHeight() - 20, 0);
    // 10 px either side of each dial.
    layoutDialRow({10, 10, w, h}, {&octavesDial, &semitonesDial, &centsDial}, 20.0f);
}

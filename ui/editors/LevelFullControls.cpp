/*
 * Builds the one-dial editor of a single-parameter module. The dial gets its range, step and
 * display scale from the panel's spec and is bound to the panel's parameter with the spec's
 * format. Layout centres the dial inside 8 px margins. The destructor clears the panel's pointer
 * only while the panel lives and still points here.
 */
#include "ui/editors/LevelFullControls.h"

#include "ui/panels/LevelControl.h"
#include "ui/panels/PanelLayout.h"

LevelFullControls::LevelFullControls(LevelControl* p, std::shared_ptr<SynthComponent> m)
    : FullControls(p, std::move(m), false), dial(p->spec.min, p->spec.max, p->spec.interval, p->spec.displayScale),
      panel(p)
{
    dial.bindToParameter(panel->parameter, juce::String(panel->spec.format));
    setupConnectionsView();
    setupConnectionsStrip();
    showSections();
    parameterSection.addAndMakeVisible(dial);
}

LevelFullControls::~LevelFullControls()
{
    if (panelIsAlive() && panel->fullEditor == this)
        panel->fullEditor = nullptr;
}

void LevelFullControls::layoutParameterControls()
{
    const int w = juce::jmax(parameterSection.getWidth() - 16, 0);
    const int h = juce::jmax(parameterSection.getHeight() - 16, 0);
    layoutDialRow({8, 8, w, h}, {&dial}, 0.0f);
}

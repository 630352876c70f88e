/*
 * Builds the level detector's editor with a tall parameter section. Its widgets come from
 * LevelDetectorWidgets and are bound by bind to the module the panel holds. The gain slider fills
 * the upper half of the section and the attack and release dials the lower half. The destructor
 * clears the panel's pointer only while the panel lives and still points here.
 */
#include "ui/editors/LevelDetectorFullControls.h"

#include "modules/LevelDetector.h"
#include "ui/panels/PanelLayout.h"

LevelDetectorFullControls::LevelDetectorFullControls(LevelDetectorControl* p)
    : FullControls(p, p->levelDetector, true), levelDetector(p->levelDetector), panel(p)
{
    bind(*levelDetector);
    setupConnectionsView();
    setupConnectionsStrip();
    showSections();
    parameterSection.addAndMakeVisible(inputGainSlider);
    parameterSection.addAndMakeVisible(attackDial);
    parameterSection.addAndMakeVisible(releaseDial);
}

LevelDetectorFullControls::~LevelDetectorFullControls()
{
    if (panelIsAlive() && panel->fullEditor == this)
        panel->fullEditor = nullptr;
}

void LevelDetectorFullControls::layoutParameterControls()
{
    const int w = juce::jmax(parameterSection.getWidth() - 20, 0);
    const int h = juce::jmax(parameterSection.getHeight() - 20, 0);
    // The upper half gets h / 2, and the dials row below takes the remaining h - h / 2.
    layoutSliderRow({10, 10, w, h / 2}, {&inputGainSlider}, 0.0f);
    layoutDialRow({10, 10 + h / 2, w, h - h / 2}, {&attackDial, &releaseDial}, 50.0f);
}

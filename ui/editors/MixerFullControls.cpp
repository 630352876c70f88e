/*
 * Builds the mixer editor in this order: bind the four level sliders and four pan dials to the
 * module, wire the connection views, show the sections, then add the eight widgets to the
 * parameter section. Layout splits that section into a slider half and a dial half.
 */
#include "ui/editors/MixerFullControls.h"

#include "modules/Mixer.h"
#include "ui/panels/MixerControl.h"
#include "ui/panels/PanelLayout.h"

MixerFullControls::MixerFullControls(MixerControl* p, std::shared_ptr<Mixer> m)
    : FullControls(p, m, false), mixer(std::move(m)), panel(p)
{
    bindMixerWidgets(*mixer, levelSliders(), panDials());
    setupConnectionsView();
    setupConnectionsStrip();
    showSections();
    for (auto* slider : levelSliders())
        parameterSection.addAndMakeVisible(slider);
    for (auto* dial : panDials())
        parameterSection.addAndMakeVisible(dial);
}

MixerFullControls::~MixerFullControls()
{
    // The panel's pointer is cleared only while the panel lives and still names this editor.
    if (panelIsAlive() && panel->fullEditor == this)
        panel->fullEditor = nullptr;
}

void MixerFullControls::layoutParameterControls()
{
    // For example, a section 420 wide gives half 200: the sliders start at x 10 and the dials at x
    // 210.
    const int half = juce::jmax(parameterSection.getWidth() - 20, 0) / 2;
    const int height = juce::jmax(parameterSection.getHeight() - 20, 0);
    layoutOrientedSliderRow({10, 10, half, height}, {&levelSlider1, &levelSlider2, &levelSlider3, &levelSlider4}, false,
                            0.0f);
    layoutDialRow({10 + half, 10, half, height}, {&panDial1, &panDial2, &panDial3, &panDial4}, 0.0f);
}

/*
 * Builds the editor shared by the filter panels, binding cutoff, Q, gain, order and mode to the
 * panel's parameters object rather than to the module. Layout places the four dials in the top
 * half and the mode selector across the bottom half. The constructor is protected, so only
 * subclasses build it. The destructor clears the panel's pointer only while the panel lives and
 * still points here.
 */
#include "ui/editors/FilterFullControls.h"

#include "ui/panels/FilterControl.h"
#include "ui/panels/PanelLayout.h"

#include <array>

FilterFullControls::FilterFullControls(FilterControl* p, std::shared_ptr<SynthComponent> m)
    : FullControls(p, std::move(m), false), panel(p)
{
    // Reads panel->parameters, so panel must already be set, which the initialiser list does.
    setupParameterControls();
    setupConnectionsView();
    setupConnectionsStrip();
    showSections();
    for (auto* widget :
         std::initializer_list<juce::Component*>{&cutoffDial, &qDial, &gainDial, &orderDial, &modeSelector})
        parameterSection.addAndMakeVisible(widget);
}

FilterFullControls::~FilterFullControls()
{
    if (panelIsAlive() && panel->fullEditor == this)
        panel->fullEditor = nullptr;
}

void FilterFullControls::setupParameterControls()
{
    const auto& parameters = panel->parameters;
    cutoffDial.bindToParameter(parameters.cutoff, juce::String("Cutoff\n%.0f Hz"));
    qDial.bindToParameter(parameters.q, juce::String("Q / Res\n%.2f"));
    gainDial.bindToParameter(parameters.gain, juce::String("Gain\n%.1f dB"));
    orderDial.bindToParameter(parameters.order, filterOrderText);
    // Offers mode values 0 to 7, each labelled through the panel's modeName.
    modeSelector.setup(std::array<int, 8>{0, 1, 2, 3, 4, 5, 6, 7}, panel->modeName, parameters.mode);
}

void FilterFullControls::layoutParameterControls()
{
    const int w = juce::jmax(parameterSection.getWidth() - 20, 0);
    const int h = juce::jmax(parameterSection.getHeight() - 20, 0);
    layoutDialRow({10, 10, w, h / 2}, {&cutoffDial, &qDial, &gainDial, &orderDial}, 8.0f);
    // The selector takes h - h / 2, so with an odd height the spare pixel goes to it.
    modeSelector.setBounds(10, 10 + h / 2, w, h - h / 2);
}

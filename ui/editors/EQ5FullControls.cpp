/*
 * Builds the five-band equaliser's editor by binding its fourteen dials to the module's parameters
 * and setting up the connection views. The editor asks for a tall parameter section. Layout puts
 * the three band gains and the output in the left half and two rows in the right half, the cutoffs
 * above the resonances. The destructor clears the panel's pointer only while the panel lives and
 * still points here.
 */
#include "ui/editors/EQ5FullControls.h"

#include "modules/EQ5.h"
#include "ui/panels/EQ5Control.h"
#include "ui/panels/PanelLayout.h"

EQ5FullControls::EQ5FullControls(EQ5Control* p, std::shared_ptr<EQ5> m)
    : FullControls(p, m, true), eq5(std::move(m)), panel(p)
{
    const auto bindings = eq5DialBindings(*eq5);
    const auto editorDials = dials();
    // bindings[i] goes to dials()[i], so eq5DialBindings and dials() must list the parameters in
    // the same order.
    for (size_t i = 0; i < bindings.size(); ++i)
        editorDials[i]->bindToParameter(bindings[i].parameter, juce::String(bindings[i].format));
    setupConnectionsView();
    setupConnectionsStrip();
    showSections();
    for (auto* dial : editorDials)
        parameterSection.addAndMakeVisible(dial);
}

EQ5FullControls::~EQ5FullControls()
{
    if (panelIsAlive() && panel->fullEditor == this)
        panel->fullEditor = nullptr;
}

std::array<bma::ui::Dial*, 14> EQ5FullControls::dials()
{
    return {&outputDial, &hpCutoffDial, &lowCutoffDial, &midCutoffDial, &highCutoffDial, &lpCutoffDial, &hpResoDial,
            &lowQDial,   &midQDial,     &highQDial,     &lpResoDial,    &lowGainDial,    &midGainDial,  &highGainDial};
}

void EQ5FullControls::layoutParameterControls()
{
    // Both halves share the inner width, so a width of 820 leaves 800 inside and 400 for each
    // half.
    const int half = juce::jmax(parameterSection.getWidth() - 20, 0) / 2;
    const int height = juce::jmax(parameterSection.getHeight() - 20, 0);
    layoutDialRow({10, 10, half, height}, {&lowGainDial, &midGainDial, &highGainDial, &outputDial}, 0.0f);
    using Row = juce::Array<juce::Component*>;
    // Column i of the two rows pairs a band's cutoff with its Q or resonance.
    layoutEditorDialRows({10 + half, 10, half, height},
                         {Row{&hpCutoffDial, &lowCutoffDial, &midCutoffDial, &highCutoffDial, &lpCutoffDial},
                          Row{&hpResoDial, &lowQDial, &midQDial, &highQDial, &lpResoDial}},
                         0.0f);
}

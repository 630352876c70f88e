/*
 * Holds the shared part of the modulation-effect editors. The constructor binds the rate pair and
 * Retrigger; the subclass then passes its dials to addEffectDials, which wires connections and
 * shows everything. Layout puts the rate dial and the effect dials in one row, then Retrigger
 * below it.
 */
#include "ui/editors/ModulationEffectFullControls.h"

#include "ui/panels/PanelLayout.h"

ModulationEffectFullControls::ModulationEffectFullControls(ModulationEffectControl* p,
                                                           std::shared_ptr<SynthComponent> m, SyncedRate rate,
                                                           Parameter& retrigger, int rowMargin)
    : FullControls(p, std::move(m), false), panel(p), margin(rowMargin)
{
    // The rate pair reaches the panel's pair through this getter, which yields nullptr once the
    // panel is gone.
    ratePair.setup(rate, [this] { return panelIsAlive() ? &panel->ratePair : nullptr; });
    retriggerToggle.setup(retrigger);
}

ModulationEffectFullControls::~ModulationEffectFullControls()
{
    if (panelIsAlive() && panel->fullEditor == this)
        panel->fullEditor = nullptr;
}

void ModulationEffectFullControls::addEffectDials(std::vector<EffectDial> dials)
{
    // Stored first, because layoutParameterControls walks effectDials to build its row.
    effectDials = std::move(dials);
    setupConnectionsView();
    setupConnectionsStrip();

    showSections();
    ratePair.addTo(parameterSection);
    for (const auto& d : effectDials)
        parameterSection.addAndMakeVisible(d.dial);
    parameterSection.addAndMakeVisible(retriggerToggle);
}

void ModulationEffectFullControls::layoutParameterControls()
{
    const int rowWidth = juce::jmax(parameterSection.getWidth() - 2 * margin, 0);
    // The row is at most 140 tall whatever the section's height.
    const int rowHeight = juce::jmin(140, juce::jmax(parameterSection.getHeight() - 2 * margin, 0));

    juce::Array<juce::Component*> row{&ratePair.rateDial};
    for (const auto& d : effectDials)
        row.add(d.dial);
    layoutDialRow({margin, margin, rowWidth, rowHeight}, row, 8.0f);
    // alignSyncDial runs after layoutDialRow, once the rate dial has its new bounds.
    ratePair.alignSyncDial();
    ratePair.showMode();

    // Retrigger is 160 by 30, centred on rowWidth and 35 px below the row. For example, rowWidth
    // 500 puts it at x 170.
    retriggerToggle.setBounds((rowWidth - 160) / 2, rowHeight + margin + 35, 160, 30);
}

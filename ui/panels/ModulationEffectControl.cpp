/*
 * A base panel for the tempo-synced modulation effects. The constructor puts the rate pair on page
 * 1 and the Retrigger toggle on page 2. A subclass then hands over its bound dials through
 * addEffectDials, which installs the model listeners and shows page 1. Each listener updates the
 * panel's widget and, while fullEditor is set, the matching widget in that editor.
 * detachFromModule clears the shared alive flag and unhooks every listener that installListeners
 * set.
 */
#include "ui/panels/ModulationEffectControl.h"

#include "engine/SynthComponent.h"
#include "ui/editors/ModulationEffectFullControls.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/PanelListener.h"

EffectDial percentDial(bma::ui::Dial& dial, Parameter& parameter, const juce::String& name)
{
    // The label sits above the value, which has no decimals; "%%" is the printf escape for a
    // literal percent sign.
    dial.bindToParameter(parameter, name + "\n%.0f%%");
    return {&dial, &parameter};
}

ModulationEffectControl::ModulationEffectControl(std::shared_ptr<SynthComponent> m, MainLayout* layout, SyncedRate r,
                                                 Parameter& retriggerParameter)
    : Control(std::move(m), layout), rate(r), retrigger(retriggerParameter)
{
    // The lambda reads fullEditor each time it is called, so it follows whichever editor
    // adoptFullControls set last, and gives nullptr while none is open.
    ratePair.setup(rate, [this] { return fullEditor != nullptr ? &fullEditor->ratePair : nullptr; });
    ratePair.addTo(page0);
    retriggerToggle.setup(retrigger);
    page1.addAndMakeVisible(retriggerToggle);
    rateWatch.watch(rate.rate);
}

ModulationEffectControl::~ModulationEffectControl()
{
    // The full editor reaches back into this panel while it is destroyed. The subclass's dials
    // are gone already, but nothing calls the listeners that name them before they are emptied.
    fullControlsWindow.clearContentComponent();
    detachWhileBound(*this);
}

void ModulationEffectControl::addEffectDials(std::vector<EffectDial> dials, size_t upperCount)
{
    effectDials = std::move(dials);
    // The count is clamped to the number of dials: with upperCount 5 and three dials, all three go
    // to the upper row and the lower row stays empty.
    upperRowCount = juce::jmin(upperCount, effectDials.size());
    for (const auto& d : effectDials)
        page0.addAndMakeVisible(d.dial);

    installListeners();
    // resized returns early while currentPage is null, so it must be set before the page is shown.
    currentPage = &page0;
    showPage(0);
}

void ModulationEffectControl::installListeners()
{
    rate.rate.uiListener = whileAlive(alive,
                                      [this](float v)
                                      {
                                          ratePair.showRate(v);
                                          if (fullEditor != nullptr)
                                              fullEditor->ratePair.showRate(v);
                                      });
    // Each listener captures the index i, not the dial. It looks up the editor's effectDials with
    // the same i, so the editor's list has to line up with this one.
    for (size_t i = 0; i < effectDials.size(); ++i)
        effectDials[i].parameter->uiListener = whileAlive(alive,
                                                          [this, i](float v)
                                                          {
                                                              effectDials[i].dial->setValueFromModel(v);
                                                              if (fullEditor != nullptr)
                                                                  fullEditor->effectDials[i].dial->setValueFromModel(v);
                                                          });
    retrigger.uiListener = whileAlive(alive,
                                      [this](float v)
                                      {
                                          showOnOff(retriggerToggle, v);
                                          if (fullEditor != nullptr)
                                              showOnOff(fullEditor->retriggerToggle, v);
                                      });
}

void ModulationEffectControl::detachFromModule()
{
    *alive = false;
    if (module == nullptr)
        return;
    rate.rate.uiListener = nullptr;
    for (const auto& d : effectDials)
        d.parameter->uiListener = nullptr;
    retrigger.uiListener = nullptr;
}

juce::Component* ModulationEffectControl::adoptFullControls(ModulationEffectFullControls* editor)
{
    // fullEditor keeps the typed pointer that the listeners use to reach the editor's twins;
    // fullControls is the base class's handle on the same editor.
    fullEditor = editor;
    fullControls = editor;
    return editor;
}

void ModulationEffectControl::resized()
{
    Control::resized();
    if (currentPage == nullptr)
        return;
    currentPage->setBounds(pageArea);

    if (currentPage == &page0)
    {
        // The rate dial always leads the upper row. For example, with four dials and upperRowCount
        // 2, the upper row holds rate, dial 0 and dial 1, and the lower row holds dials 2 and 3.
        juce::Array<juce::Component*> upper{&ratePair.rateDial};
        juce::Array<juce::Component*> lower;
        for (size_t i = 0; i < effectDials.size(); ++i)
            (i < upperRowCount ? upper : lower).add(effectDials[i].dial);
        layoutTwoDialRows(pageArea.reduced(5), upper, lower, 0.0f);
        // Runs after layoutTwoDialRows has placed the rate dial.
        ratePair.alignSyncDial();
    }
    else if (currentPage == &page1)
    {
        const auto area = pageArea.reduced(10);
        // The toggle is 25 pixels high at most, and never taller than the inset area.
        retriggerToggle.setBounds(area.withHeight(juce::jmin(area.getHeight(), 25)));
    }
    ratePair.showMode();
}

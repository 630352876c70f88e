/*
 * Builds the five-band equaliser's three-page panel from one table of fourteen Parameter bindings,
 * which the full editor gets through eq5DialBindings as well. Index i of the table matches
 * dials()[i], so binding, listening and detaching all walk the same order. The HP and LP cutoffs
 * also drive a second dial on page 2. Each Parameter's uiListener, gated by the alive flag,
 * updates the panel's dial or dials and, when it is open, the editor's.
 */
#include "ui/panels/EQ5Control.h"

#include "modules/EQ5.h"
#include "ui/editors/EQ5FullControls.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/PanelListener.h"

// The order must match dials() here and in the editor, because every loop pairs them by index. The
// entries refer into eq, so the array must not outlive it.
std::array<EQ5DialBinding, 14> eq5DialBindings(EQ5& eq)
{
    return {{{eq.outputGain, "Output\n%.1f dB"},
             {eq.cutoffHP, "HP Cutoff\n%.0f Hz"},
             {eq.cutoffLS, "Low Cutoff\n%.0f Hz"},
             {eq.cutoffPeak, "Mid Cutoff\n%.0f Hz"},
             {eq.cutoffHS, "High Cutoff\n%.0f Hz"},
             {eq.cutoffLP, "LP Cutoff\n%.0f Hz"},
             {eq.qHP, "HP Reso\n%.1f"},
             {eq.qLS, "Low Q\n%.1f"},
             {eq.qPeak, "Mid Q\n%.1f"},
             {eq.qHS, "High Q\n%.1f"},
             {eq.qLP, "LP Reso\n%.1f"},
             {eq.gainLS, "Low\n%.1f dB"},
             {eq.gainPeak, "Mid\n%.1f dB"},
             {eq.gainHS, "High\n%.1f dB"}}};
}

namespace
{
// Positions in the module's parameter order of the cutoffs that page 2 shows again.
constexpr size_t hpCutoffIndex = 1;
// Both constants must stay equal to the positions of cutoffHP and cutoffLP in the table and of
// hpCutoffDial and lpCutoffDial in dials().
constexpr size_t lpCutoffIndex = 5;
} // namespace

EQ5Control::EQ5Control(std::shared_ptr<EQ5> m, MainLayout* layout) : Control(m, layout), eq5(std::move(m))
{
    // Each page is filled with the dials that resized lays out on it.
    for (auto* dial : std::initializer_list<juce::Component*>{&hpCutoffDial, &lowGainDial, &midGainDial, &highGainDial,
                                                              &lpCutoffDial, &outputDial})
        page0.addAndMakeVisible(dial);
    for (auto* dial :
         std::initializer_list<juce::Component*>{&hpCutoffDialPage2, &lpCutoffDialPage2, &hpResoDial, &lpResoDial})
        page1.addAndMakeVisible(dial);
    for (auto* dial : std::initializer_list<juce::Component*>{&lowCutoffDial, &midCutoffDial, &highCutoffDial,
                                                              &lowQDial, &midQDial, &highQDial})
        page2.addAndMakeVisible(dial);

    const auto bindings = eq5DialBindings(*eq5);
    const auto panelDials = dials();
    // Pairs dial i with binding i; the page-2 cutoff copies are not in dials(), so they are bound
    // separately below.
    for (size_t i = 0; i < bindings.size(); ++i)
        panelDials[i]->bindToParameter(bindings[i].parameter, juce::String(bindings[i].format));
    // The second dial binds to the same Parameter, so turning either dial moves the one value.
    hpCutoffDialPage2.bindToParameter(bindings[hpCutoffIndex].parameter, juce::String(bindings[hpCutoffIndex].format));
    lpCutoffDialPage2.bindToParameter(bindings[lpCutoffIndex].parameter, juce::String(bindings[lpCutoffIndex].format));

    // i is captured by value, so each listener keeps its own index after the loop ends.
    for (size_t i = 0; i < bindings.size(); ++i)
        bindings[i].parameter.uiListener = whileAlive(alive,
                                                      [this, i](float v)
                                                      {
                                                          dials()[i]->setValueFromModel(v);
                                                          if (i == hpCutoffIndex)
                                                              hpCutoffDialPage2.setValueFromModel(v);
                                                          if (i == lpCutoffIndex)
                                                              lpCutoffDialPage2.setValueFromModel(v);
                                                          // The editor exists only while its window is open,
                                                          // so it is checked on every call.
                                                          if (fullEditor != nullptr)
                                                              fullEditor->dials()[i]->setValueFromModel(v);
                                                      });

    currentPage = &page0;
    showPage(0);
}

EQ5Control::~EQ5Control()
{
    // The full editor reaches back into this panel while it is destroyed.
    fullControlsWindow.clearContentComponent();
    detachWhileBound(*this);
}

std::array<bma::ui::Dial*, 14> EQ5Control::dials()
{
    // The order is the same as eq5DialBindings, starting with output at index 0.
    return {&outputDial, &hpCutoffDial, &lowCutoffDial, &midCutoffDial, &highCutoffDial, &lpCutoffDial, &hpResoDial,
            &lowQDial,   &midQDial,     &highQDial,     &lpResoDial,    &lowGainDial,    &midGainDial,  &highGainDial};
}

void EQ5Control::detachFromModule()
{
    *alive = false;
    if (eq5 == nullptr)
        return;
    // The table is rebuilt only to reach each Parameter and clear its listener.
    for (auto& binding : eq5DialBindings(*eq5))
        binding.parameter.uiListener = nullptr;
}

void EQ5Control::resized()
{
    Control::resized();
    if (currentPage == nullptr)
        return;
    currentPage->setBounds(pageArea);

    // The page is inset 5 pixels on each side, with size clamped at zero: a page 8 pixels wide
    // gives width 0, not -2.
    const juce::Rectangle<int> area(pageArea.getX() + 5, pageArea.getY() + 5, juce::jmax(pageArea.getWidth() - 10, 0),
                                    juce::jmax(pageArea.getHeight() - 10, 0));
    using Row = juce::Array<juce::Component*>;
    // Page 0 has the band gains above HP cutoff, LP cutoff and output; page 1 has the two cutoffs
    // above their resonances; any other page takes the band cutoffs above their Qs.
    if (currentPage == &page0)
        layoutDialRows(area,
                       {Row{&lowGainDial, &midGainDial, &highGainDial}, Row{&hpCutoffDial, &lpCutoffDial, &outputDial}},
                       0.0f);
    else if (currentPage == &page1)
        layoutDialRows(area, {Row{&hpCutoffDialPage2, &lpCutoffDialPage2}, Row{&hpResoDial, &lpResoDial}}, 0.0f);
    else
        layoutDialRows(
            area, {Row{&lowCutoffDial, &midCutoffDial, &highCutoffDial}, Row{&lowQDial, &midQDial, &highQDial}}, 0.0f);
}

juce::Component* EQ5Control::createFullControls()
{
    // The typed pointer lets listeners reach the editor's dials(); fullControls keeps the same
    // object for the base.
    auto* editor = new EQ5FullControls(this, eq5);
    fullEditor = editor;
    fullControls = editor;
    return editor;
}

/*
 * Builds the filter panel that both filter kinds share. The constructor places the widgets on two
 * pages and binds each widget to one of the five FilterParameters. It then gives each parameter a
 * model listener built with the shared alive flag. detachFromModule clears that flag and all five
 * listeners. adoptFullControls records a subclass's new editor so the listeners can reach it.
 */
#include "ui/panels/FilterControl.h"

#include "ui/editors/FilterFullControls.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/PanelListener.h"

#include <array>

// Values from 1000 Hz up show one decimal in kHz, and lower values show whole hertz: 1500 gives
// "Cutoff\n1.5kHz" and 440 gives "Cutoff\n440Hz".
juce::String filterCutoffText(float hz)
{
    if (hz >= 1000.0f)
        return juce::String::formatted("Cutoff\n%.1fkHz", (double)(hz / 1000.0f));
    return juce::String::formatted("Cutoff\n%.0fHz", (double)hz);
}

// The cast applies before the multiply, so a fractional order is cut down first: 2 and 2.7 both
// give "Order\n24 dB/oct".
juce::String filterOrderText(float order)
{
    return "Order\n" + juce::String((int)order * 12) + " dB/oct";
}

FilterControl::FilterControl(std::shared_ptr<SynthComponent> m, FilterParameters p, FilterModeName name,
                             MainLayout* layout)
    : Control(std::move(m), layout), parameters(p), modeName(name)
{
    for (auto* widget : std::initializer_list<juce::Component*>{&cutoffDial, &qDial, &gainDial, &modeSelector})
        page0.addAndMakeVisible(widget);
    page1.addAndMakeVisible(orderDial);
    page1.addAndMakeVisible(modeSelectorPage2);

    cutoffDial.bindToParameter(parameters.cutoff, filterCutoffText);
    qDial.bindToParameter(parameters.q, juce::String("Q / Res\n%.2f"));
    gainDial.bindToParameter(parameters.gain, juce::String("Gain\n%.1f dB"));
    orderDial.bindToParameter(parameters.order, filterOrderText);
    constexpr std::array<int, 8> modes{0, 1, 2, 3, 4, 5, 6, 7};
    modeSelector.setup(modes, modeName, parameters.mode);
    modeSelectorPage2.setup(modes, modeName, parameters.mode);

    // The show lambdas take the side generically, so one lambda can set the same-named dial on any
    // holder of it.
    const auto follow = [this](Parameter& parameter, auto show)
    { parameter.uiListener = onPanelAndEditor(alive, *this, fullEditor, show); };
    follow(parameters.cutoff, [](auto& side, float v) { side.cutoffDial.setValueFromModel(v); });
    follow(parameters.q, [](auto& side, float v) { side.qDial.setValueFromModel(v); });
    follow(parameters.gain, [](auto& side, float v) { side.gainDial.setValueFromModel(v); });
    follow(parameters.order, [](auto& side, float v) { side.orderDial.setValueFromModel(v); });
    parameters.mode.uiListener =
        whileAlive(alive,
                   [this](float v)
                   {
                       // JUCE treats ComboBox id 0 as no selection, so ids start at 1: mode 0
                       // selects id 1 and mode 7 selects id 8. dontSendNotification keeps the
                       // boxes' change callbacks from running.
                       const int id = (int)v + 1;
                       modeSelector.box.setSelectedId(id, juce::dontSendNotification);
                       modeSelectorPage2.box.setSelectedId(id, juce::dontSendNotification);
                       if (fullEditor != nullptr)
                           fullEditor->modeSelector.box.setSelectedId(id, juce::dontSendNotification);
                   });

    currentPage = &page0;
    showPage(0);
}

FilterControl::~FilterControl()
{
    // The full editor reaches back into this panel while it is destroyed.
    fullControlsWindow.clearContentComponent();
    detachWhileBound(*this);
}

void FilterControl::detachFromModule()
{
    *alive = false;
    for (auto* parameter : {&parameters.cutoff, &parameters.q, &parameters.gain, &parameters.order, &parameters.mode})
        parameter->uiListener = nullptr;
}

juce::Component* FilterControl::adoptFullControls(FilterFullControls* editor)
{
    fullEditor = editor;
    fullControls = editor;
    return editor;
}

void FilterControl::resized()
{
    Control::resized();
    if (currentPage == nullptr)
        return;
    currentPage->setBounds(pageArea);

    // The page is inset by 5 pixels, clamped at zero. The lower part takes h - h / 2 so an odd
    // height loses no pixel: h = 101 gives 50 above and 51 below.
    const int w = juce::jmax(pageArea.getWidth() - 10, 0);
    const int h = juce::jmax(pageArea.getHeight() - 10, 0);
    const juce::Rectangle<int> upper(pageArea.getX() + 5, pageArea.getY() + 5, w, h / 2);
    const juce::Rectangle<int> lower(upper.getX(), upper.getBottom(), w, h - h / 2);

    if (currentPage == &page0)
    {
        layoutDialRow(upper, {&cutoffDial, &qDial, &gainDial}, 0.0f);
        modeSelector.setBounds(lower);
    }
    else if (currentPage == &page1)
    {
        layoutDialRow(upper, {&orderDial}, 0.0f);
        modeSelectorPage2.setBounds(lower);
    }
}

/*
 * Builds the panel of a one-parameter module: one dial, made and labelled from the LevelDialSpec
 * and bound to the parameter. One listener, guarded by the alive flag, sets the panel's and the
 * editor's dial from model changes. detachFromModule clears alive, then that listener.
 */
#include "ui/panels/LevelControl.h"

#include "ui/editors/LevelFullControls.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/PanelListener.h"

LevelControl::LevelControl(std::shared_ptr<SynthComponent> m, MainLayout* layout, Parameter& p, LevelDialSpec s)
    : Control(std::move(m), layout), dial(s.min, s.max, s.interval, s.displayScale), parameter(p), spec(s)
{
    page0.addAndMakeVisible(dial);
    dial.bindToParameter(parameter, juce::String(spec.format));
    parameter.uiListener =
        onPanelAndEditor(alive, *this, fullEditor, [](auto& side, float v) { side.dial.setValueFromModel(v); });

    // currentPage is set before showPage(0) because resized returns early while it is null.
    currentPage = &page0;
    showPage(0);
}

LevelControl::~LevelControl()
{
    // The full editor reaches back into this panel while it is destroyed.
    fullControlsWindow.clearContentComponent();
    detachWhileBound(*this);
}

void LevelControl::detachFromModule()
{
    *alive = false;
    parameter.uiListener = nullptr;
}

juce::Component* LevelControl::adoptFullControls(LevelFullControls* editor)
{
    fullEditor = editor;
    fullControls = editor;
    return editor;
}

void LevelControl::resized()
{
    Control::resized();
    if (currentPage == nullptr)
        return;
    currentPage->setBounds(pageArea);

    // Only page 0 holds a widget, and the dial fills that page inset by 5 pixels.
    if (currentPage == &page0)
        layoutDialRow({pageArea.getX() + 5, pageArea.getY() + 5, juce::jmax(pageArea.getWidth() - 10, 0),
                       juce::jmax(pageArea.getHeight() - 10, 0)},
                      {&dial}, 0.0f);
}

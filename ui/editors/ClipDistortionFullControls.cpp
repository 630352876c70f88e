/*
 * Builds the clip distortion's full editor. It binds the six widgets to the module, sets up the
 * connection list and strip, and places four dials in the upper half and the two selectors in the
 * lower half.
 */
#include "ui/editors/ClipDistortionFullControls.h"

#include "modules/ClipDistortion.h"
#include "ui/panels/ClipDistortionControl.h"
#include "ui/panels/PanelLayout.h"

ClipDistortionFullControls::ClipDistortionFullControls(ClipDistortionControl* p, std::shared_ptr<ClipDistortion> m)
    : FullControls(p, m, false), clipDistortion(std::move(m)), panel(p)
{
    bindClipDistortionWidgets(*clipDistortion, {gainDial, mixDial, cutoffDial, qDial, modeSelector, positionSelector});
    setupConnectionsView();
    setupConnectionsStrip();
    showSections();
    for (auto* widget : std::initializer_list<juce::Component*>{&gainDial, &mixDial, &cutoffDial, &qDial, &modeSelector,
                                                                &positionSelector})
        parameterSection.addAndMakeVisible(widget);
}

ClipDistortionFullControls::~ClipDistortionFullControls()
{
    // The panel's pointer is cleared only while the panel exists and still names this editor, so a
    // newer editor's pointer is left alone.
    if (panelIsAlive() && panel->fullEditor == this)
        panel->fullEditor = nullptr;
}

void ClipDistortionFullControls::layoutParameterControls()
{
    const int w = juce::jmax(parameterSection.getWidth() - 20, 0);
    const int h = juce::jmax(parameterSection.getHeight() - 20, 0);
    layoutDialRow({10, 10, w, h / 2}, {&gainDial, &mixDial, &cutoffDial, &qDial}, 8.0f);
    const int column = w / 2;
    // Both halves keep a 10-pixel margin. With h = 101, the dials get 50 pixels and the selectors
    // 51, so an odd height loses no pixel.
    modeSelector.setBounds(10, 10 + h / 2, column, h - h / 2);
    positionSelector.setBounds(10 + column, 10 + h / 2, column, h - h / 2);
}

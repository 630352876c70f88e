/*
 * Builds the compressor's full editor from CompressorWidgets. It binds them to the module, adds
 * every widget to the parameter section and lays them out in three equal columns.
 */
#include "ui/editors/CompressorFullControls.h"

#include "modules/Compressor.h"
#include "ui/panels/PanelLayout.h"

CompressorFullControls::CompressorFullControls(CompressorControl* p)
    : FullControls(p, p->compressor, true), compressor(p->compressor), panel(p)
{
    bind(*compressor);
    setupConnectionsView();
    setupConnectionsStrip();
    showSections();
    for (auto* widget : all())
        parameterSection.addAndMakeVisible(widget);
}

CompressorFullControls::~CompressorFullControls()
{
    // Clears the panel's pointer only while the panel is alive and the pointer still names this
    // editor.
    if (panelIsAlive() && panel->fullEditor == this)
        panel->fullEditor = nullptr;
}

void CompressorFullControls::layoutParameterControls()
{
    const int innerWidth = juce::jmax(parameterSection.getWidth() - 20, 0);
    const int columnWidth = innerWidth / 3;
    const int height = juce::jmax(parameterSection.getHeight() - 20, 0);
    // Centres the three columns by splitting the remainder of the division: innerWidth 302 gives
    // columnWidth 100 and left 11.
    const int left = 10 + (innerWidth - 3 * columnWidth) / 2;
    const auto column = [&](int index)
    {
        // Each column is inset 15 pixels on either side and starts at y 25. Its size is clamped so
        // it never goes negative.
        return juce::Rectangle<int>(left + index * columnWidth + 15, 25, juce::jmax(columnWidth - 30, 0),
                                    juce::jmax(height - 30, 0));
    };

    // The first column stacks four equal rows: input gain, makeup gain, the detection mode
    // selector and the sidechain toggle.
    const auto rows = splitIntoRows(column(0), 4);
    layoutSliderRow(rows[0], {&inputGainSlider}, 0.0f);
    layoutSliderRow(rows[1], {&makeupGainSlider}, 0.0f);
    levelDetectionModeSelector.setBounds(rows[2]);
    layoutButtonRow(rows[3], {&sidechainToggle}, 0.0f);

    using Row = juce::Array<juce::Component*>;
    layoutEditorDialRows(column(1), {Row{&thresholdDial, &ratioDial}, Row{&kneeDial}}, 0.0f);
    layoutEditorDialRows(column(2), {Row{&attackDial, &releaseDial}, Row{&gdAttackDial, &gdReleaseDial}}, 0.0f);
}

/*
 * Names the stereo level detection modes, formats decibel texts and builds the compressor's
 * three-page panel. CompressorWidgets binds eleven widgets to the module's parameters. The panel
 * inherits those widgets and places them on pages, and setupCallbacks installs a uiListener for
 * each parameter that pushes model values to the panel and to the full editor held in fullEditor.
 * detachFromModule sets alive to false and clears the same eleven listeners.
 */
#include "ui/panels/CompressorControl.h"

#include "modules/Compressor.h"
#include "ui/editors/CompressorFullControls.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/PanelListener.h"
#include "ui/panels/ValueNames.h"

#include <array>
#include <cmath>

std::string_view levelDetectionModeName(int mode)
{
    return nameOrUnknown<3>({"Max", "RMS", "Mean"}, mode);
}

juce::String decibelText(const char* name, float amplitude)
{
    // Takes the magnitude, so -0.5 and 0.5 both show -6.0 dB. The threshold minimum of 0.001 shows
    // -60.0 dB, and the knee minimum of 0.25119 shows -12.0 dB.
    return juce::String::formatted(juce::String(name) + "\n%.1f dB", 20.0 * std::log10(std::abs((double)amplitude)));
}

void CompressorWidgets::bind(Compressor& c)
{
    // Slider texts keep the name and the value on one line, unlike the dials' two-line texts.
    inputGainSlider.bindToParameter(c.input_gain, juce::String("Input Gain: %.1f dB"));
    makeupGainSlider.bindToParameter(c.makeup_gain, juce::String("Makeup Gain: %.1f dB"));
    sidechainToggle.setup(c.sidechain);
    levelDetectionModeSelector.setup(std::array<Stereo::LevelDetectionMode, 3>{Stereo::Max, Stereo::RMS, Stereo::Mean},
                                     levelDetectionModeName, c.stereo_level_mode);
    thresholdDial.bindToParameter(c.threshold, [](float v) { return decibelText("Threshold", v); });
    ratioDial.bindToParameter(c.ratio, juce::String("Ratio\n%.1f:1"));
    kneeDial.bindToParameter(c.knee, [](float v) { return decibelText("Knee", v); });
    attackDial.bindToParameter(c.attack, juce::String("Attack\n%.0fms"));
    releaseDial.bindToParameter(c.release, juce::String("Release\n%.0fms"));
    gdAttackDial.bindToParameter(c.gain_detection_attack, juce::String("GD Attack\n%.0fms"));
    gdReleaseDial.bindToParameter(c.gain_detection_release, juce::String("GD Release\n%.0fms"));
}

juce::Array<juce::Component*> CompressorWidgets::all()
{
    return {&inputGainSlider, &makeupGainSlider, &sidechainToggle, &levelDetectionModeSelector,
            &thresholdDial,   &ratioDial,        &kneeDial,        &attackDial,
            &releaseDial,     &gdAttackDial,     &gdReleaseDial};
}

CompressorControl::CompressorControl(std::shared_ptr<Compressor> m, MainLayout* layout)
    : Control(m, layout), compressor(std::move(m))
{
    for (auto* widget :
         std::initializer_list<juce::Component*>{&thresholdDial, &ratioDial, &kneeDial, &makeupGainSlider})
        page0.addAndMakeVisible(widget);
    for (auto* widget :
         std::initializer_list<juce::Component*>{&gdAttackDial, &gdReleaseDial, &attackDial, &releaseDial})
        page1.addAndMakeVisible(widget);
    for (auto* widget :
         std::initializer_list<juce::Component*>{&inputGainSlider, &sidechainToggle, &levelDetectionModeSelector})
        page2.addAndMakeVisible(widget);

    setupCallbacks();

    currentPage = &page0;
    // currentPage is set before setSize, since a resize while the page is null lays nothing out.
    setSize(300, 120);
    showPage(0);
}

CompressorControl::~CompressorControl()
{
    // The full editor reaches back into this panel while it is destroyed.
    fullControlsWindow.clearContentComponent();
    detachWhileBound(*this);
}

void CompressorControl::setupCallbacks()
{
    auto& c = *compressor;
    bind(c);

    // Every show lambda takes CompressorWidgets&, so one function serves this panel, which
    // inherits CompressorWidgets, as well as the editor side that onPanelAndEditor handles.
    const auto follow = [this](Parameter& parameter, auto show)
    { parameter.uiListener = onPanelAndEditor(alive, *this, fullEditor, show); };
    follow(c.input_gain, [](CompressorWidgets& side, float v) { side.inputGainSlider.setValueFromModel(v); });
    follow(c.makeup_gain, [](CompressorWidgets& side, float v) { side.makeupGainSlider.setValueFromModel(v); });
    follow(c.sidechain, [](CompressorWidgets& side, float v) { showOnOff(side.sidechainToggle, v); });
    // Ids are the mode plus one, because a JUCE ComboBox treats id 0 as no selection.
    follow(c.stereo_level_mode, [](CompressorWidgets& side, float v)
           { side.levelDetectionModeSelector.box.setSelectedId((int)v + 1, juce::dontSendNotification); });
    follow(c.threshold, [](CompressorWidgets& side, float v) { side.thresholdDial.setValueFromModel(v); });
    follow(c.ratio, [](CompressorWidgets& side, float v) { side.ratioDial.setValueFromModel(v); });
    follow(c.knee, [](CompressorWidgets& side, float v) { side.kneeDial.setValueFromModel(v); });
    follow(c.attack, [](CompressorWidgets& side, float v) { side.attackDial.setValueFromModel(v); });
    follow(c.release, [](CompressorWidgets& side, float v) { side.releaseDial.setValueFromModel(v); });
    follow(c.gain_detection_attack, [](CompressorWidgets& side, float v) { side.gdAttackDial.setValueFromModel(v); });
    follow(c.gain_detection_release, [](CompressorWidgets& side, float v) { side.gdReleaseDial.setValueFromModel(v); });
}

void CompressorControl::detachFromModule()
{
    *alive = false;
    auto& c = *compressor;
    // These are the same eleven parameters that setupCallbacks gave listeners to, so no listener
    // is left pointing at this panel.
    for (auto* parameter : {&c.input_gain, &c.makeup_gain, &c.sidechain, &c.stereo_level_mode, &c.threshold, &c.ratio,
                            &c.knee, &c.attack, &c.release, &c.gain_detection_attack, &c.gain_detection_release})
        parameter->uiListener = nullptr;
}

juce::Component* CompressorControl::createFullControls()
{
    auto* editor = new CompressorFullControls(this);
    fullEditor = editor;
    fullControls = editor;
    return editor;
}

void CompressorControl::resized()
{
    Control::resized();
    if (currentPage == nullptr)
        return;
    // Pages other than the current one keep whatever bounds they had.
    currentPage->setBounds(pageArea);

    const int x = pageArea.getX();
    const int y = pageArea.getY();
    const int w = pageArea.getWidth();
    const int h = pageArea.getHeight();
    // Insets 5 pixels on each side, clamped to zero for a page smaller than 10 pixels.
    const juce::Rectangle<int> area(x + 5, y + 5, juce::jmax(w - 10, 0), juce::jmax(h - 10, 0));

    if (currentPage == &page0)
    {
        // Page 1 puts the three dials on the upper of two rows and the makeup gain slider on the
        // lower.
        const auto rows = splitIntoRows(area, 2);
        layoutDialRow(rows[0], {&thresholdDial, &ratioDial, &kneeDial}, 0.0f);
        layoutSliderRow(rows[1], {&makeupGainSlider}, 0.0f);
    }
    else if (currentPage == &page1)
    {
        using Row = juce::Array<juce::Component*>;
        // Attack and release form the first row, and the gain detection pair forms the second.
        layoutDialRows(area, {Row{&attackDial, &releaseDial}, Row{&gdAttackDial, &gdReleaseDial}}, 0.0f);
    }
    else
    {
        const int inner = juce::jmax(h - 20, 0);
        // Page 3 uses a 10 pixel inset and drops another 10 pixels from the bottom, so a 300 by
        // 120 page area gives a 280 by 90 area split into three rows.
        const auto rows = splitIntoRows({x + 10, y + 10, juce::jmax(w - 20, 0), inner - juce::jmin(inner, 10)}, 3);
        layoutSliderRow(rows[0], {&inputGainSlider}, 0.0f);
        layoutButtonRow(rows[1], {&sidechainToggle}, 0.0f);
        levelDetectionModeSelector.setBounds(rows[2]);
    }
}

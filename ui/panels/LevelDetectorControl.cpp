/*
 * Builds the level detector's panel, which is itself a LevelDetectorWidgets, so bind and the
 * listener lambdas serve the panel and the full editor alike. setupCallbacks binds the three
 * widgets and gives each of the three parameters a listener guarded by alive. detachFromModule
 * clears alive and those listeners. createFullControls records each new editor in fullEditor so
 * the listeners can reach it.
 */
#include "ui/panels/LevelDetectorControl.h"

#include "modules/LevelDetector.h"
#include "ui/editors/LevelDetectorFullControls.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/PanelListener.h"

void LevelDetectorWidgets::bind(LevelDetector& d)
{
    inputGainSlider.bindToParameter(d.output_level, juce::String("Input Gain: %.1f dB"));
    attackDial.bindToParameter(d.attack, juce::String("Attack\n%.0fms"));
    releaseDial.bindToParameter(d.release, juce::String("Release\n%.0fms"));
}

LevelDetectorControl::LevelDetectorControl(std::shared_ptr<LevelDetector> m, MainLayout* layout)
    : Control(m, layout), levelDetector(std::move(m))
{
    page0.addAndMakeVisible(inputGainSlider);
    page0.addAndMakeVisible(attackDial);
    page0.addAndMakeVisible(releaseDial);

    setupCallbacks();

    currentPage = &page0;
    setSize(300, 120);
    showPage(0);
}

LevelDetectorControl::~LevelDetectorControl()
{
    // The full editor reaches back into this panel while it is destroyed.
    fullControlsWindow.clearContentComponent();
    detachWhileBound(*this);
}

void LevelDetectorControl::setupCallbacks()
{
    auto& d = *levelDetector;
    bind(d);

    const auto follow = [this](Parameter& parameter, auto show)
    { parameter.uiListener = onPanelAndEditor(alive, *this, fullEditor, show); };
    follow(d.output_level, [](LevelDetectorWidgets& side, float v) { side.inputGainSlider.setValueFromModel(v); });
    follow(d.attack, [](LevelDetectorWidgets& side, float v) { side.attackDial.setValueFromModel(v); });
    follow(d.release, [](LevelDetectorWidgets& side, float v) { side.releaseDial.setValueFromModel(v); });
}

void LevelDetectorControl::detachFromModule()
{
    *alive = false;
    for (auto* parameter : {&levelDetector->output_level, &levelDetector->attack, &levelDetector->release})
        parameter->uiListener = nullptr;
}

juce::Component* LevelDetectorControl::createFullControls()
{
    auto* editor = new LevelDetectorFullControls(this);
    fullEditor = editor;
    fullControls = editor;
    return editor;
}

void LevelDetectorControl::resized()
{
    Control::resized();
    if (currentPage == nullptr)
        return;
    currentPage->setBounds(pageArea);
    if (currentPage != &page0)
        return;

    // The slider's row and the dials' row share the height 2 : 3; the dials keep 15 pixels free
    // below them.
    const int w = juce::jmax(pageArea.getWidth() - 10, 0);
    const int h = juce::jmax(pageArea.getHeight() - 10, 0);
    // Worked case: a page height of 110 gives h = 100 and unit = 20. The slider row is then 40
    // tall, the dials get 60, and 45 of those hold the dials. The jmin calls keep both rows inside
    // h.
    const float unit = (float)h / 5.0f;
    const int sliderHeight = juce::jmin((int)(2.0f * unit), h);
    const int dialsHeight = juce::jmin((int)(3.0f * unit), h - sliderHeight);
    const int x = pageArea.getX() + 5;
    const int y = pageArea.getY() + 5;

    layoutSliderRow({x, y, w, sliderHeight}, {&inputGainSlider}, 0.0f);
    layoutDialRow({x, y + sliderHeight, w, juce::jmax(dialsHeight - 15, 0)}, {&attackDial, &releaseDial}, 0.0f);
}

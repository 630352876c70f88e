/*
 * Builds the envelope's editor by binding the six stage sliders and the three curve dials, by
 * index, to the module's binding lists, and tying the true-mono switch to its parameter. Layout
 * puts the sliders side by side in the left half. The right half holds the curve dials above the
 * switch, each area inset by 20 px on every side. The destructor clears the panel's pointer only
 * while the panel lives and still points here.
 */
#include "ui/editors/EnvelopeFullControls.h"

#include "modules/Envelope.h"
#include "ui/kit/LayoutUtilities.h"
#include "ui/panels/EnvelopeControl.h"
#include "ui/panels/PanelLayout.h"

EnvelopeFullControls::EnvelopeFullControls(EnvelopeControl* p, std::shared_ptr<Envelope> m)
    : FullControls(p, m, false), envelope(std::move(m)), panel(p)
{
    const auto stages = envelopeStageBindings(*envelope);
    // stageSliders() returns the sliders attack to release, so envelopeStageBindings must keep
    // that order for each slider to get its own parameter.
    for (size_t stage = 0; stage < stages.size(); ++stage)
        stageSliders()[stage]->bindToParameter(stages[stage].parameter, juce::String(stages[stage].format));
    const auto curves = envelopeCurveBindings(*envelope);
    for (size_t i = 0; i < curves.size(); ++i)
        curveDials()[i]->bindToParameter(curves[i].parameter, juce::String(curves[i].format));
    trueMonoToggle.setup(envelope->trueMono);

    setupConnectionsView();
    setupConnectionsStrip();
    showSections();
    for (auto* slider : stageSliders())
        parameterSection.addAndMakeVisible(slider);
    for (auto* dial : curveDials())
        parameterSection.addAndMakeVisible(dial);
    parameterSection.addAndMakeVisible(trueMonoToggle);
}

EnvelopeFullControls::~EnvelopeFullControls()
{
    if (panelIsAlive() && panel->fullEditor == this)
        panel->fullEditor = nullptr;
}

void EnvelopeFullControls::layoutParameterControls()
{
    const int half = juce::jmax(parameterSection.getWidth() - 20, 0) / 2;
    const int height = juce::jmax(parameterSection.getHeight() - 20, 0);
    // false gives vertical sliders, each at most 60 px wide and 150 px tall.
    layoutOrientedSliderRow({10, 10, half, height},
                            {&attackSlider, &peakSlider, &holdSlider, &decaySlider, &sustainSlider, &releaseSlider},
                            false, 0.0f);

    // Insets a rectangle by 20 px per side with a floor of zero. For example, (410, 10, 400, 200)
    // becomes (430, 30, 360, 160).
    const auto reduced = [](int x, int y, int w, int h)
    { return juce::Rectangle<int>(x + 20, y + 20, juce::jmax(w - 40, 0), juce::jmax(h - 40, 0)); };
    layoutDialRow(reduced(10 + half, 10, half, height / 2), {&attackCurveDial, &decayCurveDial, &releaseCurveDial},
                  0.0f);
    // The lower area takes height - height / 2, so with an odd height the spare pixel goes to the
    // switch row.
    layoutButtonRow(reduced(10 + half, 10 + height / 2, half, height - height / 2), {&trueMonoToggle}, 0.0f);
}

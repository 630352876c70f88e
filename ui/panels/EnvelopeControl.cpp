/*
 * Builds the envelope's three-page panel: quick sliders for attack, decay, sustain and release on
 * page 0, all six stage sliders on page 1, and the curve dials with the true-mono switch on page
 * 2. Two binding tables list the stage and curve Parameters; index i in them matches
 * stageSliders() or curveDials() on both the panel and the full editor. Attack, decay, sustain and
 * release each have two panel sliders, so their listeners update both, plus the editor's slider
 * when it is open, while the alive flag holds.
 */
#include "ui/panels/EnvelopeControl.h"

#include "engine/ColourHex.h"
#include "modules/Envelope.h"
#include "ui/editors/EnvelopeFullControls.h"
#include "ui/kit/LayoutUtilities.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/PanelListener.h"

std::array<EnvelopeBinding, 6> envelopeStageBindings(Envelope& e)
{
    // "%%" prints a literal percent sign: a peak of 80 reads "P 80%".
    return {{{e.attack, "A %.0fms"},
             {e.peak, "P %.0f%%"},
             {e.peakHold, "H %.0fms"},
             {e.decay, "D %.0fms"},
             {e.sustain, "S %.0f%%"},
             {e.release, "R %.0fms"}}};
}

std::array<EnvelopeBinding, 3> envelopeCurveBindings(Envelope& e)
{
    return {{{e.attackCurveAmount, "Attack\n%.1f"},
             {e.decayCurveAmount, "Decay\n%.1f"},
             {e.releaseCurveAmount, "Release\n%.1f"}}};
}

EnvelopeControl::EnvelopeControl(std::shared_ptr<Envelope> m, MainLayout* layout)
    : Control(m, layout), envelope(std::move(m))
{
    for (auto* slider : {&attackSlider, &decaySlider, &sustainSlider, &releaseSlider})
        page0.addAndMakeVisible(slider);
    // Page 1 holds all six stage sliders, including second sliders for attack, decay, sustain and
    // release.
    for (auto* slider : stageSliders())
        page1.addAndMakeVisible(slider);

    // The title and switch belong to page 2, which resized gives a title strip, a dial row and a
    // switch row.
    curvesTitle.setText("Curves", juce::dontSendNotification);
    curvesTitle.setJustificationType(juce::Justification::centred);
    curvesTitle.setColour(juce::Label::textColourId, colourFromHex("#ffffff"));
    page2.addAndMakeVisible(curvesTitle);
    for (auto* dial : curveDials())
        page2.addAndMakeVisible(dial);
    page2.addAndMakeVisible(trueMonoToggle);

    const auto stages = envelopeStageBindings(*envelope);
    const auto curves = envelopeCurveBindings(*envelope);
    for (size_t stage = 0; stage < stages.size(); ++stage)
    {
        stageSliders()[stage]->bindToParameter(stages[stage].parameter, juce::String(stages[stage].format));
        // Peak and hold (stages 1 and 2) have no quick slider and get null here, so they are bound
        // only once.
        if (auto* quick = quickSliderOf(stage))
            quick->bindToParameter(stages[stage].parameter, juce::String(stages[stage].format));
    }
    for (size_t i = 0; i < curves.size(); ++i)
        curveDials()[i]->bindToParameter(curves[i].parameter, juce::String(curves[i].format));
    // The true-mono switch is set up apart from the tables and has its own listener below.
    trueMonoToggle.setup(envelope->trueMono);

    // stage is captured by value, so each listener keeps its own index.
    for (size_t stage = 0; stage < stages.size(); ++stage)
        stages[stage].parameter.uiListener = whileAlive(alive,
                                                        [this, stage](float v)
                                                        {
                                                            if (auto* quick = quickSliderOf(stage))
                                                                quick->setValueFromModel(v);
                                                            stageSliders()[stage]->setValueFromModel(v);
                                                            // The editor exists only while its window is open,
                                                            // so it is checked on every call.
                                                            if (fullEditor != nullptr)
                                                                fullEditor->stageSliders()[stage]->setValueFromModel(v);
                                                        });
    // Curve dials have one widget per side, so the shared panel-and-editor helper covers them.
    for (size_t i = 0; i < curves.size(); ++i)
        curves[i].parameter.uiListener = onPanelAndEditor(
            alive, *this, fullEditor, [i](auto& side, float v) { side.curveDials()[i]->setValueFromModel(v); });
    envelope->trueMono.uiListener =
        onPanelAndEditor(alive, *this, fullEditor, [](auto& side, float v) { showOnOff(side.trueMonoToggle, v); });

    currentPage = &page0;
    showPage(0);
}

EnvelopeControl::~EnvelopeControl()
{
    // The full editor reaches back into this panel while it is destroyed.
    fullControlsWindow.clearContentComponent();
    detachWhileBound(*this);
}

std::array<bma::ui::Slider*, 6> EnvelopeControl::stageSliders()
{
    // The order must match envelopeStageBindings: attack, peak, hold, decay, sustain, release.
    return {&attackSliderPage2, &peakSlider, &holdSlider, &decaySliderPage2, &sustainSliderPage2, &releaseSliderPage2};
}

bma::ui::Slider* EnvelopeControl::quickSliderOf(size_t stage)
{
    // Indexed by stage like stageSliders(); peak and hold have no quick slider.
    const std::array<bma::ui::Slider*, 6> quick{&attackSlider, nullptr,        nullptr,
                                                &decaySlider,  &sustainSlider, &releaseSlider};
    // stage must be 0 to 5.
    return quick[stage];
}

void EnvelopeControl::detachFromModule()
{
    *alive = false;
    if (envelope == nullptr)
        return;
    // Both tables are rebuilt only to reach each Parameter and clear its listener; trueMono is
    // cleared separately.
    for (auto& binding : envelopeStageBindings(*envelope))
        binding.parameter.uiListener = nullptr;
    for (auto& binding : envelopeCurveBindings(*envelope))
        binding.parameter.uiListener = nullptr;
    envelope->trueMono.uiListener = nullptr;
}

void EnvelopeControl::resized()
{
    Control::resized();
    if (currentPage == nullptr)
        return;
    currentPage->setBounds(pageArea);

    // The page's area shrunk by `inset` on every side.
    const auto inner = [this](int inset)
    {
        // The width and height clamp at zero: an inset of 5 on a page 6 pixels high gives height
        // 0.
        return juce::Rectangle<int>(pageArea.getX() + inset, pageArea.getY() + inset,
                                    juce::jmax(pageArea.getWidth() - 2 * inset, 0),
                                    juce::jmax(pageArea.getHeight() - 2 * inset, 0));
    };

    if (currentPage == &page0)
    {
        // Page 0 lays its four quick sliders out in a single vertical row.
        layoutVerticalSliderRow(inner(5), {&attackSlider, &decaySlider, &sustainSlider, &releaseSlider});
    }
    else if (currentPage == &page1)
    {
        auto area = inner(5);
        // A bottom margin of 5 pixels, or less when the area is smaller.
        area.removeFromBottom(juce::jmin(5, area.getHeight()));
        // The upper row gets half the height, rounded down: 81 pixels give 40 above and 41 below.
        const auto upper = area.removeFromTop(area.getHeight() / 2);
        layoutSliderRow(upper, {&attackSliderPage2, &peakSlider, &holdSlider}, 0.0f);
        layoutSliderRow(area, {&decaySliderPage2, &sustainSliderPage2, &releaseSliderPage2}, 0.0f);
    }
    else
    {
        auto area = inner(3);
        // A title strip of up to 15 pixels on top and a switch row of up to 90 pixels at the
        // bottom; the curve dials take what is left.
        curvesTitle.setBounds(area.removeFromTop(juce::jmin(15, area.getHeight())));
        const auto switchRow = area.removeFromBottom(juce::jmin(90, area.getHeight()));
        layoutDialRow(area, {&attackCurveDial, &decayCurveDial, &releaseCurveDial}, 0.0f);
        layoutButtonRow(switchRow, {&trueMonoToggle}, 0.0f);
    }
}

juce::Component* EnvelopeControl::createFullControls()
{
    // The typed pointer lets listeners reach the editor's sliders; fullControls keeps the same
    // object for the base.
    auto* editor = new EnvelopeFullControls(this, envelope);
    fullEditor = editor;
    fullControls = editor;
    return editor;
}

#pragma once

#include "ui/kit/Dial.h"
#include "ui/kit/Slider.h"
#include "ui/kit/ToggleButton.h"
#include "ui/panels/Control.h"

#include <array>
#include <memory>

class Envelope;
class EnvelopeFullControls;
class Parameter;

// An envelope parameter and the value text of its widgets on the panel and the full editor.
struct EnvelopeBinding
{
    Parameter& parameter;
    const char* format;
};
// The six stages in the order A, P, H, D, S, R.
std::array<EnvelopeBinding, 6> envelopeStageBindings(Envelope& envelope);
// The attack, decay and release curve amounts.
std::array<EnvelopeBinding, 3> envelopeCurveBindings(Envelope& envelope);

// The envelope's panel: a quick A D S R view of vertical sliders on page 1, all six stages as
// horizontal sliders on page 2, the three curve amounts and the true-mono switch on page 3.
class EnvelopeControl : public Control
{
  public:
    EnvelopeControl(std::shared_ptr<Envelope> module, MainLayout* mainLayout);
    ~EnvelopeControl() override;

    void resized() override;
    void detachFromModule() override;
    juce::Component* createFullControls() override;

    // The page-2 sliders in the order A, P, H, D, S, R.
    std::array<bma::ui::Slider*, 6> stageSliders();
    // The page-1 twin of stage slider `stage` (A, D, S and R have one), else null.
    bma::ui::Slider* quickSliderOf(size_t stage);
    std::array<bma::ui::Dial*, 3> curveDials() { return {&attackCurveDial, &decayCurveDial, &releaseCurveDial}; }

    // Page 1.
    bma::ui::Slider attackSlider{0.0f, 2.0f, 0.001f, 1000.0f, false};
    bma::ui::Slider decaySlider{0.0f, 2.0f, 0.001f, 1000.0f, false};
    bma::ui::Slider sustainSlider{0.0f, 1.0f, 0.01f, 100.0f, false};
    bma::ui::Slider releaseSlider{0.0f, 2.0f, 0.001f, 1000.0f, false};
    // Page 2.
    bma::ui::Slider attackSliderPage2{0.0f, 2.0f, 0.001f, 1000.0f, true};
    bma::ui::Slider peakSlider{0.0f, 1.0f, 0.01f, 100.0f, true};
    bma::ui::Slider holdSlider{0.0f, 1.0f, 0.001f, 1000.0f, true};
    bma::ui::Slider decaySliderPage2{0.0f, 2.0f, 0.001f, 1000.0f, true};
    bma::ui::Slider sustainSliderPage2{0.0f, 1.0f, 0.01f, 100.0f, true};
    bma::ui::Slider releaseSliderPage2{0.0f, 2.0f, 0.001f, 1000.0f, true};
    // Page 3.
    bma::ui::Dial attackCurveDial{-6.0f, 6.0f, 0.1f, 1.0f};
    bma::ui::Dial decayCurveDial{-6.0f, 6.0f, 0.1f, 1.0f};
    bma::ui::Dial releaseCurveDial{-6.0f, 6.0f, 0.1f, 1.0f};
    bma::ui::ToggleButton trueMonoToggle{"True Mono/Legato"};

    std::shared_ptr<Envelope> envelope;
    juce::Label curvesTitle;
    EnvelopeFullControls* fullEditor = nullptr;
};

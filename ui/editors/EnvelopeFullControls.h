#pragma once

#include "ui/editors/FullControls.h"
#include "ui/kit/Dial.h"
#include "ui/kit/Slider.h"
#include "ui/kit/ToggleButton.h"

#include <array>
#include <memory>

class Envelope;
class EnvelopeControl;

// The envelope's full editor: the six stage sliders side by side in the left half, the three
// curve dials above the true-mono switch in the right half. The panel's listeners keep it in
// step with the module.
class EnvelopeFullControls : public FullControls
{
  public:
    EnvelopeFullControls(EnvelopeControl* panel, std::shared_ptr<Envelope> module);
    ~EnvelopeFullControls() override;

    void layoutParameterControls() override;

    std::array<bma::ui::Slider*, 6> stageSliders()
    {
        return {&attackSlider, &peakSlider, &holdSlider, &decaySlider, &sustainSlider, &releaseSlider};
    }
    std::array<bma::ui::Dial*, 3> curveDials() { return {&attackCurveDial, &decayCurveDial, &releaseCurveDial}; }

    std::shared_ptr<Envelope> envelope;
    bma::ui::Slider attackSlider{0.0f, 2.0f, 0.001f, 1000.0f, false};
    bma::ui::Slider peakSlider{0.0f, 1.0f, 0.01f, 100.0f, false};
    bma::ui::Slider holdSlider{0.0f, 1.0f, 0.001f, 1000.0f, false};
    bma::ui::Slider decaySlider{0.0f, 2.0f, 0.001f, 1000.0f, false};
    bma::ui::Slider sustainSlider{0.0f, 1.0f, 0.01f, 100.0f, false};
    bma::ui::Slider releaseSlider{0.0f, 2.0f, 0.001f, 1000.0f, false};
    bma::ui::Dial attackCurveDial{-6.0f, 6.0f, 0.1f, 1.0f};
    bma::ui::Dial decayCurveDial{-6.0f, 6.0f, 0.1f, 1.0f};
    bma::ui::Dial releaseCurveDial{-6.0f, 6.0f, 0.1f, 1.0f};
    bma::ui::ToggleButton trueMonoToggle{"True Mono/Legato"};

    EnvelopeControl* panel;
};

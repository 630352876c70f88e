#pragma once

#include "ui/editors/FullControls.h"
#include "ui/kit/Dial.h"
#include "ui/kit/Slider.h"

#include <array>
#include <memory>

class Mixer;
class MixerControl;

// The mixer's full editor: the four levels as vertical sliders in the left half, the four pans
// as dials in the right half. The panel's listeners keep it in step with the module.
class MixerFullControls : public FullControls
{
  public:
    MixerFullControls(MixerControl* panel, std::shared_ptr<Mixer> module);
    ~MixerFullControls() override;

    void layoutParameterControls() override;

    std::array<bma::ui::Slider*, 4> levelSliders()
    {
        return {&levelSlider1, &levelSlider2, &levelSlider3, &levelSlider4};
    }
    std::array<bma::ui::Dial*, 4> panDials() { return {&panDial1, &panDial2, &panDial3, &panDial4}; }

    std::shared_ptr<Mixer> mixer;
    bma::ui::Slider levelSlider1{0.0f, 1.0f, 0.01f, 100.0f, false};
    bma::ui::Slider levelSlider2{0.0f, 1.0f, 0.01f, 100.0f, false};
    bma::ui::Slider levelSlider3{0.0f, 1.0f, 0.01f, 100.0f, false};
    bma::ui::Slider levelSlider4{0.0f, 1.0f, 0.01f, 100.0f, false};
    bma::ui::Dial panDial1{-90.0f, 90.0f, 1.0f, 1.0f};
    bma::ui::Dial panDial2{-90.0f, 90.0f, 1.0f, 1.0f};
    bma::ui::Dial panDial3{-90.0f, 90.0f, 1.0f, 1.0f};
    bma::ui::Dial panDial4{-90.0f, 90.0f, 1.0f, 1.0f};

    MixerControl* panel;
};

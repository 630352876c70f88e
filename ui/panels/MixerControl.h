#pragma once

#include "ui/kit/Dial.h"
#include "ui/kit/Slider.h"
#include "ui/panels/Control.h"

#include <array>
#include <memory>

class Mixer;
class MixerFullControls;

// The four-channel mixer's panel: the channel levels as vertical sliders on page 1, the pans as
// dials in two rows on page 2, an empty page 3.
class MixerControl : public Control
{
  public:
    MixerControl(std::shared_ptr<Mixer> module, MainLayout* mainLayout);
    ~MixerControl() override;

    void resized() override;
    void detachFromModule() override;
    juce::Component* createFullControls() override;

    std::array<bma::ui::Slider*, 4> levelSliders()
    {
        return {&levelSlider1, &levelSlider2, &levelSlider3, &levelSlider4};
    }
    std::array<bma::ui::Dial*, 4> panDials() { return {&panDial1, &panDial2, &panDial3, &panDial4}; }

    bma::ui::Slider levelSlider1{0.0f, 1.0f, 0.01f, 100.0f, false};
    bma::ui::Slider levelSlider2{0.0f, 1.0f, 0.01f, 100.0f, false};
    bma::ui::Slider levelSlider3{0.0f, 1.0f, 0.01f, 100.0f, false};
    bma::ui::Slider levelSlider4{0.0f, 1.0f, 0.01f, 100.0f, false};
    bma::ui::Dial panDial1{-90.0f, 90.0f, 1.0f, 1.0f};
    bma::ui::Dial panDial2{-90.0f, 90.0f, 1.0f, 1.0f};
    bma::ui::Dial panDial3{-90.0f, 90.0f, 1.0f, 1.0f};
    bma::ui::Dial panDial4{-90.0f, 90.0f, 1.0f, 1.0f};

    std::shared_ptr<Mixer> mixer;
    MixerFullControls* fullEditor = nullptr;
};

// Binds the level sliders and pan dials of the mixer's panel or full editor ("Ch1 50%", "Pan 1\n0.00").
void bindMixerWidgets(Mixer& mixer, const std::array<bma::ui::Slider*, 4>& levels,
                      const std::array<bma::ui::Dial*, 4>& pans);

#pragma once

#include "ui/kit/Dial.h"
#include "ui/kit/LabeledSelector.h"
#include "ui/panels/Control.h"

#include <memory>
#include <string_view>

class FilterFullControls;

// The five parameters that the state-variable and biquad filters share.
struct FilterParameters
{
    Parameter& mode;
    Parameter& cutoff;
    Parameter& q;
    Parameter& gain;
    Parameter& order;
};

// Text of a filter mode value for one filter kind ("UNKNOWN" outside its modes).
using FilterModeName = std::string_view (*)(int);

// "Cutoff\n" and the frequency, in kHz from 1000 Hz on.
juce::String filterCutoffText(float hz);
// "Order\n", the number of stages times 12, " dB/oct".
juce::String filterOrderText(float order);

// The panel of both filter kinds: cutoff, Q, gain and mode on page 1, order and mode on page 2,
// an empty page 3. The kinds differ only in their mode texts and their full editors.
class FilterControl : public Control
{
  public:
    ~FilterControl() override;

    void resized() override;
    void detachFromModule() override;

    bma::ui::ExponentialDial cutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::ExponentialDial qDial{0.0f, 20.0f, 0.01f, 1.0f, 0.1f};
    bma::ui::Dial gainDial{-20.0f, 19.0f, 0.1f, 1.0f};
    bma::ui::Dial orderDial{1.0f, 4.0f, 1.0f, 1.0f};
    bma::ui::LabeledSelector modeSelector{"Mode"};      // page 1
    bma::ui::LabeledSelector modeSelectorPage2{"Mode"}; // page 2

    const FilterParameters parameters;
    const FilterModeName modeName;
    FilterFullControls* fullEditor = nullptr;

  protected:
    FilterControl(std::shared_ptr<SynthComponent> module, FilterParameters parameters, FilterModeName modeName,
                  MainLayout* mainLayout);

    // Makes the new editor the newest one of this panel and hands it to the window.
    juce::Component* adoptFullControls(FilterFullControls* editor);
};

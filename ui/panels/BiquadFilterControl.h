#pragma once

#include "ui/panels/FilterControl.h"

#include <memory>
#include <string_view>

class BiquadFilter;

// Text of a biquad filter mode ("All Pass" at 7, no bell).
std::string_view biquadFilterModeName(int mode);

// The biquad filter's panel.
class BiquadFilterControl : public FilterControl
{
  public:
    BiquadFilterControl(std::shared_ptr<BiquadFilter> module, MainLayout* mainLayout);
    ~BiquadFilterControl() override;

    juce::Component* createFullControls() override;

    std::shared_ptr<BiquadFilter> filter;
};

#pragma once

#include "engine/Parameter.h"
#include "ui/kit/ParameterUiPoller.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace bma::ui
{
// A toggle button bound to an on/off Parameter (any value other than 0 is on).
class ToggleButton : public juce::ToggleButton
{
  public:
    explicit ToggleButton(juce::String buttonText);
    ~ToggleButton() override;

    void setup(Parameter& parameter);

  private:
    ParameterUiPoller::Watch parameterWatch;
};
} // namespace bma::ui

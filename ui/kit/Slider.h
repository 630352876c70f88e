#pragma once

#include "engine/Parameter.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/ParameterUiPoller.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace bma::ui
{
// A linear slider (a 6-pixel bar) with its value text in a strip at its top, bound like a dial
// to a Parameter or a getter/setter pair. Unlike the dial it passes a negative zero on to the
// format unchanged.
class Slider : public juce::Slider
{
  public:
    Slider(float min, float max, float interval, float displayScale, bool horizontal);
    ~Slider() override;

    virtual void setValueAndCallback(std::function<void(float)> set, std::function<float()> get, juce::String format);
    virtual void bindToParameter(Parameter& parameter, std::function<juce::String(float)> formatter);
    virtual void bindToParameter(Parameter& parameter, juce::String format);
    virtual void setDefaultValue(float value);

    void setValueAndCallbackWithStringFormatter(std::function<void(float)> set, std::function<float()> get,
                                                std::function<juce::String(float)> formatter);
    // Shows a model value changed elsewhere; never calls the setter.
    void setValueFromModel(float value);

    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void resized() override;

    float getDefaultValue() const noexcept { return defaultValue; }

    // Title and value lines stay one line each and shrink to fit the strip.
    FittedLabel valueLabel;
    float displayScale;

  private:
    float defaultValue = 0.0f;
    bool horizontal;
    std::function<float()> getter;
    juce::String format;
    std::function<juce::String(float)> formatter;
    ParameterUiPoller::Watch parameterWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Slider)
};
} // namespace bma::ui

#pragma once

#include "engine/Parameter.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/ParameterUiPoller.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace bma::ui
{
// A rotary slider with its value text over its middle, a double-click value and a right-click
// callback. Bound to a Parameter or a getter/setter pair; the text shows the model value times
// displayScale through a printf format or a text function.
class Dial : public juce::Slider
{
  public:
    Dial(float min, float max, float interval, float displayScale);
    ~Dial() override;

    // Called for presses with the right mouse button, which start no drag.
    std::function<void(const juce::MouseEvent&)> onRightClick;

    virtual void setDefaultValue(float value);
    virtual void bindToParameter(Parameter& parameter, std::function<juce::String(float)> formatter);
    virtual void bindToParameter(Parameter& parameter, juce::String format);
    virtual void setValueAndCallback(std::function<void(float)> set, std::function<float()> get, juce::String format);
    virtual void setValueAndCallbackWithStringFormatter(std::function<void(float)> set, std::function<float()> get,
                                                        std::function<juce::String(float)> formatter);
    // Shows a model value changed elsewhere; never calls the setter.
    virtual void setValueFromModel(float value);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void resized() override;

    float getDefaultValue() const noexcept { return defaultValue; }
    juce::String getValueText() const { return valueLabel.getText(); }

    float displayScale;
    // Title and value lines stay one line each and shrink to fit a narrow dial.
    FittedLabel valueLabel;

  protected:
    // The slider's value as the model gets it: a grid point within a rounding error of 0 is 0.
    double modelValue() const;
    // The value text of a number already multiplied by the display scale.
    juce::String valueText(float x) const;
    void showValueText(float x);

    float defaultValue = 0.0f;
    std::function<float()> getter;
    juce::String format;
    std::function<juce::String(float)> formatter;

    // The Dial shows any zero as +0; the exponential dial passes its numbers on unchanged.
    bool showsNegativeZeroAsZero = true;

  private:
    ParameterUiPoller::Watch parameterWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Dial)
};

// A dial whose position maps exponentially onto the model value, for times, frequencies and
// ratios. With s the display scale, b = (offset + min) / s - 1 and c = max / s, a position p
// stands for the value (c - b)^((p / s) / c) + b.
class ExponentialDial : public Dial
{
  public:
    ExponentialDial(float min, float max, float interval, float displayScale, float offset);
    ~ExponentialDial() override;

    void setDefaultValue(float value) override;
    void setValueAndCallback(std::function<void(float)> set, std::function<float()> get, juce::String format) override;
    void setValueAndCallbackWithStringFormatter(std::function<void(float)> set, std::function<float()> get,
                                                std::function<juce::String(float)> formatter) override;
    void setValueFromModel(float value) override;

    // The mapping for the dial's current range; a range for which it is undefined (ln(c - b)
    // zero or not finite, a display scale or c of 0) maps linearly on the display scale.
    struct Mapping
    {
        float b = 0.0f;
        float c = 1.0f;
        float scale = 1.0f;
        bool exponential = false;

        float valueAt(float position) const;
        // False when the value has no position (at or below b); position is then untouched.
        bool positionOf(float value, float& position) const;
    };
    Mapping currentMapping() const;

    float offset;

  private:
    void bind(std::function<void(float)> set, std::function<float()> get);
};
} // namespace bma::ui

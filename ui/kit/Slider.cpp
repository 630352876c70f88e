/*
 * Binds a JUCE linear slider to a value through a setter and getter. User moves call the setter
 * and rewrite the value label, while the initial sync and setValueFromModel only show the value.
 * The text comes either from a printf-style format or from a formatter function, each given the
 * value times displayScale. Binding to a Parameter also registers a ParameterUiPoller watch, so
 * that parameter's pending UI changes are dispatched while the slider lives.
 */
#include "ui/kit/Slider.h"

#include "engine/ColourHex.h"
#include "ui/kit/Style.h"

namespace bma::ui
{
Slider::Slider(float min, float max, float interval, float scale, bool isHorizontal)
    : displayScale(scale), horizontal(isHorizontal)
{
    setSliderStyle(horizontal ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setRange(min, max, interval);
    setScrollWheelEnabled(false);

    valueLabel.setJustificationType(juce::Justification::centred);
    valueLabel.setInterceptsMouseClicks(false, false);
    valueLabel.setColour(juce::Label::textColourId, colourFromHex(juce::String(textColourHex)));
    valueLabel.setColour(juce::Label::backgroundColourId, juce::Colour());
    // Placeholder text until a binding writes the real value.
    valueLabel.setText("NULL", juce::dontSendNotification);
    addAndMakeVisible(valueLabel);
}

Slider::~Slider() = default;

void Slider::setValueAndCallback(std::function<void(float)> set, std::function<float()> get, juce::String printfFormat)
{
    getter = std::move(get);
    format = std::move(printfFormat);
    // Clearing formatter makes setValueFromModel fall back to this format.
    formatter = nullptr;

    onValueChange = [this, set = std::move(set)]
    {
        set((float)getValue());
        valueLabel.setText(juce::String::formatted(format, displayScale * getValue()), juce::dontSendNotification);
    };

    // dontSendNotification keeps the initial sync from calling the setter back.
    setValue(getter(), juce::dontSendNotification);
    valueLabel.setText(juce::String::formatted(format, (double)(getter() * displayScale)), juce::dontSendNotification);
}

void Slider::setValueAndCallbackWithStringFormatter(std::function<void(float)> set, std::function<float()> get,
                                                    std::function<juce::String(float)> textFunction)
{
    getter = std::move(get);
    formatter = std::move(textFunction);

    onValueChange = [this, set = std::move(set)]
    {
        set((float)getValue());
        valueLabel.setText(formatter((float)(displayScale * getValue())), juce::dontSendNotification);
    };

    setValue(getter(), juce::dontSendNotification);
    valueLabel.setText(formatter(getter() * displayScale), juce::dontSendNotification);
}

void Slider::bindToParameter(Parameter& parameter, std::function<juce::String(float)> textFunction)
{
    // The lambdas hold a reference, so the parameter must outlive this binding.
    setValueAndCallbackWithStringFormatter([&parameter](float v) { parameter.setValue(v); },
                                           [&parameter] { return parameter.getValue(); }, std::move(textFunction));
    setDefaultValue(parameter.defaultValue);
    // watch() drops any parameter watched before, so rebinding leaves a single entry.
    parameterWatch.watch(parameter);
}

void Slider::bindToParameter(Parameter& parameter, juce::String printfFormat)
{
    setValueAndCallback([&parameter](float v) { parameter.setValue(v); }, [&parameter] { return parameter.getValue(); },
                        std::move(printfFormat));
    setDefaultValue(parameter.defaultValue);
    parameterWatch.watch(parameter);
}

void Slider::setDefaultValue(float value)
{
    defaultValue = value;
}

void Slider::setValueFromModel(float value)
{
    setValue(value, juce::dontSendNotification);
    const float x = value * displayScale;
    // Example: value 0.5 with displayScale 100 and format "%.0f%%" shows "50%".
    valueLabel.setText(formatter ? formatter(x) : juce::String::formatted(format, (double)x),
                       juce::dontSendNotification);
}

void Slider::mouseDoubleClick(const juce::MouseEvent&)
{
    // The async notification runs onValueChange later on the message thread, so the setter also
    // receives the default value.
    setValue(defaultValue, juce::sendNotificationAsync);
}

void Slider::resized()
{
    juce::Slider::resized();
    // The label covers a top strip 20 pixels high when horizontal and 30 when vertical, which
    // Style::getSliderLayout keeps clear above the bar of tall sliders.
    valueLabel.setBounds(0, 0, getWidth(), horizontal ? 20 : 30);
}
} // namespace bma::ui

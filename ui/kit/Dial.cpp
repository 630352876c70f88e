/*
 * Implements the value-showing rotary dial and its exponential variant. A binding stores a getter,
 * a text format or function, and an onValueChange that writes the slider's value to the model and
 * redraws the text. setValueFromModel moves the slider without calling the setter. The exponential
 * dial converts between slider positions and model values through a Mapping built from its range,
 * display scale and offset. It stores its default as a position so that a double-click lands
 * there.
 */
#include "ui/kit/Dial.h"

#include "engine/ColourHex.h"
#include "ui/kit/Style.h"

#include <cmath>

namespace bma::ui
{
namespace
{
void setUpValueLabel(juce::Label& label)
{
    label.setJustificationType(juce::Justification::centred);
    // The label covers the whole dial, so it passes clicks through and the slider can still be
    // dragged.
    label.setInterceptsMouseClicks(false, false);
    label.setColour(juce::Label::textColourId, colourFromHex(juce::String(textColourHex)));
    label.setColour(juce::Label::backgroundColourId, juce::Colour());
    // Placeholder until a binding writes the real text.
    label.setText("NULL", juce::dontSendNotification);
}
} // namespace

Dial::Dial(float min, float max, float interval, float scale) : displayScale(scale)
{
    setSliderStyle(juce::Slider::Rotary);
    // No built-in text box: the centred label shows the value instead.
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setRange(min, max, interval);
    setScrollWheelEnabled(false);

    setUpValueLabel(valueLabel);
    addAndMakeVisible(valueLabel);
}

Dial::~Dial() = default;

juce::String Dial::valueText(float x) const
{
    // The comparison is also true for -0.0, so the assignment turns it into +0 and a negative zero
    // prints as "0", not "-0".
    if (showsNegativeZeroAsZero && x == 0.0f)
        x = 0.0f;
    // A text function wins over the printf format when both are set.
    if (formatter)
        return formatter(x);
    return juce::String::formatted(format, (double)x);
}

void Dial::showValueText(float x)
{
    valueLabel.setText(valueText(x), juce::dontSendNotification);
}

void Dial::setDefaultValue(float value)
{
    defaultValue = value;
}

void Dial::bindToParameter(Parameter& parameter, std::function<juce::String(float)> textFunction)
{
    // The lambdas keep a reference to parameter, so it must outlive this binding.
    setValueAndCallbackWithStringFormatter([&parameter](float v) { parameter.setValue(v); },
                                           [&parameter] { return parameter.getValue(); }, std::move(textFunction));
    setDefaultValue(parameter.defaultValue);
    // The watch refreshes the dial when the parameter changes elsewhere; the plain setter/getter
    // bindings get no watch.
    parameterWatch.watch(parameter);
}

void Dial::bindToParameter(Parameter& parameter, juce::String printfFormat)
{
    setValueAndCallback([&parameter](float v) { parameter.setValue(v); }, [&parameter] { return parameter.getValue(); },
                        std::move(printfFormat));
    setDefaultValue(parameter.defaultValue);
    parameterWatch.watch(parameter);
}

void Dial::setValueAndCallback(std::function<void(float)> set, std::function<float()> get, juce::String printfFormat)
{
    getter = std::move(get);
    format = std::move(printfFormat);
    // Clearing the text function lets the printf format take effect, since a set formatter would
    // win.
    formatter = nullptr;

    onValueChange = [this, set = std::move(set)]
    {
        set((float)modelValue());
        // The setter may have moved the dial (a value the model clamped): show where it is now.
        showValueText((float)(displayScale * modelValue()));
    };

    // No notification, so binding shows the model value without writing it back.
    setValue(getter(), juce::dontSendNotification);
    showValueText(getter() * displayScale);
}

void Dial::setValueAndCallbackWithStringFormatter(std::function<void(float)> set, std::function<float()> get,
                                                  std::function<juce::String(float)> textFunction)
{
    getter = std::move(get);
    formatter = std::move(textFunction);

    onValueChange = [this, set = std::move(set)]
    {
        set((float)modelValue());
        // The setter may have moved the dial (a value the model clamped): show where it is now.
        showValueText((float)(displayScale * modelValue()));
    };

    setValue(getter(), juce::dontSendNotification);
    showValueText(getter() * displayScale);
}

double Dial::modelValue() const
{
    // The slider snaps to a float step counted from its minimum, so from a negative minimum the
    // grid point meant as 0 lies a rounding error away from it (-1 + 100 x 0.01f).
    const double value = getValue();
    // The threshold scales with the step: with an interval of 0.01, anything smaller than 1e-5 in
    // size reads as 0.
    return std::abs(value) < getInterval() * 1e-3 ? 0.0 : value;
}

void Dial::setValueFromModel(float value)
{
    setValue(value, juce::dontSendNotification);
    showValueText(value * displayScale);
}

void Dial::mouseDown(const juce::MouseEvent& event)
{
    // Right presses go only to onRightClick and return before the slider sees them.
    if (event.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick(event);
        return;
    }
    juce::Slider::mouseDown(event);
}

void Dial::mouseDoubleClick(const juce::MouseEvent&)
{
    // Async notification: onValueChange, and with it the model write, runs later on the message
    // thread.
    setValue(defaultValue, juce::sendNotificationAsync);
}

void Dial::resized()
{
    juce::Slider::resized();
    valueLabel.setBounds(getLocalBounds());
    // The label is raised without taking focus, keeping it in front of the slider's other
    // children.
    valueLabel.toFront(false);
}

float ExponentialDial::Mapping::valueAt(float position) const
{
    if (!exponential)
        return position / scale;
    // Worked case: display scale 1, minimum 0, offset 0 and maximum 20 give b = -1 and c = 20, so
    // position 0 maps to 21^0 - 1 = 0 and position 20 maps to 21 - 1 = 20.
    return std::pow(c - b, (position / scale) / c) + b;
}

bool ExponentialDial::Mapping::positionOf(float value, float& position) const
{
    if (!exponential)
    {
        position = value * scale;
        return std::isfinite(position);
    }
    // Negated so that a NaN difference is rejected as well as values at or below b, where the
    // logarithm is undefined.
    if (!(value - b > 0.0f))
        return false;
    // Inverse of valueAt: solves (c - b)^(p / s / c) = value - b for p.
    const float p = (std::log(value - b) * c / std::log(c - b)) * scale;
    if (!std::isfinite(p))
        return false;
    position = p;
    return true;
}

ExponentialDial::ExponentialDial(float min, float max, float interval, float scale, float dialOffset)
    : Dial(min, max, interval, scale), offset(dialOffset)
{
    showsNegativeZeroAsZero = false;
}

ExponentialDial::~ExponentialDial() = default;

ExponentialDial::Mapping ExponentialDial::currentMapping() const
{
    Mapping m;
    const float s = displayScale;
    // b and c come from the slider's live range, so the mapping follows any later setRange.
    m.b = (float)(((double)offset + getMinimum()) / (double)s - 1.0);
    m.c = (float)getMaximum() / s;

    const float lnRange = std::log(m.c - m.b);
    // A c - b of 1 makes the logarithm zero, which would divide by zero in positionOf, so such
    // ranges fall back to linear.
    m.exponential = s != 0.0f && std::isfinite(m.b) && std::isfinite(m.c) && m.c != 0.0f && std::isfinite(lnRange) &&
                    lnRange != 0.0f;
    m.scale = (s != 0.0f && std::isfinite(s)) ? s : 1.0f;
    return m;
}

void ExponentialDial::setDefaultValue(float value)
{
    float position = 0.0f;
    // The default is stored as a slider position, because a double-click sets the slider directly;
    // a value with no position leaves the old default.
    if (currentMapping().positionOf(value, position))
        defaultValue = position;
}

void ExponentialDial::bind(std::function<void(float)> set, std::function<float()> get)
{
    getter = std::move(get);
    // The mapping is taken once, from the range at bind time, and every later callback reuses it.
    const Mapping mapping = currentMapping();

    onValueChange = [this, mapping, set = std::move(set)]
    {
        set(mapping.valueAt((float)getValue()));
        // The text is read back from the getter, so it shows what the model kept.
        showValueText(getter() * displayScale);
    };

    setValueFromModel(getter());
}

void ExponentialDial::setValueAndCallback(std::function<void(float)> set, std::function<float()> get,
                                          juce::String printfFormat)
{
    format = std::move(printfFormat);
    formatter = nullptr;
    bind(std::move(set), std::move(get));
}

void ExponentialDial::setValueAndCallbackWithStringFormatter(std::function<void(float)> set, std::function<float()> get,
                                                             std::function<juce::String(float)> textFunction)
{
    formatter = std::move(textFunction);
    bind(std::move(set), std::move(get));
}

void ExponentialDial::setValueFromModel(float value)
{
    float position = 0.0f;
    // An unmappable value leaves the slider where it is but still updates the text.
    if (currentMapping().positionOf(value, position))
        setValue(position, juce::dontSendNotification);
    showValueText(value * displayScale);
}
} // namespace bma::ui

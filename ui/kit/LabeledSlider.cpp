/*
 * Binds a slider and an editable value label to a model value through a setter and a getter. The
 * label shows the model value times displayScale, and a typed number is divided by that scale
 * again before it reaches the slider. A slider move calls the setter and then shows whatever the
 * getter returns, so the label reflects the value the model kept rather than the slider's.
 */
#include "ui/kit/LabeledSlider.h"

#include "engine/ColourHex.h"
#include "ui/kit/Style.h"

#include <cmath>

LabeledSlider::LabeledSlider(float min, float max, float interval, float scale, int nameWidth, int valueTextWidth)
    : slider(min, max, interval, scale, true), labelWidth(nameWidth), valueWidth(valueTextWidth), displayScale(scale)
{
    for (auto* label : {&nameLabel, &valueLabel})
    {
        label->setColour(juce::Label::textColourId, colourFromHex(juce::String(textColourHex)));
        // A default colour is fully transparent, so no background is drawn.
        label->setColour(juce::Label::backgroundColourId, juce::Colour());
    }
    // The name label takes no mouse clicks.
    nameLabel.setInterceptsMouseClicks(false, false);

    // Editing starts only on a double-click, not on a single click.
    valueLabel.setEditable(false, true);
    valueLabel.onEditorShow = [this]
    {
        if (auto* editor = valueLabel.getCurrentTextEditor())
        {
            // Input is limited to 10 characters of digits, point and minus sign.
            editor->setInputRestrictions(10, "0123456789.-");
            editor->selectAll();
        }
    };

    addAndMakeVisible(nameLabel);
    addAndMakeVisible(slider);
    addAndMakeVisible(valueLabel);
    // The slider's own value label is hidden, since this row has its own.
    slider.valueLabel.setVisible(false);
}

LabeledSlider::~LabeledSlider() = default;

juce::String LabeledSlider::textOf(float modelValue) const
{
    // For example, a model value of 0.25 with a display scale of 100 shows as 25.
    const float x = modelValue * displayScale;
    return toText ? toText(x) : juce::String::formatted(format, (double)x);
}

void LabeledSlider::applyTypedValue(float typed)
{
    // With a display scale of 0 every value shows as 0, so a typed number names no value.
    const float value = typed / displayScale;
    if (!std::isfinite(value))
    {
        // This puts the label back to the model value.
        refreshFromModel();
        return;
    }
    // The value is sent synchronously, so onValueChange runs the setter and rewrites the label at
    // once; a typed 50 with a scale of 100 sets 0.5.
    slider.setValue(value, juce::sendNotificationSync);
}

void LabeledSlider::setValueAndCallback(std::function<void(float)> set, std::function<float()> get,
                                        const juce::String& name, const juce::String& printfFormat)
{
    nameLabel.setText(name, juce::dontSendNotification);
    format = printfFormat;
    // This clears any text function left by an earlier binding, so the printf format is used.
    toText = nullptr;
    getter = std::move(get);

    slider.onValueChange = [this, set = std::move(set)]
    {
        set((float)slider.getValue());
        valueLabel.setText(textOf(getter()), juce::dontSendNotification);
    };
    valueLabel.onTextChange = [this] { applyTypedValue(valueLabel.getText().getFloatValue()); };

    // The value is set without notification, so binding never calls the setter.
    slider.setValue(getter(), juce::dontSendNotification);
    valueLabel.setText(textOf(getter()), juce::dontSendNotification);
}

void LabeledSlider::setValueAndCallbackWithStringFormatter(std::function<void(float)> set, std::function<float()> get,
                                                           const juce::String& name,
                                                           std::function<juce::String(float)> textFunction,
                                                           std::function<float(const juce::String&)> parse)
{
    nameLabel.setText(name, juce::dontSendNotification);
    toText = std::move(textFunction);
    getter = std::move(get);
    fromText = parse ? std::move(parse) : [](const juce::String& text) { return text.getFloatValue(); };

    slider.onValueChange = [this, set = std::move(set)]
    {
        set((float)slider.getValue());
        valueLabel.setText(textOf(getter()), juce::dontSendNotification);
    };
    valueLabel.onTextChange = [this] { applyTypedValue(fromText(valueLabel.getText())); };

    slider.setValue(getter(), juce::dontSendNotification);
    valueLabel.setText(textOf(getter()), juce::dontSendNotification);
}

void LabeledSlider::setValueAndCallbackWithDefault(std::function<void(float)> set, std::function<float()> get,
                                                   const juce::String& name,
                                                   std::function<juce::String(float)> textFunction,
                                                   std::function<float(const juce::String&)> parse)
{
    setValueAndCallbackWithStringFormatter(std::move(set), std::move(get), name, std::move(textFunction),
                                           std::move(parse));
    slider.setDefaultValue(getter());
}

void LabeledSlider::refreshFromModel()
{
    if (!getter)
        return;
    slider.setValue(getter(), juce::dontSendNotification);
    valueLabel.setText(textOf(getter()), juce::dontSendNotification);
}

void LabeledSlider::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int lw = juce::jmin(labelWidth, w);
    // The name width comes first and the value label gets what is left; at 300 px with widths 100
    // and 60 the slider spans 100 to 240, while at 120 px the value label gets 20 px and the
    // slider none.
    const int vw = juce::jmin(valueWidth, w - lw);
    nameLabel.setBounds(0, 0, lw, h);
    slider.setBounds(lw, 0, w - lw - vw, h);
    valueLabel.setBounds(w - vw, 0, vw, h);
}

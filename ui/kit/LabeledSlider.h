#pragma once

#include "ui/kit/FittedLabel.h"
#include "ui/kit/Slider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One row: a name label, a horizontal slider and a value label in which the user can type a
// value (double-click to edit).
class LabeledSlider : public juce::Component
{
  public:
    LabeledSlider(float min, float max, float interval, float displayScale, int labelWidth, int valueWidth);
    ~LabeledSlider() override;

    void setValueAndCallback(std::function<void(float)> set, std::function<float()> get, const juce::String& name,
                             const juce::String& format);
    // An empty fromText reads the typed text's leading number.
    void setValueAndCallbackWithStringFormatter(std::function<void(float)> set, std::function<float()> get,
                                                const juce::String& name, std::function<juce::String(float)> toText,
                                                std::function<float(const juce::String&)> fromText);
    // As above; a double-click then returns to the model value at the time of binding.
    void setValueAndCallbackWithDefault(std::function<void(float)> set, std::function<float()> get,
                                        const juce::String& name, std::function<juce::String(float)> toText,
                                        std::function<float(const juce::String&)> fromText);
    // Shows the model value again, without calling the setter.
    void refreshFromModel();

    void resized() override;

    bma::ui::Slider slider;
    FittedLabel nameLabel;
    FittedLabel valueLabel;

  private:
    juce::String textOf(float modelValue) const;
    // Sets the slider from a typed number (model value times the display scale).
    void applyTypedValue(float typed);

    int labelWidth;
    int valueWidth;
    float displayScale;
    juce::String format;
    std::function<juce::String(float)> toText;
    std::function<float()> getter;
    std::function<float(const juce::String&)> fromText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LabeledSlider)
};

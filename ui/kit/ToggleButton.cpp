/*
 * Binds a toggle button to a Parameter: a click writes 1 or 0, and setup shows the parameter's
 * current state without sending a notification.
 */
#include "ui/kit/ToggleButton.h"

namespace bma::ui
{
ToggleButton::ToggleButton(juce::String buttonText) : juce::ToggleButton(std::move(buttonText)) {}

ToggleButton::~ToggleButton() = default;

void ToggleButton::setup(Parameter& parameter)
{
    setClickingTogglesState(true);
    // Captures the parameter by reference, so the parameter must outlive the button.
    onClick = [this, &parameter] { parameter.setValue(getToggleState() ? 1.0f : 0.0f); };
    setToggleState(parameter.getValue() != 0.0f, juce::dontSendNotification);
    parameterWatch.watch(parameter);
}
} // namespace bma::ui

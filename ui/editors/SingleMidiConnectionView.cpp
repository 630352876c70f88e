/*
 * Shows one MIDI route of a module as a ScaleRow. The route is found by its index in the module's
 * midiConnections. The constructor reads a copy of the route for its labels and splits its single
 * scale into sign, multiplier and percentage. applyToConnection multiplies them back together and
 * stores a modified copy at the same index.
 */
#include "ui/editors/SingleMidiConnectionView.h"

#include "engine/SynthComponent.h"
#include "ui/editors/MidiSourceNames.h"

namespace
{
// The right label gets weight 3, the value shows its sign, and delete never fills.
constexpr ScaleRow::Look midiRowLook{3, true, false};

juce::Colour moduleColour(const std::shared_ptr<SynthComponent>& module)
{
    return module != nullptr ? module->colour : juce::Colours::white;
}
} // namespace

SingleMidiConnectionView::SingleMidiConnectionView(int index, std::shared_ptr<SynthComponent> m)
    : ScaleRow(moduleColour(m), midiRowLook), routeIndex(index), module(std::move(m))
{
    const bool valid =
        module != nullptr && routeIndex >= 0 && static_cast<size_t>(routeIndex) < module->midiConnections.size();
    // With no module or a stale index, the row keeps its defaults and shows "1.00".
    if (!valid)
    {
        updateValueLabel();
        return;
    }

    const auto route = module->midiConnections[static_cast<size_t>(routeIndex)];
    const juce::String source(midiSourceName(route.source));
    sourceLabel.setText(source, juce::dontSendNotification);
    sourceLabel.setTooltip(source);

    // A destination outside the module's inputs is labelled "Invalid input".
    const bool namesInput = route.destination >= 0 && static_cast<size_t>(route.destination) < module->inputs.size();
    const juce::String input =
        namesInput ? juce::String(module->inputs[static_cast<size_t>(route.destination)]->shortName) : "Invalid input";
    inputLabel.setText(input, juce::dontSendNotification);
    inputLabel.setTooltip(input);
    inputLabel.setJustificationType(juce::Justification::centredLeft);

    // For example, a route scale of -2.5 becomes inverted, 3x and 83.33 percent.
    const auto split = splitScale(route.scale);
    inverted = split.inverted;
    multiplier = split.multiplier;
    percent = split.percent;
    showScale();
}

SingleMidiConnectionView::~SingleMidiConnectionView() = default;

void SingleMidiConnectionView::applyToConnection()
{
    // Re-checked on every write, because the route list may have shrunk since the row was built.
    if (module == nullptr || routeIndex < 0 || static_cast<size_t>(routeIndex) >= module->midiConnections.size())
        return;
    auto route = module->midiConnections[static_cast<size_t>(routeIndex)];
    // Undoes splitScale. For example, 83.33 percent, inverted, at 3x stores about -2.5.
    route.scale = static_cast<float>(percent / 100.0 * (inverted ? -1.0 : 1.0) * multiplier);
    module->midiConnections.set(static_cast<size_t>(routeIndex), route);
}

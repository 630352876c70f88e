/*
 * Shows one audio Connection as a ScaleRow, coloured and labelled after the connection's other
 * end. The connection keeps its gain as two numbers: sliderScale, the signed percentage divided by
 * 100, and boxScale, the multiplier. updateFromConnection reads both into the row, and
 * applyToConnection writes both back through setScales. A scale listener, removed in the
 * destructor, calls updateFromConnection on the message thread after every change.
 */
#include "ui/editors/SingleConnectionView.h"

#include "engine/SynthComponent.h"

#include <cmath>

namespace
{
// The right label gets weight 4, the value is shown unsigned, and delete fills while pressed.
constexpr ScaleRow::Look audioRowLook{4, false, true};

// The destination's colour for outgoing rows (white for the main output), the source's for
// incoming ones.
juce::Colour rowColour(const Connection* c, bool outgoing)
{
    if (c == nullptr)
        return juce::Colours::white;
    // An outgoing row uses the destination input's owner. A missing owner means the main output,
    // shown in white.
    const SynthComponent* other = outgoing ? (c->destination != nullptr ? c->destination->owner : nullptr) : c->source;
    return other != nullptr ? other->colour : juce::Colours::white;
}
} // namespace

SingleConnectionView::SingleConnectionView(Connection* c, bool out)
    : ScaleRow(rowColour(c, out), audioRowLook), connection(c), outgoing(out)
{
    if (connection != nullptr)
    {
        const Input* input = connection->destination;
        if (outgoing)
        {
            leftLabel.setText(">", juce::dontSendNotification);
            const bool owned = input != nullptr && input->owner != nullptr;
            rightLabel.setText(owned ? juce::String(input->owner->getDisplayName(true) + " (" + input->shortName + ")")
                                     : juce::String("Main Out"),
                               juce::dontSendNotification);
        }
        else
        {
            if (connection->source != nullptr)
                leftLabel.setText(juce::String(connection->source->getDisplayName(true)), juce::dontSendNotification);
            if (input != nullptr)
                rightLabel.setText(juce::String(input->shortName), juce::dontSendNotification);
        }

        // Scales may change on another thread (a patch being applied); the row then re-reads
        // them on the message thread, unless it is gone by then.
        listenerId = connection->addScaleListener(
            [row = juce::Component::SafePointer<SingleConnectionView>(this)](float)
            {
                if (juce::MessageManager::existsAndIsCurrentThread())
                {
                    if (row != nullptr)
                        row->updateFromConnection();
                    return;
                }
                juce::MessageManager::callAsync(
                    [row]
                    {
                        if (row != nullptr)
                            row->updateFromConnection();
                    });
            });
    }

    // With a null connection, updateFromConnection returns at once, and the row keeps 1x and 100
    // percent.
    multiplier = 1;
    updateFromConnection();
}

SingleConnectionView::~SingleConnectionView()
{
    // A listenerId of 0 means no listener was registered.
    if (connection != nullptr && listenerId != 0)
        connection->removeScaleListener(listenerId);
}

void SingleConnectionView::updateFromConnection()
{
    if (connection == nullptr)
        return;
    inverted = connection->sliderScale < 0.0f;

    const float box = connection->boxScale;
    // NaN becomes 1, and other values are rounded and clamped to at least 1. For example, 2.6
    // gives 3. A multiplier missing from multiplierValues, such as 13, shows as 1x in the box but
    // still counts as 13 in the value text.
    multiplier = std::isnan(box) ? 1 : static_cast<int>(juce::jlimit(1.0f, 1.0e6f, std::round(box)));

    const float magnitude = std::abs(connection->sliderScale) * 100.0f;
    // For example, a sliderScale of -0.75 gives `inverted` true and 75 percent.
    percent = std::isnan(magnitude) ? 0.0f : juce::jlimit(0.0f, 300.0f, magnitude);
    showScale();
}

void SingleConnectionView::applyToConnection()
{
    if (connection == nullptr)
        return;
    // For example, 75 percent, inverted, at 3x writes a slider scale of -0.75 and a box scale of
    // 3.
    const double slider = percent / 100.0 * (inverted ? -1.0 : 1.0);
    connection->setScales(static_cast<float>(slider), static_cast<float>(multiplier));
}

/*
 * Shows a panel module's first eight outgoing connections as coloured chips, and a right-click on
 * a chip removes its connection. refresh copies each connection's pointer, destination colour and
 * two-line label into its chip and empties the rest. expand and collapse switch the strip between
 * 5 and 35 pixels and set each chip's expanded flag, which decides whether labels are painted. A
 * removal goes through removeConnectionFromPatch and then runs onConnectionsChanged.
 */
#include "ui/editors/ConnectionsStrip.h"

#include "engine/SynthComponent.h"
#include "ui/editor/MainLayout.h"
#include "ui/editors/ConnectionRemoval.h"
#include "ui/kit/UiFonts.h"
#include "ui/panels/Control.h"

#include <algorithm>

ConnectionsStripItem::ConnectionsStripItem(bool labels) : alwaysShowLabels(labels) {}

bool ConnectionsStripItem::clear()
{
    // An already empty chip returns false, so refresh repaints only chips whose content changes.
    if (!hasConnection && text.empty() && connection == nullptr)
        return false;
    colour = juce::Colours::black;
    text.clear();
    connection = nullptr;
    hasConnection = false;
    expanded = false;
    return true;
}

void ConnectionsStripItem::paint(juce::Graphics& g)
{
    if (!hasConnection)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const juce::Rectangle<float> chip(1.0f, 1.0f, juce::jmax(0.0f, w - 2.0f), juce::jmax(0.0f, h - 2.0f));
    // The fill is the colour at alpha 204 of 255, with a solid outline in the same colour drawn on
    // top.
    g.setColour(colour.withAlpha(static_cast<juce::uint8>(204)));
    g.fillRoundedRectangle(chip, 3.0f);
    g.setColour(colour);
    g.drawRoundedRectangle(chip, 3.0f, 1.5f);

    if ((expanded || alwaysShowLabels) && !text.empty())
    {
        // The weighted luminance picks the text colour: pure red gives 0.299, below 0.5, so its
        // text is white, while white chips get black text.
        const float luminance =
            0.299f * colour.getFloatRed() + 0.587f * colour.getFloatGreen() + 0.114f * colour.getFloatBlue();
        g.setColour(luminance < 0.5f ? juce::Colours::white : juce::Colours::black);
        g.setFont(defaultUiFont.withHeight(0.35f * h));
        // One line each for the module and the input, so neither pushes the other out.
        const juce::Rectangle<int> area(2, 2, juce::jmax(0, getWidth() - 4), juce::jmax(0, getHeight() - 4));
        const auto lines = juce::StringArray::fromLines(juce::String(text));
        // Labels from refresh have two lines, module then input, or "Main" then "Out". Any other
        // text is fitted into at most two lines over the whole area.
        if (lines.size() == 2)
        {
            const auto lineHeight = juce::roundToInt(0.35f * h);
            // The text block is two line heights tall, centred, and never taller than the chip's
            // inner area.
            auto block = area.withSizeKeepingCentre(area.getWidth(), juce::jmin(area.getHeight(), 2 * lineHeight));
            g.drawFittedText(lines[0], block.removeFromTop(block.getHeight() / 2), juce::Justification::centred, 1);
            g.drawFittedText(lines[1], block, juce::Justification::centred, 1);
        }
        else
        {
            g.drawFittedText(juce::String(text), area, juce::Justification::centred, 2);
        }
    }
}

ConnectionsStrip::ConnectionsStrip(Control* c, bool labels) : control(c), alwaysShowLabels(labels)
{
    for (int i = 0; i < numItems; ++i)
    {
        auto& item = items[static_cast<size_t>(i)];
        item = std::make_unique<ConnectionsStripItem>(alwaysShowLabels);
        item->setSize(100, collapsedHeight);
        // The index is captured, not a connection, so a right-click removes whatever connection
        // the chip shows at the moment of the click.
        item->onRightClick = [this, i] { removeConnectionOfItem(i); };
        addAndMakeVisible(*item);
    }
    setSize(400, collapsedHeight);
}

ConnectionsStrip::~ConnectionsStrip() = default;

void ConnectionsStrip::refresh()
{
    static const std::vector<std::shared_ptr<Connection>> none;
    // A panel without a module reads an empty list, so every chip is cleared.
    const auto& connections = control->module != nullptr ? control->module->connections.items() : none;
    for (size_t i = 0; i < items.size(); ++i)
    {
        auto& item = *items[i];
        if (i < connections.size())
        {
            Connection* connection = connections[i].get();
            const Input* input = connection->destination;
            // A connection whose destination or destination owner is null is shown in white as
            // "Main" over "Out".
            const SynthComponent* owner = input != nullptr ? input->owner : nullptr;
            item.connection = connection;
            item.colour = owner != nullptr ? owner->colour : juce::Colours::white;
            item.text = owner != nullptr ? owner->getDisplayName(true) + "\n(" + input->shortName + ")" : "Main\nOut";
            item.hasConnection = true;
            // A chip filled while the strip is at expandedHeight starts expanded, so its label
            // shows at once.
            item.expanded = getHeight() == expandedHeight;
            item.repaint();
        }
        else if (item.clear())
        {
            item.repaint();
        }
    }
}

void ConnectionsStrip::expand()
{
    // The strip keeps its position and width and grows downward; resized then stretches every chip
    // to the new height.
    setBounds(getX(), getY(), getWidth(), expandedHeight);
    for (auto& item : items)
        if (item->hasConnection && !item->expanded)
        {
            item->expanded = true;
            item->repaint();
        }
    resized();
}

void ConnectionsStrip::collapse()
{
    setBounds(getX(), getY(), getWidth(), collapsedHeight);
    for (auto& item : items)
        if (item->expanded)
        {
            item->expanded = false;
            item->repaint();
        }
    resized();
}

void ConnectionsStrip::resized()
{
    // Chips share the width minus 2 pixels on each side. A 400-pixel strip gives 49-pixel chips at
    // x 2, 51, 100 and onward.
    const int chipWidth = (getWidth() - 4) / numItems;
    for (int i = 0; i < numItems; ++i)
        items[static_cast<size_t>(i)]->setBounds(2 + i * chipWidth, 0, juce::jmax(0, chipWidth),
                                                 juce::jmax(0, getHeight()));
}

void ConnectionsStrip::removeConnectionOfItem(int index)
{
    const auto& item = *items[static_cast<size_t>(index)];
    if (!item.hasConnection || control->module == nullptr)
        return;

    // A chip only points to its connection: find it in the module's list, by address, before
    // anything could release it. A chip left over from an older refresh just refreshes.
    const auto& outgoing = control->module->connections.items();
    const auto found =
        std::find_if(outgoing.begin(), outgoing.end(), [&](const auto& c) { return c.get() == item.connection; });
    if (found == outgoing.end() || control->mainLayout == nullptr)
    {
        refresh();
        return;
    }

    // A shared copy keeps the connection alive through the removal, which may drop the module's
    // own reference to it.
    const std::shared_ptr<Connection> connection = *found;
    removeConnectionFromPatch(*control->mainLayout, connection, control);
    if (onConnectionsChanged)
        onConnectionsChanged();
}

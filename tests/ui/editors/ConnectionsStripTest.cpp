/*
 * Tests the strip of chips that shows a module's first connections. Each chip takes its
 * connection's destination colour and a short name; empty chips hold nothing. The strip can expand
 * to show texts and collapse again. A strip is built over a rig panel and needs refresh() to pick
 * up changed connections. Further tests check how chips paint, and that a right click removes a
 * chip's connection, calls onConnectionsChanged and updates the registry's graph edges.
 */
#include "ui/editors/ConnectionsStrip.h"
#include "support/UiTestSupport.h"
#include "ui/editors/ConnectionEditorRig.h"

#include <gtest/gtest.h>

namespace
{
// Counts the chip's pixels close to a colour, inside the chip's fill.
int pixelsLike(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Each pixel is compared with a tolerance of 30. An empty area counts 0.
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += uitest::sameColour(image.getPixelAt(x, y), colour, 30) ? 1 : 0;
    return n;
}
} // namespace

TEST(ConnectionsStrip, ShowsTheFirstEightConnectionsInTheirDestinationsColours)
{
    ConnectionEditorRig rig;
    auto source = rig.add(1);
    auto dark = rig.add(2, "#119700");
    dark->abbreviatedName = "Osc";
    rig.connect(*source, *dark);
    rig.connectToMainOut(*source);
    // One connection to the module, one to the main output and seven more make nine. The chips
    // must follow that order.
    for (int i = 0; i < 7; ++i)
        rig.connect(*source, *dark);
    auto panel = rig.panelFor(source);

    ConnectionsStrip strip(panel.get(), false);
    strip.setSize(246, 5);
    strip.refresh();
    EXPECT_EQ(strip.getItem(0).colour, dark->colour);
    EXPECT_EQ(strip.getItem(0).text, "Osc 2\n(Lvl)");
    EXPECT_EQ(strip.getItem(1).colour, juce::Colours::white);
    EXPECT_EQ(strip.getItem(1).text, "Main\nOut");
    for (int i = 0; i < ConnectionsStrip::numItems; ++i)
    {
        EXPECT_TRUE(strip.getItem(i).hasConnection);
        EXPECT_EQ(strip.getItem(i).connection, source->connections[static_cast<size_t>(i)].get());
        EXPECT_FALSE(strip.getItem(i).expanded);
        // Chips are 30 px wide from x 2, so chip i starts at 2 + 30 × i and takes the strip's full
        // height.
        EXPECT_EQ(strip.getItem(i).getBounds(), juce::Rectangle<int>(2 + 30 * i, 0, 30, 5));
    }

    // Fewer connections empty the chips behind them.
    while (source->connections.size() > 3)
        source->removeConnection(source->connections.items().back().get());
    strip.refresh();
    EXPECT_TRUE(strip.getItem(2).hasConnection);
    for (int i = 3; i < ConnectionsStrip::numItems; ++i)
    {
        EXPECT_FALSE(strip.getItem(i).hasConnection);
        EXPECT_EQ(strip.getItem(i).connection, nullptr);
        EXPECT_TRUE(strip.getItem(i).text.empty());
    }

    // expand() makes the strip 35 px tall and marks only chips holding a connection as expanded. A
    // refresh afterwards keeps that state.
    strip.expand();
    EXPECT_EQ(strip.getHeight(), 35);
    EXPECT_TRUE(strip.getItem(0).expanded);
    EXPECT_FALSE(strip.getItem(5).expanded);
    EXPECT_EQ(strip.getItem(0).getHeight(), 35);
    strip.refresh();
    EXPECT_TRUE(strip.getItem(2).expanded);
    strip.collapse();
    EXPECT_EQ(strip.getHeight(), 5);
    EXPECT_FALSE(strip.getItem(0).expanded);

    // At 11 px the later chips get zero width rather than a negative one.
    strip.setSize(11, 5);
    EXPECT_EQ(strip.getItem(7).getWidth(), 0);
}

TEST(ConnectionsStrip, PaintsChipsTranslucentWithReadableTexts)
{
    ConnectionEditorRig rig;
    auto source = rig.add(1);
    auto dark = rig.add(2, "#119700");
    rig.connect(*source, *dark);
    rig.connectToMainOut(*source);
    auto panel = rig.panelFor(source);

    ConnectionsStrip collapsed(panel.get(), false);
    collapsed.setSize(246, 5);
    collapsed.refresh();
    auto image = uitest::snapshot(collapsed);
    // Chip 0 spans x 2 to 31, so x 17 is its middle. Filled chips paint at alpha 204 of 255, and
    // chip 2, from x 62, stays fully transparent.
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(17, 2), dark->colour.withAlpha(static_cast<juce::uint8>(204)), 3));
    EXPECT_TRUE(
        uitest::sameColour(image.getPixelAt(47, 2), juce::Colours::white.withAlpha(static_cast<juce::uint8>(204)), 3));
    EXPECT_EQ(image.getPixelAt(77, 2).getAlpha(), 0); // an empty chip paints nothing

    // Dark chips get white text, light chips black text; collapsed chips have none.
    const juce::Rectangle<int> darkInside(6, 6, 20, 23), whiteInside(36, 6, 20, 23);
    collapsed.setSize(246, 35); // taller, but not expanded: still no text
    image = uitest::snapshot(collapsed);
    EXPECT_EQ(pixelsLike(image, darkInside, juce::Colours::white), 0);

    ConnectionsStrip labelled(panel.get(), true); // a full editor's strip always shows texts
    labelled.setSize(246, 35);
    labelled.refresh();
    image = uitest::snapshot(labelled);
    EXPECT_GT(pixelsLike(image, darkInside, juce::Colours::white), 3);
    EXPECT_GT(pixelsLike(image, whiteInside, juce::Colours::black), 3);
    uitest::saveArtefact(image, "connections-strip-labelled.png");
}

TEST(ConnectionsStrip, RightClickOnAChipRemovesItsConnection)
{
    ConnectionEditorRig rig;
    auto source = rig.add(1);
    // The source connects to b, c and b again, so chip 1 holds the connection to c.
    auto b = rig.add(2);
    auto c = rig.add(3);
    auto first = rig.connect(*source, *b);
    auto second = rig.connect(*source, *c);
    auto third = rig.connect(*source, *b);
    auto panel = rig.panelFor(source);
    ConnectionsStrip strip(panel.get(), false);
    strip.setSize(246, 5);
    strip.refresh();
    int changes = 0;
    strip.onConnectionsChanged = [&] { ++changes; };

    auto& chip = strip.getItem(1);
    chip.mouseDown(uitest::mouseEvent(chip, {3.0f, 2.0f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(source->connections.size(), 3u); // a left click does nothing

    chip.mouseDown(uitest::mouseEvent(chip, {3.0f, 2.0f}, juce::ModifierKeys::rightButtonModifier));
    // Only the second connection goes, the rest keep their order, and c no longer lists it as
    // incoming.
    EXPECT_EQ(source->connections.items(), (std::vector<std::shared_ptr<Connection>>{first, third}));
    EXPECT_TRUE(c->incomingConnections.empty());
    EXPECT_EQ(changes, 1);
    // The two graph edges left both run to module 2.
    ASSERT_EQ(rig.registry.graphEdges.size(), 2u);
    for (const auto& edge : rig.registry.graphEdges)
        EXPECT_EQ(edge.destinationId, "2");
    strip.refresh();
    // After a refresh the chips close up, so chip 1 now holds the third connection.
    EXPECT_EQ(strip.getItem(1).connection, third.get());

    // An empty chip does nothing; a chip left from before a removal elsewhere only refreshes.
    auto& empty = strip.getItem(5);
    empty.mouseDown(uitest::mouseEvent(empty, {3.0f, 2.0f}, juce::ModifierKeys::rightButtonModifier));
    source->removeConnection(third.get());
    third.reset();
    // Chip 1 still holds the connection removed above. The right click finds it gone from the
    // source, so it only refreshes the strip and does not call onConnectionsChanged.
    strip.getItem(1).mouseDown(
        uitest::mouseEvent(strip.getItem(1), {3.0f, 2.0f}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(source->connections.size(), 1u);
    EXPECT_FALSE(strip.getItem(1).hasConnection);
    EXPECT_EQ(changes, 1);
}

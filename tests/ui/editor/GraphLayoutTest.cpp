#include "engine/ColourHex.h"
#include "engine/ModuleFactory.h"
#include "support/UiTestSupport.h"
#include "ui/editor/GraphWindow.h"

#include <gtest/gtest.h>

namespace
{
GraphNode node(const juce::String& id, int depth, int inputs = 1, const char* colour = "#00d979")
{
    GraphNode n;
    n.id = id;
    n.name = "Module " + id;
    n.colour = colourFromHex(colour);
    n.depth = depth;
    for (int i = 0; i < inputs; ++i)
        n.inputs.push_back({i, "In " + juce::String(i)});
    return n;
}

GraphNode output(int depth)
{
    auto n = node("__main_out__", depth, 1, "#ffffff");
    n.name = "Main Out";
    n.inputs[0].name = "";
    return n;
}

juce::StringArray ids(const std::vector<GraphNode>& layer)
{
    juce::StringArray result;
    for (const auto& n : layer)
        result.add(n.id);
    return result;
}

// A registry holding only a graph model, for the view.
struct Model
{
    Synth synth;
    ComponentRegistry registry{&synth};
};

TEST(GraphLayout, PlacesTheWorkedExample)
{
    const std::vector<std::vector<GraphNode>> layers{{node("A", 0), node("B", 0)}, {output(1)}};
    const auto placement = graphLayout::placeNodes(layers);
    EXPECT_EQ(placement.width, 520);
    EXPECT_EQ(placement.height, 340);
    ASSERT_EQ(placement.nodes.size(), 3u);
    EXPECT_EQ(placement.nodes[0].bounds, juce::Rectangle<int>(70, 55, 160, 100));
    EXPECT_EQ(placement.nodes[1].bounds, juce::Rectangle<int>(70, 185, 160, 100));
    EXPECT_EQ(placement.nodes[2].bounds, juce::Rectangle<int>(290, 120, 160, 100));
    EXPECT_EQ(placement.nodes[0].outputPort, juce::Point<int>(230, 105));
    EXPECT_EQ(placement.nodes[2].inputPorts, (std::vector<juce::Point<int>>{{290, 170}}));

    // Several inputs run from the box's top to its bottom edge; none give no port.
    const auto spread = graphLayout::placeNodes({{node("C", 0, 3), node("D", 0, 0)}});
    EXPECT_EQ(spread.nodes[0].inputPorts, (std::vector<juce::Point<int>>{{70, 55}, {70, 105}, {70, 155}}));
    EXPECT_TRUE(spread.nodes[1].inputPorts.empty());
}

// A known patch through the engine's own graph model: an oscillator and an envelope into an
// amplifier, which feeds the output; a DC generator without connections.
TEST(GraphLayout, ShowsAPatchByDepthWithItsEdges)
{
    Model model;
    auto add = [&model](const char* type, int id)
    {
        auto m = createSynthComponent(&model.synth, type);
        m->id = id;
        model.registry.addComponent(m);
        return m;
    };
    auto osc = add("Oscillator", 1);
    auto env = add("Envelope", 2);
    auto amp = add("Amplifier", 3);
    add("DCGenerator", 4);
    model.registry.connect(*osc, amp->inputs.at(0));
    model.registry.connect(*env, amp->inputs.at(1));
    model.registry.connect(*amp, model.synth.mainOut);

    GraphView view(model.registry);
    ASSERT_EQ(view.nodes.size(), 5u);
    // Depth 0 in column 0 (x 70), depth 1 in column 1, the output last.
    std::map<juce::String, PlacedNode> byId;
    for (const auto& n : view.nodes)
        byId[n.id] = n;
    for (const char* id : {"1", "2", "4"})
        EXPECT_EQ(byId[id].bounds.getX(), 70) << id;
    EXPECT_EQ(byId["3"].bounds.getX(), 290);
    EXPECT_EQ(byId["__main_out__"].bounds.getX(), 510);
    EXPECT_EQ(view.getWidth(), 3 * 220 + 80);
    EXPECT_EQ(view.getHeight(), 3 * 130 + 80);

    EXPECT_TRUE(byId["3"].inputConnected.at(0));
    EXPECT_TRUE(byId["3"].inputConnected.at(1));
    EXPECT_FALSE(
        std::any_of(byId["3"].inputConnected.begin() + 2, byId["3"].inputConnected.end(), [](bool b) { return b; }));
    EXPECT_TRUE(byId["__main_out__"].inputConnected.at(0));

    // Edges into the output are red, the others white: sample the middle of each curve.
    view.setHoveredIndex(-1);
    const auto image = uitest::snapshot(view);
    auto midpoint = [](juce::Point<int> a, juce::Point<int> b)
    { return juce::Point<int>((a.x + b.x) / 2, (a.y + b.y) / 2); };
    const auto intoOutput = midpoint(byId["3"].outputPort, byId["__main_out__"].inputPorts[0]);
    const auto intoAmp = midpoint(byId["1"].outputPort, byId["3"].inputPorts[0]);
    auto near = [&image](juce::Point<int> p, juce::Colour c)
    {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (uitest::sameColour(image.getPixelAt(p.x + dx, p.y + dy), c, 90))
                    return true;
        return false;
    };
    EXPECT_TRUE(near(intoOutput, juce::Colour(255, 0, 0)));
    EXPECT_TRUE(near(intoAmp, juce::Colours::white));
}

TEST(GraphLayout, WithoutConnectionsEveryModuleStandsInTheFirstColumn)
{
    auto layers = graphLayout::layersByDepth({node("1", 0), node("2", 0), node("3", 0), output(1)});
    graphLayout::reduceCrossings(layers, {});
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(ids(layers[0]), juce::StringArray({"1", "2", "3"}));
    EXPECT_EQ(ids(layers[1]), juce::StringArray({"__main_out__"}));
}

TEST(GraphLayout, CrossingReductionOrdersLayersByMedianNeighbour)
{
    // A and B feed Y and X crosswise: the second layer turns round so the edges do not cross.
    auto layers = graphLayout::layersByDepth({node("A", 0), node("B", 0), node("X", 1), node("Y", 1)});
    const std::vector<GraphEdge> crossing{{"A", "Y", 0}, {"B", "X", 0}};
    graphLayout::reduceCrossings(layers, crossing);
    EXPECT_EQ(ids(layers[0]), juce::StringArray({"A", "B"}));
    EXPECT_EQ(ids(layers[1]), juce::StringArray({"Y", "X"}));

    // An even number of neighbours takes the mean of the middle two; a node without neighbours
    // keeps its index as key, and equal keys keep their order.
    layers = graphLayout::layersByDepth(
        {node("P", 0), node("Q", 0), node("R", 0), node("S", 0), node("K", 1), node("L", 1), node("M", 1)});
    const std::vector<GraphEdge> edges{{"Q", "K", 0}, {"S", "K", 0}, {"P", "L", 0}, {"Q", "L", 0}};
    graphLayout::reduceCrossings(layers, edges);
    // Keys: K (1 + 3) / 2 = 2, L (0 + 1) / 2 = 0.5, M its index 2: L, K, M.
    EXPECT_EQ(ids(layers[1]), juce::StringArray({"L", "K", "M"}));

    // A single layer is left alone.
    std::vector<std::vector<GraphNode>> single{{node("B", 0), node("A", 0)}};
    graphLayout::reduceCrossings(single, {{"A", "B", 0}});
    EXPECT_EQ(ids(single[0]), juce::StringArray({"B", "A"}));
}

TEST(GraphLayout, HoverPanelGrowsWithInputs)
{
    struct Case
    {
        int inputs;
        int height;
    };
    for (const auto& c : {Case{0, 100}, Case{1, 100}, Case{3, 100}, Case{4, 114}, Case{10, 246}})
    {
        const auto placed = graphLayout::placeNodes({{node("N", 0, c.inputs)}});
        const auto panel = graphLayout::makeHoverPanel(placed.nodes[0]);
        EXPECT_EQ(panel.bounds.getHeight(), c.height) << c.inputs;
        EXPECT_EQ(panel.inputAnchors.size(), (size_t)c.inputs);
        EXPECT_EQ(panel.outputAnchor, juce::Point<int>(panel.bounds.getRight(), panel.bounds.getY() + c.height / 2));
    }

    const auto one = graphLayout::placeNodes({{node("N", 0, 1)}}).nodes[0];
    const auto panel = graphLayout::makeHoverPanel(one);
    EXPECT_EQ(panel.inputAnchors[0].y, panel.bounds.getCentreY() + 10);

    const auto four = graphLayout::makeHoverPanel(graphLayout::placeNodes({{node("N", 0, 4)}}).nodes[0]);
    EXPECT_EQ(four.inputAnchors.front().y, four.bounds.getY() + 34);
    EXPECT_EQ(four.inputAnchors.back().y, four.bounds.getBottom() - 14);
}

TEST(GraphLayout, PointingOpensThePanelAndTheOutputNeverDoes)
{
    Model model;
    // A node at y 55 with 10 inputs beside one more node: its panel's top would be -18.
    model.registry.graphNodes = {node("1", 0, 10), node("2", 0), node("W", 0, 2, "#ffffff"), output(1)};
    model.registry.graphEdges = {{"2", "1", 3}, {"1", "__main_out__", 0}};
    GraphView view(model.registry);
    ASSERT_EQ(view.nodes[0].bounds.getY(), 55);
    const int layoutHeight = view.getHeight();

    view.setHoveredIndex(graphLayout::nodeAt(view.nodes, view.nodes[0].bounds.getCentre()));
    ASSERT_EQ(view.hoveredIndex, 0);
    EXPECT_TRUE(view.hover.visible);
    EXPECT_EQ(view.hover.nodeId, "1");
    EXPECT_EQ(view.hover.bounds.getY(), 0);
    EXPECT_EQ(view.hover.inputAnchors.front().y, 34);
    EXPECT_EQ(view.getHeight(), juce::jmax(layoutHeight, 246 + 80));

    // The white module and the output are never pointed; the pointer leaving closes the panel.
    EXPECT_EQ(graphLayout::nodeAt(view.nodes, view.nodes[2].bounds.getCentre()), -1);
    EXPECT_EQ(graphLayout::nodeAt(view.nodes, view.nodes[3].bounds.getCentre()), -1);
    EXPECT_EQ(graphLayout::nodeAt(view.nodes, view.nodes[0].bounds.getBottomRight()), -1);
    view.setHoveredIndex(-1);
    EXPECT_FALSE(view.hover.visible);
    EXPECT_EQ(view.getHeight(), layoutHeight);

    // A layout while the panel is open follows the pointed node by its id, or closes the panel.
    view.setHoveredIndex(1);
    std::swap(model.registry.graphNodes[0], model.registry.graphNodes[1]);
    view.updateLayout();
    EXPECT_EQ(view.nodes[(size_t)view.hoveredIndex].id, "2");
    model.registry.graphNodes.erase(model.registry.graphNodes.begin());
    view.updateLayout();
    EXPECT_EQ(view.hoveredIndex, -1);
    EXPECT_FALSE(view.hover.visible);

    model.registry.graphNodes.clear();
    view.updateLayout();
    EXPECT_EQ(view.getBounds().getWidth(), 80);
    EXPECT_EQ(view.getHeight(), 80);
}

// The view scrolls to a panel that does not fit when it opens, and leaves the scrolling to the user
// afterwards, also while the refresh re-lays out the graph.
TEST(GraphLayout, AnOpenPanelIsScrolledToOnceWhenItOpens)
{
    Model model;
    // One node with 10 inputs: its panel (246 high) makes the 210-high view 326 high.
    model.registry.graphNodes = {node("1", 0, 10), output(1)};
    model.registry.graphEdges = {{"1", "__main_out__", 0}};
    GraphView view(model.registry);
    juce::Viewport viewport;
    viewport.setViewedComponent(&view, false);
    viewport.setSize(600, 150);
    ASSERT_EQ(viewport.getViewHeight(), 150);

    view.setHoveredIndex(0);
    ASSERT_EQ(view.getHeight(), 326);
    EXPECT_EQ(viewport.getViewPositionY(), view.hover.bounds.getBottom() - 150);

    // Scrolled to the top, and to the bottom of the room the panel added.
    for (const int top : {0, 326 - 150})
    {
        SCOPED_TRACE(top);
        viewport.setViewPosition(0, top);
        ASSERT_EQ(viewport.getViewPositionY(), top);
        // What the refresh timer does every 500 ms.
        for (int tick = 0; tick < 3; ++tick)
        {
            view.updateLayout();
            EXPECT_EQ(viewport.getViewPositionY(), top) << "tick " << tick;
        }
        EXPECT_EQ(view.getHeight(), 326);
        EXPECT_TRUE(view.hover.visible);
    }

    // Pointing elsewhere and back opens it again, and scrolls to it again.
    view.setHoveredIndex(-1);
    view.setHoveredIndex(0);
    EXPECT_EQ(viewport.getViewPositionY(), 0);
    viewport.setViewedComponent(nullptr, false);
}
} // namespace

#pragma once

#include "engine/ComponentRegistry.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The plain geometry of the signal-flow view: modules in columns by depth, ordered to reduce
// crossing edges, boxes of 160 by 100 with their ports, and the enlarged panel of a pointed box.

// One node of the model placed in the view.
struct PlacedNode : GraphNode
{
    juce::Rectangle<int> bounds;
    juce::Point<int> outputPort;
    std::vector<juce::Point<int>> inputPorts;
    std::vector<bool> inputConnected;
};

// The enlarged panel of the pointed node, listing its inputs.
struct HoverPanel
{
    bool visible = false;
    juce::String nodeId;
    juce::Rectangle<int> bounds;
    juce::Point<int> outputAnchor;
    std::vector<juce::Point<int>> inputAnchors;
};

// The result of a placement: the nodes, layer by layer, and the view size they need.
struct GraphPlacement
{
    std::vector<PlacedNode> nodes;
    int width = 0;
    int height = 0;
};

namespace graphLayout
{
constexpr int nodeWidth = 160;
constexpr int nodeHeight = 100;
constexpr int columnWidth = 220;
constexpr int rowHeight = 130;
constexpr int margin = 40;
constexpr int emptySize = 80;

// The main output, and modules the user coloured white, are drawn as outputs.
bool isOutputColour(juce::Colour colour);

// One list per depth from 0 to the largest depth, each holding its nodes in model order.
std::vector<std::vector<GraphNode>> layersByDepth(const std::vector<GraphNode>& nodes);

// Orders each layer by the median position of its neighbours in the layer before (forward
// sweeps) or after (backward sweeps): four sweeps, stable for equal keys.
void reduceCrossings(std::vector<std::vector<GraphNode>>& layers, const std::vector<GraphEdge>& edges);

// Places layer i in column i, its nodes in equal rows, with their ports.
GraphPlacement placeNodes(const std::vector<std::vector<GraphNode>>& layers);

// Marks every input of a placed node that some edge ends at.
void markConnectedInputs(std::vector<PlacedNode>& nodes, const std::vector<GraphEdge>& edges);

// The panel of a node: at least 100 high, 22 per input above one, centred on the node.
HoverPanel makeHoverPanel(const PlacedNode& node);

// The index of the node whose box holds the point (left and top edges inside), -1 for none;
// output-coloured boxes are never pointed.
int nodeAt(const std::vector<PlacedNode>& nodes, juce::Point<int> point);
} // namespace graphLayout

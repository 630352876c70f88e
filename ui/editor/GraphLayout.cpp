/*
 * Lays out a directed graph in columns. layersByDepth groups nodes into one layer per depth.
 * reduceCrossings reorders each layer so that edges cross less. placeNodes gives each node a
 * rectangle and its port points. markConnectedInputs then flags the inputs that edges reach; it
 * must come after placeNodes, which sets every flag to false. makeHoverPanel builds an enlarged
 * view of one node, and nodeAt finds the node under a point.
 */
#include "ui/editor/GraphLayout.h"

#include "engine/ColourHex.h"
#include "ui/panels/PanelLayout.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace graphLayout
{
namespace
{
using Neighbours = std::map<juce::String, std::vector<juce::String>>;

// Orders one layer by the median position of each node's neighbours in the adjacent layer.
void orderAgainst(std::vector<GraphNode>& layer, const std::vector<GraphNode>& adjacent, const Neighbours& neighbours)
{
    // If ids repeat in the adjacent layer, emplace keeps the first position.
    std::map<juce::String, int> position;
    for (size_t i = 0; i < adjacent.size(); ++i)
        position.emplace(adjacent[i].id, (int)i);

    std::vector<double> keys(layer.size());
    for (size_t j = 0; j < layer.size(); ++j)
    {
        std::vector<int> found;
        if (const auto it = neighbours.find(layer[j].id); it != neighbours.end())
            for (const auto& id : it->second)
                if (const auto p = position.find(id); p != position.end())
                    found.push_back(p->second);

        // A node with no neighbour in the adjacent layer keys on its own index, so it stays near
        // where it was.
        if (found.empty())
        {
            keys[j] = (double)j;
            continue;
        }
        std::sort(found.begin(), found.end());
        const size_t n = found.size();
        // The key is the median position. Neighbours at {0, 3, 4} give 3; neighbours at {1, 4}
        // give 2.5.
        keys[j] = n % 2 == 1 ? (double)found[n / 2] : ((double)found[n / 2 - 1] + (double)found[n / 2]) / 2.0;
    }

    std::vector<size_t> order(layer.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // stable_sort keeps the current order among equal keys, so repeated sweeps do not reshuffle
    // ties.
    std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });

    std::vector<GraphNode> sorted;
    sorted.reserve(layer.size());
    for (const size_t i : order)
        sorted.push_back(layer[i]);
    layer = std::move(sorted);
}
} // namespace

bool isOutputColour(juce::Colour colour)
{
    return colour == colourFromHexLiteral("#ffffff");
}

std::vector<std::vector<GraphNode>> layersByDepth(const std::vector<GraphNode>& nodes)
{
    int maxDepth = 0;
    for (const auto& node : nodes)
        maxDepth = std::max(maxDepth, node.depth);
    std::vector<std::vector<GraphNode>> layers((size_t)maxDepth + 1);
    // A negative depth is put in layer 0. An empty node list yields one empty layer, and depths
    // with no nodes leave empty layers.
    for (const auto& node : nodes)
        layers[(size_t)std::max(0, node.depth)].push_back(node);
    return layers;
}

void reduceCrossings(std::vector<std::vector<GraphNode>>& layers, const std::vector<GraphEdge>& edges)
{
    const int count = (int)layers.size();
    if (count < 2)
        return;

    Neighbours predecessors;
    Neighbours successors;
    for (const auto& edge : edges)
    {
        predecessors[edge.destinationId].push_back(edge.sourceId);
        successors[edge.sourceId].push_back(edge.destinationId);
    }

    // Four sweeps. Sweeps 0 and 2 go left to right, ordering each layer by its predecessors.
    // Sweeps 1 and 3 go right to left, ordering by successors. An edge whose other end is not in
    // the adjacent layer is not counted.
    for (int sweep = 0; sweep < 4; ++sweep)
    {
        if (sweep % 2 == 0)
            for (int i = 1; i < count; ++i)
                orderAgainst(layers[(size_t)i], layers[(size_t)i - 1], predecessors);
        else
            for (int i = count - 2; i >= 0; --i)
                orderAgainst(layers[(size_t)i], layers[(size_t)i + 1], successors);
    }
}

GraphPlacement placeNodes(const std::vector<std::vector<GraphNode>>& layers)
{
    GraphPlacement placement;
    // count is at least 1 to keep the division below defined when there are no layers. largest
    // starts at 1, so the height is never less than one row.
    const int count = std::max<int>(1, (int)layers.size());
    size_t largest = 1;
    for (const auto& layer : layers)
        largest = std::max(largest, layer.size());

    placement.width = (int)layers.size() * columnWidth + 2 * margin;
    placement.height = (int)largest * rowHeight + 2 * margin;

    const juce::Rectangle<int> area(margin, margin, std::max(0, placement.width - 2 * margin),
                                    std::max(0, placement.height - 2 * margin));
    const int width = area.getWidth() / count;
    // The area's width is the number of layers times columnWidth, so with any layers each column
    // gets exactly columnWidth and the centring remainder is 0.
    const int left = margin + (area.getWidth() % count) / 2;

    for (size_t i = 0; i < layers.size(); ++i)
    {
        const juce::Rectangle<int> column(left + (int)i * width, area.getY(), width, area.getHeight());
        const auto rows = splitIntoRows(column, (int)layers[i].size());
        for (size_t j = 0; j < layers[i].size(); ++j)
        {
            const auto& source = layers[i][j];
            const auto row = rows[(int)j];
            PlacedNode node;
            // Copies the GraphNode part of the source into the placed node. The placement fields
            // are then filled below.
            static_cast<GraphNode&>(node) = source;

            const int x = row.getX() + (row.getWidth() - nodeWidth) / 2;
            const int y = row.getY() + (row.getHeight() - nodeHeight) / 2;
            node.bounds = {x, y, nodeWidth, nodeHeight};
            node.outputPort = {x + nodeWidth, y + nodeHeight / 2};

            const size_t k = node.inputs.size();
            // A single input sits at mid-height. With k inputs they spread from the top edge to
            // the bottom edge. For k = 3 they sit at 0, 1/2 and 1 of nodeHeight.
            for (size_t m = 0; m < k; ++m)
                node.inputPorts.push_back(
                    k == 1 ? juce::Point<int>(x, y + nodeHeight / 2)
                           : juce::Point<int>(x, y + (int)((double)m / (double)(k - 1) * (double)nodeHeight)));
            node.inputConnected.assign(k, false);
            placement.nodes.push_back(std::move(node));
        }
    }
    return placement;
}

void markConnectedInputs(std::vector<PlacedNode>& nodes, const std::vector<GraphEdge>& edges)
{
    for (auto& node : nodes)
    {
        // Flags are rebuilt from scratch on each call. An edge whose inputIndex is outside the
        // node's inputs is ignored.
        node.inputConnected.assign(node.inputs.size(), false);
        for (const auto& edge : edges)
            if (edge.destinationId == node.id && edge.inputIndex >= 0 && edge.inputIndex < (int)node.inputs.size())
                node.inputConnected[(size_t)edge.inputIndex] = true;
    }
}

HoverPanel makeHoverPanel(const PlacedNode& node)
{
    const int k = (int)node.inputs.size();
    // The panel is at least 100 high and grows by 22 per input. For k = 3, 92 rounds up to 100;
    // for k = 4, 22 * 4 + 26 = 114.
    const int h = std::max(k >= 2 ? 22 * k + 26 : 48, 100);

    HoverPanel panel;
    panel.visible = true;
    panel.nodeId = node.id;
    panel.bounds = {node.bounds.getX(), node.bounds.getY() + node.bounds.getHeight() / 2 - h / 2, nodeWidth, h};
    const int x = panel.bounds.getX();
    const int top = panel.bounds.getY();
    panel.outputAnchor = {x + nodeWidth, top + h / 2};
    // For k = 4 and h = 114 the anchors fall at top + 34, 56, 78 and 100, from 34 down to 14 above
    // the bottom. A single input sits 10 below the centre.
    for (int m = 0; m < k; ++m)
        panel.inputAnchors.push_back(
            k == 1 ? juce::Point<int>(x, top + 10 + h / 2)
                   : juce::Point<int>(x, top + 34 + (int)((double)m / (double)(k - 1) * (double)(h - 48))));
    return panel;
}

int nodeAt(const std::vector<PlacedNode>& nodes, juce::Point<int> point)
{
    // Returns the first matching node in vector order, skipping nodes drawn in the output colour.
    // Returns -1 if no node matches.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].bounds.contains(point) && !isOutputColour(nodes[i].colour))
            return (int)i;
    return -1;
}
} // namespace graphLayout

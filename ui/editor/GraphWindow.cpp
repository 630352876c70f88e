/*
 * Draws the registry's signal-flow model as boxes joined by curves and puts that view in a
 * scrollable, always-on-top window. A timer re-runs the layout (layers by depth, crossing
 * reduction, placement, connected-input marks) and repaints. Mouse moves turn the pointer into a
 * node index, which opens or closes the hover panel; after each layout the panel finds its node
 * again by id and is re-made and clamped into the view. Edges at the pointed node then start or
 * end at the panel's anchors, and painting goes edges, other boxes, then the panel on top.
 */
#include "ui/editor/GraphWindow.h"

#include "engine/ColourHex.h"
#include "engine/ComponentRegistry.h"
#include "ui/kit/UiFonts.h"

namespace
{
void drawDot(juce::Graphics& g, juce::Point<int> centre)
{
    // An 8-pixel dot centred on the point, in the colour already set.
    g.fillEllipse((float)centre.x - 4.0f, (float)centre.y - 4.0f, 8.0f, 8.0f);
}

void drawBox(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour colour)
{
    // The black fill hides any edge that passes under the box; only the outline takes the module's
    // colour.
    g.setColour(colourFromHexLiteral("#000000"));
    g.fillRoundedRectangle(bounds.toFloat(), 6.0f);
    g.setColour(colour);
    g.drawRoundedRectangle(bounds.toFloat(), 6.0f, 1.5f);
}
} // namespace

GraphView::GraphView(const ComponentRegistry& m) : model(&m)
{
    // Lays out before the first tick so the view already has a size when the window measures it.
    updateLayout();
    startTimer(refreshIntervalMs);
}

GraphView::~GraphView()
{
    stopTimer();
}

void GraphView::timerCallback()
{
    updateLayout();
    repaint();
}

void GraphView::updateLayout()
{
    // With no nodes the view becomes an 80 by 80 square and all hover state is dropped, since
    // nothing can be pointed at.
    if (model->graphNodes.empty())
    {
        setSize(graphLayout::emptySize, graphLayout::emptySize);
        layoutWidth = layoutHeight = graphLayout::emptySize;
        nodes.clear();
        hoveredIndex = -1;
        hover = HoverPanel();
        return;
    }

    // The order matters: layers are reordered before placement turns their order into rows, and
    // connected inputs are marked on the placed nodes.
    auto layers = graphLayout::layersByDepth(model->graphNodes);
    graphLayout::reduceCrossings(layers, model->graphEdges);
    auto placement = graphLayout::placeNodes(layers);
    nodes = std::move(placement.nodes);
    graphLayout::markConnectedInputs(nodes, model->graphEdges);
    layoutWidth = placement.width;
    layoutHeight = placement.height;

    // The pointed node may stand elsewhere now, or be gone: the panel follows it by its id.
    if (hoveredIndex >= 0)
    {
        // hover.nodeId still holds the id from before this layout; if no node has it, the index
        // stays -1 and updateHoverPanel clears the panel.
        hoveredIndex = -1;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].id == hover.nodeId)
                hoveredIndex = (int)i;
    }
    // Sizes the view once, for the open panel too: a passing change of height would move the
    // user's scroll position.
    updateHoverPanel();
}

void GraphView::setHoveredIndex(int index)
{
    // Moving within the same box changes nothing, so neither the panel nor the scroll position is
    // redone.
    if (index == hoveredIndex)
        return;
    hoveredIndex = index;
    updateHoverPanel();
    // Only when the panel opens: afterwards the user may scroll away from it.
    if (hover.visible)
        scrollToHoverPanel();
    repaint();
}

void GraphView::mouseMove(const juce::MouseEvent& event)
{
    setHoveredIndex(graphLayout::nodeAt(nodes, event.getPosition()));
}

void GraphView::mouseExit(const juce::MouseEvent&)
{
    setHoveredIndex(-1);
}

void GraphView::updateHoverPanel()
{
    // With no valid pointed node the view takes the plain layout size.
    if (hoveredIndex < 0 || hoveredIndex >= (int)nodes.size())
    {
        hover = HoverPanel();
        setSize(layoutWidth, layoutHeight);
        return;
    }

    auto panel = graphLayout::makeHoverPanel(nodes[(size_t)hoveredIndex]);
    // The view only grows for the panel, to its height plus 80. Example: layout 300 high, panel
    // 400 high, so the view is 480.
    setSize(layoutWidth, juce::jmax(layoutHeight, panel.bounds.getHeight() + 80));

    // Keeps the panel inside the view: with the view 480 high and the panel 400 high, a top of 120
    // becomes 80 (shift -40) and a top of -30 becomes 0 (shift +30). The anchors move by the same
    // shift so the edges still meet the panel.
    const int top = panel.bounds.getY();
    const int clamped = top < 0 ? 0 : juce::jmin(top, juce::jmax(0, getHeight() - panel.bounds.getHeight()));
    const juce::Point<int> shift(0, clamped - top);
    panel.bounds += shift;
    panel.outputAnchor += shift;
    for (auto& anchor : panel.inputAnchors)
        anchor += shift;
    hover = panel;
}

void GraphView::scrollToHoverPanel()
{
    // Without an enclosing viewport there is nothing to scroll.
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    if (viewport == nullptr)
        return;

    const auto visible = viewport->getViewArea();
    const auto& panel = hover.bounds;
    if (visible.contains(panel))
        return;
    // Scrolls as little as possible: a panel above the visible area aligns its top, one below
    // aligns its bottom, and the horizontal position is kept.
    int newTop = visible.getY();
    if (panel.getY() < visible.getY())
        newTop = panel.getY();
    else if (panel.getBottom() > visible.getBottom())
        newTop = panel.getBottom() - visible.getHeight();
    viewport->setViewPosition(visible.getX(), juce::jmax(0, newTop));
}

// The returned pointer points into nodes and lasts only until the next layout replaces that
// vector.
const PlacedNode* GraphView::findNode(const juce::String& id) const
{
    for (const auto& node : nodes)
        if (node.id == id)
            return &node;
    return nullptr;
}

void GraphView::paint(juce::Graphics& g)
{
    g.setFont(defaultUiFont);
    g.fillAll(colourFromHexLiteral("#000000"));

    drawEdges(g);
    // The pointed node is skipped because its panel is drawn in its place, last and on top.
    for (size_t i = 0; i < nodes.size(); ++i)
        if ((int)i != hoveredIndex)
            drawNode(g, nodes[i]);
    if (hover.visible && hoveredIndex >= 0 && hoveredIndex < (int)nodes.size())
        drawHoverPanel(g, nodes[(size_t)hoveredIndex]);
}

void GraphView::drawEdges(juce::Graphics& g) const
{
    for (const auto& edge : model->graphEdges)
    {
        const auto* source = findNode(edge.sourceId);
        const auto* destination = findNode(edge.destinationId);
        // An edge naming an unplaced node or an input outside the destination's ports is not
        // drawn.
        if (source == nullptr || destination == nullptr || edge.inputIndex < 0 ||
            edge.inputIndex >= (int)destination->inputPorts.size())
            continue;

        const auto index = (size_t)edge.inputIndex;
        const bool fromPanel = hover.visible && hover.nodeId == source->id;
        const bool toPanel = hover.visible && hover.nodeId == destination->id && index < hover.inputAnchors.size();
        const auto start = (fromPanel ? hover.outputAnchor : source->outputPort).toFloat();
        const auto end = (toPanel ? hover.inputAnchors[index] : destination->inputPorts[index]).toFloat();

        // Edges into an output-coloured node are red, all others white.
        g.setColour(graphLayout::isOutputColour(destination->colour) ? juce::Colour(255, 0, 0)
                                                                     : colourFromHexLiteral("#ffffff"));
        juce::Path path;
        path.startNewSubPath(start);
        // Control points 40 pixels out horizontally make each curve leave its source heading right
        // and enter its destination from the left.
        path.cubicTo(start.x + 40.0f, start.y, end.x - 40.0f, end.y, end.x, end.y);
        g.strokePath(path, juce::PathStrokeType(1.5f));
    }
}

void GraphView::drawNode(juce::Graphics& g, const PlacedNode& node) const
{
    const auto& b = node.bounds;
    drawBox(g, b, node.colour);
    g.drawFittedText(node.name, b.getX() + 6, b.getY() + 6, b.getWidth() - 12, b.getHeight() - 12,
                     juce::Justification::centred, 2);

    g.setColour(colourFromHexLiteral("#ffffff"));
    // Output-coloured nodes show no output dot.
    if (!graphLayout::isOutputColour(node.colour))
        drawDot(g, node.outputPort);
    for (const auto& port : node.inputPorts)
        drawDot(g, port);
}

void GraphView::drawHoverPanel(juce::Graphics& g, const PlacedNode& node) const
{
    const auto& b = hover.bounds;
    drawBox(g, b, node.colour);
    // The title sits in a 16-pixel strip at the top; jmax keeps the width from going negative on a
    // narrow panel.
    g.drawFittedText(node.name, b.getX() + 6, b.getY() + 2, juce::jmax(0, b.getWidth() - 12), 16,
                     juce::Justification::centred, 1);

    const auto white = colourFromHexLiteral("#ffffff");
    g.setColour(white);
    if (!graphLayout::isOutputColour(node.colour))
        drawDot(g, hover.outputAnchor);

    for (size_t m = 0; m < hover.inputAnchors.size(); ++m)
    {
        const auto anchor = hover.inputAnchors[m];
        g.setColour(white);
        drawDot(g, anchor);
        auto font = defaultUiFont;
        // Lists shorter than the anchors give a plain font and an empty name instead of reading
        // past their end.
        font.setUnderline(m < node.inputConnected.size() && node.inputConnected[m]);
        g.setFont(font);
        const auto name = m < node.inputs.size() ? node.inputs[m].name : juce::String();
        // The label starts 12 pixels right of the dot and stops 14 before the panel's right edge.
        g.drawFittedText(name, anchor.x + 12, anchor.y - 9, b.getRight() - anchor.x - 26, 18,
                         juce::Justification::centredLeft, 1);
    }
    // Restores the plain font so no later text keeps an underline.
    g.setFont(defaultUiFont);
}

GraphWindow::GraphWindow(const ComponentRegistry& model)
    : juce::DocumentWindow("Signal Flow", colourFromHexLiteral("#080808"), juce::DocumentWindow::closeButton, true),
      view(model)
{
    setUsingNativeTitleBar(true);
    setAlwaysOnTop(true);
    // Neither the viewport nor the window owns what it shows: both are members of this window.
    viewport.setViewedComponent(&view, false);
    setContentNonOwned(&viewport, false);
    setResizable(true, false);

    // The window fits the whole view plus its border, capped to the primary display's user area;
    // the viewport scrolls the rest.
    const auto border = getContentComponentBorder();
    int width = view.getWidth() + border.getLeftAndRight();
    int height = view.getHeight() + border.getTopAndBottom();
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        width = juce::jmin(width, display->userArea.getWidth());
        height = juce::jmin(height, display->userArea.getHeight());
    }
    centreWithSize(width, height);
    setVisible(true);
}

GraphWindow::~GraphWindow()
{
    // Unhooks the content and the viewed view before the members are destroyed, so no pointer to a
    // destroyed member is left behind.
    clearContentComponent();
    viewport.setViewedComponent(nullptr, false);
}

void GraphWindow::closeButtonPressed()
{
    // Only hides: the window and the view's timer keep running.
    setVisible(false);
}

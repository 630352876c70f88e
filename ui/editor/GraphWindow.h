#pragma once

#include "ui/editor/GraphLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class ComponentRegistry;

// The patch's audio modules as a left-to-right graph, one column per depth, re-read from the
// registry's signal-flow model and redrawn every 500 ms. Pointing at a box enlarges it into a
// panel listing the module's inputs, the connected ones underlined.
class GraphView : public juce::Component, private juce::Timer
{
  public:
    explicit GraphView(const ComponentRegistry& model);
    ~GraphView() override;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    void updateLayout();
    // Points at the node with that index (-1 for none), as the mouse does.
    void setHoveredIndex(int index);

    HoverPanel hover;
    int layoutWidth = 0;
    int layoutHeight = 0;
    const ComponentRegistry* model;
    std::vector<PlacedNode> nodes;
    int hoveredIndex = -1;

    static constexpr int refreshIntervalMs = 500;

  private:
    void timerCallback() override;
    void updateHoverPanel();
    void scrollToHoverPanel();
    void drawEdges(juce::Graphics& g) const;
    void drawNode(juce::Graphics& g, const PlacedNode& node) const;
    void drawHoverPanel(juce::Graphics& g, const PlacedNode& node) const;
    const PlacedNode* findNode(const juce::String& id) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GraphView)
};

// The "Signal Flow" window. Closing it only hides it; its owner shows it again.
class GraphWindow : public juce::DocumentWindow
{
  public:
    explicit GraphWindow(const ComponentRegistry& model);
    ~GraphWindow() override;

    void closeButtonPressed() override;

    juce::Viewport viewport;
    GraphView view;

  private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GraphWindow)
};

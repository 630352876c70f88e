#pragma once

#include "ui/editors/RightClickComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

class Connection;
class Control;

// One chip of a connection strip: the colour of what one outgoing connection feeds and, when
// the strip is expanded (or always, in a full editor), its name on two lines.
class ConnectionsStripItem : public RightClickComponent
{
  public:
    explicit ConnectionsStripItem(bool alwaysShowLabels);

    void paint(juce::Graphics& g) override;
    // Empties the chip; returns whether it showed anything.
    bool clear();

    Connection* connection = nullptr;
    bool hasConnection = false;
    juce::Colour colour{juce::Colours::black};
    std::string text;
    bool expanded = false;
    bool alwaysShowLabels;
};

// Eight chips for the first eight outgoing connections of a panel's module, left to right; a
// right-click on a chip removes its connection from the patch.
class ConnectionsStrip : public juce::Component
{
  public:
    static constexpr int numItems = 8;
    static constexpr int collapsedHeight = 5;
    static constexpr int expandedHeight = 35;

    ConnectionsStrip(Control* control, bool alwaysShowLabels);
    ~ConnectionsStrip() override;

    // Fills the chips from the module's outgoing connections.
    void refresh();
    void expand();
    void collapse();
    void resized() override;

    ConnectionsStripItem& getItem(int index) { return *items[static_cast<size_t>(index)]; }

    std::function<void()> onConnectionsChanged;
    Control* control;
    bool alwaysShowLabels;
    std::array<std::unique_ptr<ConnectionsStripItem>, numItems> items;

  private:
    void removeConnectionOfItem(int index);
};

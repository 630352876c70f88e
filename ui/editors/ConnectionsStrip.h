#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Control;

// One coloured chip per outgoing connection (the first eight) of a panel's module.
class ConnectionsStrip : public juce::Component
{
  public:
    ConnectionsStrip(Control* control, bool alwaysShowLabels);
    ~ConnectionsStrip() override;

    void refresh();
    void expand();
    void collapse();

    std::function<void()> onConnectionsChanged;
    Control* control;
    bool alwaysShowLabels;
};

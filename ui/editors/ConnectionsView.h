#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Control;

// The audio connections of one panel's module, outgoing or incoming, one row each.
class ConnectionsView : public juce::Component
{
  public:
    ConnectionsView(Control* control, bool outgoing, bool showSelector);
    ~ConnectionsView() override;

    void rebuildConnectionsLayout();
    // Removes and deletes every row; called before connections or modules are removed.
    void clearRows();

    Control* control;
    bool showSelector;
    bool outgoing;
};

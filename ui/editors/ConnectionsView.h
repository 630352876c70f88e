#pragma once

#include "ui/editors/ScaleRow.h"
#include "ui/editors/SingleConnectionView.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Control;

// The audio connections of one panel's module, outgoing or incoming, one row each, in a
// scrolling column; in a panel with an "Out"/"In" selector on top. Rows are rebuilt whole after
// every structural change.
class ConnectionsView : public juce::Component
{
  public:
    using ConnectionsContainer = ::ConnectionsContainer;

    ConnectionsView(Control* control, bool outgoing, bool showSelector);
    ~ConnectionsView() override;

    // Deletes all rows and makes one for each current connection of the listed direction.
    void rebuildConnectionsLayout();
    // Removes and deletes every row (last first); called before connections or modules are
    // removed, so no row outlives its connection's place in the patch.
    void clearRows();
    void layoutRows();

    void paint(juce::Graphics& g) override;
    void resized() override;

    int getNumRows() const noexcept { return container.getNumChildComponents(); }
    SingleConnectionView* getRow(int index) const noexcept
    {
        return dynamic_cast<SingleConnectionView*>(container.getChildComponent(index));
    }

    Control* control;
    juce::ComboBox directionSelector;
    juce::Viewport viewport;
    bool showSelector;
    ConnectionsContainer container;
    bool outgoing;

  private:
    void addRow(const std::shared_ptr<Connection>& connection);
};

#pragma once

#include "ui/editors/ScaleRow.h"

class Connection;

// One audio connection in a connection list: where it goes (outgoing) or comes from (incoming),
// its gain as multiplier x signed percentage, invert and delete. It follows every change of the
// connection's scales through a scale listener, wherever the change was made.
class SingleConnectionView : public ScaleRow
{
  public:
    SingleConnectionView(Connection* connection, bool outgoing);
    ~SingleConnectionView() override;

    // Copies the connection's scales into the widgets.
    void updateFromConnection();
    // Writes the widgets into the connection's scales.
    void applyToConnection() override;

    Connection* connection;
    bool outgoing;
    int listenerId = 0;
};

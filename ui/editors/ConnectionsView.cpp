#include "ui/editors/ConnectionsView.h"

ConnectionsView::ConnectionsView(Control* c, bool out, bool selector) : control(c), showSelector(selector), outgoing(out) {}

ConnectionsView::~ConnectionsView() = default;

void ConnectionsView::rebuildConnectionsLayout() {}

void ConnectionsView::clearRows() {}

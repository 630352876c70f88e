#include "ui/editors/ConnectionsStrip.h"

ConnectionsStrip::ConnectionsStrip(Control* c, bool labels) : control(c), alwaysShowLabels(labels) {}

ConnectionsStrip::~ConnectionsStrip() = default;

void ConnectionsStrip::refresh() {}

void ConnectionsStrip::expand() {}

void ConnectionsStrip::collapse() {}

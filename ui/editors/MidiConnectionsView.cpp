#include "ui/editors/MidiConnectionsView.h"

MidiConnectionsView::MidiConnectionsView(Control* c) : control(c) {}

MidiConnectionsView::~MidiConnectionsView() = default;

void MidiConnectionsView::setInputChannelButtonsCallback(std::function<void(int, bool)>) {}

void MidiConnectionsView::rebuildConnectionsLayout() {}

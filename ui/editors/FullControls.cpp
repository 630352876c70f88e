#include "ui/editors/FullControls.h"

#include "engine/SynthComponent.h"

FullControls::FullControls(Control* c, std::shared_ptr<SynthComponent> m, bool)
    : connectionsStrip(c, true), module(std::move(m)), control(c), style(module->colour),
      outgoingConnectionsView(c, true, false), incomingConnectionsView(c, false, false)
{
}

FullControls::~FullControls()
{
    *alive = false;
}

void FullControls::paint(juce::Graphics&) {}

void FullControls::resized()
{
    layoutParameterControls();
}

void FullControls::setupConnectionsView() {}

void FullControls::setupConnectionsStrip() {}

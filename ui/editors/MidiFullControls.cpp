#include "ui/editors/MidiFullControls.h"

#include "engine/MidiComponent.h"

MidiFullControls::MidiFullControls(MidiControl* c, std::shared_ptr<MidiComponent> m)
    : module(std::move(m)), control(c), style(module->colour)
{
}

MidiFullControls::~MidiFullControls() = default;

void MidiFullControls::paint(juce::Graphics&) {}

void MidiFullControls::resized() { layoutParameterControls(); }

void MidiFullControls::setupGenericSection() {}

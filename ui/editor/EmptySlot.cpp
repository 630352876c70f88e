#include "ui/editor/EmptySlot.h"

#include "ui/editor/MainLayout.h"

EmptySlot::EmptySlot(int s, MainLayout* layout) : slot(s), mainLayout(layout)
{
    setButtonText("+");
}

EmptySlot::~EmptySlot() = default;

void EmptySlot::placeModule(std::shared_ptr<SynthComponent>) {}

void EmptySlot::paintButton(juce::Graphics&, bool, bool) {}

MidiEmptySlot::MidiEmptySlot(int s, MainLayout* layout) : slot(s), mainLayout(layout)
{
    setButtonText("+");
}

MidiEmptySlot::~MidiEmptySlot() = default;

void MidiEmptySlot::placeModule(std::shared_ptr<MidiComponent>) {}

void MidiEmptySlot::paintButton(juce::Graphics&, bool, bool) {}

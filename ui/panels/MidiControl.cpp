#include "ui/panels/MidiControl.h"

#include "engine/MidiComponent.h"

FullMidiControlsWindow::FullMidiControlsWindow(const juce::String& title)
    : juce::DocumentWindow(title, juce::Colours::black, juce::DocumentWindow::closeButton, false)
{
}

void FullMidiControlsWindow::closeButtonPressed() { setVisible(false); }

MidiControl::MidiControl(std::shared_ptr<MidiComponent> m, MainLayout* l)
    : module(std::move(m)), displayName(module->getDisplayName()), slot(module->id), layout(l),
      fullControlsWindow(juce::String(displayName)), style(module->colour)
{
}

MidiControl::~MidiControl() = default;

void MidiControl::paint(juce::Graphics&) {}

void MidiControl::resized() {}

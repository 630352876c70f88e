#include "ui/panels/Control.h"

#include "engine/SynthComponent.h"
#include "ui/editors/FullControls.h"

FullControlsWindow::FullControlsWindow(const juce::String& title)
    : juce::DocumentWindow(title, juce::Colours::black, juce::DocumentWindow::closeButton, false)
{
}

void FullControlsWindow::closeButtonPressed() { setVisible(false); }

Control::Control(std::shared_ptr<SynthComponent> m, MainLayout* layout)
    : module(std::move(m)), slot(module->id), mainLayout(layout), connectionsView(this, true, true),
      midiConnectionsView(this), connectionsStrip(this, false), topBar(module, this), lowerBar(module),
      fullControlsWindow(juce::String(module->getDisplayName(false))), style(module->colour)
{
}

Control::~Control() { *alive = false; }

void Control::paint(juce::Graphics&) {}

void Control::resized() {}

void Control::showPage(int) {}

juce::PopupMenu Control::availableInputsMenu() { return {}; }

void Control::refreshAllConnectionViews() {}

void Control::removeModule() {}

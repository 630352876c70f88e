#include "ui/editor/MainLayout.h"

#include "engine/AudioPluginAudioProcessor.h"
#include "ui/panels/Control.h"
#include "ui/panels/MidiControl.h"

MainLayout::MainLayout(AudioPluginAudioProcessor& p)
    : registry(&p.registry), presetBrowser(&p, this), processor(&p), synth(&p.synth)
{
}

MainLayout::~MainLayout() = default;

std::shared_ptr<juce::Component> MainLayout::createControl(std::shared_ptr<SynthComponent>, int)
{
    return {};
}

std::shared_ptr<juce::Component> MainLayout::createMidiControl(std::shared_ptr<MidiComponent>, int)
{
    return {};
}

void MainLayout::setAudioSlot(int slot, std::shared_ptr<juce::Component> component)
{
    audioGrid.setItem(slot - 1, std::move(component));
}

void MainLayout::setMidiSlot(int slot, std::shared_ptr<juce::Component> component)
{
    midiGrid.setItem(slot - 1, std::move(component));
}

juce::Array<Control*> MainLayout::getControls() const
{
    return {};
}

juce::Array<MidiControl*> MainLayout::getMidiControls() const
{
    return {};
}

void MainLayout::rebuildAudioGrid() {}

void MainLayout::rebuildMidiGrid() {}

void MainLayout::clearPanels() {}

bool MainLayout::keyPressed(const juce::KeyPress&)
{
    return false;
}

void MainLayout::resized() {}

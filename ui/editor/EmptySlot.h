#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainLayout;
class MidiComponent;
class SynthComponent;

// The "+" button of an audio slot without a module: its menu creates a module in the slot or
// pastes the copied one; while a panel move is pending, a click moves the module here.
class EmptySlot : public juce::TextButton
{
  public:
    EmptySlot(int slot, MainLayout* mainLayout);
    ~EmptySlot() override;

    void placeModule(std::shared_ptr<SynthComponent> module);
    void paintButton(juce::Graphics& g, bool mouseOver, bool pressed) override;

    int slot;
    bool markedAsDropTarget = false;
    juce::PopupMenu componentMenu;
    juce::PopupMenu generatorMenu;
    juce::PopupMenu filterMenu;
    juce::PopupMenu effectMenu;
    juce::PopupMenu utilityMenu;
    MainLayout* mainLayout;
};

// The "+" button of a MIDI slot without a module.
class MidiEmptySlot : public juce::TextButton
{
  public:
    MidiEmptySlot(int slot, MainLayout* mainLayout);
    ~MidiEmptySlot() override;

    void placeModule(std::shared_ptr<MidiComponent> module);
    void paintButton(juce::Graphics& g, bool mouseOver, bool pressed) override;

    int slot;
    juce::PopupMenu componentMenu;
    MainLayout* mainLayout;
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MainLayout;
class MidiComponent;
class SynthComponent;

// One module item of an empty slot's menu: its text and the factory's type name.
struct ModuleMenuItem
{
    const char* text;
    const char* type;
};

// A sub-menu of the audio slot's menu.
struct ModuleMenuGroup
{
    const char* name;
    std::vector<ModuleMenuItem> items;
};

// The module groups of an empty audio slot, in menu order ("PASTE" comes before them).
const std::vector<ModuleMenuGroup>& audioModuleMenuGroups();
// The modules an empty MIDI slot offers after "PASTE"; a Sequencer arrives only by preset or
// paste.
const std::vector<ModuleMenuItem>& midiModuleMenuItems();

// The "+" button of an audio slot without a module: its menu creates a module in the slot or
// pastes the copied one; while a panel move is pending, a click moves the module here.
class EmptySlot : public juce::TextButton
{
  public:
    EmptySlot(int slot, MainLayout* mainLayout);
    ~EmptySlot() override;

    // Gives the module this slot's number, adds it to the engine and puts its panel here in
    // place of this slot, which is released.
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

  protected:
    // A move completes here; otherwise the menu opens. Overridden rather than set as onClick,
    // because completing a move releases this slot while the click is being handled.
    using juce::Button::clicked;
    void clicked() override;

  private:
    void initialiseComponentMenu();
    void completeMove();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EmptySlot)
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

  protected:
    using juce::Button::clicked;
    void clicked() override;

  private:
    void initialiseComponentMenu();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiEmptySlot)
};

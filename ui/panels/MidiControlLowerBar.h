#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MidiComponent;

// The lower bar of a MIDI panel: copy (to the grid's MIDI clipboard) at the left, "X" (remove
// the module) at the right. The panel wires both buttons.
class MidiControlLowerBar : public juce::Component
{
  public:
    explicit MidiControlLowerBar(std::shared_ptr<MidiComponent> module);
    ~MidiControlLowerBar() override;

    void resized() override;

    juce::TextButton copyButton;
    juce::TextButton deleteButton{"X"};

  private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiControlLowerBar)
};

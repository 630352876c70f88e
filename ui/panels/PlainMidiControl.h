#pragma once

#include "ui/panels/MidiControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Panel of a MIDI module type that has no panel of its own (a test's stand-in type): the MIDI
// panel frame with the module's name and an empty full editor.
class PlainMidiControl : public MidiControl
{
  public:
    PlainMidiControl(std::shared_ptr<MidiComponent> module, MainLayout* layout);
    ~PlainMidiControl() override;

    void resized() override;
    void detachFromModule() override;
    juce::Component* createFullControls() override;

    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    juce::Label nameLabel;
};

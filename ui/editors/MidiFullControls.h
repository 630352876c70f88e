#pragma once

#include "ui/kit/Style.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MidiComponent;
class MidiControl;

// Base of every MIDI module's full editor: the parameter section that the subclass fills and a
// generic section with "Bypass".
class MidiFullControls : public juce::Component
{
  public:
    MidiFullControls(MidiControl* control, std::shared_ptr<MidiComponent> module);
    ~MidiFullControls() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    virtual void layoutParameterControls() = 0;

    std::shared_ptr<MidiComponent> module;
    MidiControl* control;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ComponentStyle style;
    juce::Component parameterSection;
    juce::Component genericSection;
    juce::TextButton bypassButton { "Bypass" };

  protected:
    void setupGenericSection();
};

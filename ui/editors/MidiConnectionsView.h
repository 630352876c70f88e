#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Control;

// The MIDI modulation routes of one panel's module, with MIDI learn and the receive-channel
// toggles.
class MidiConnectionsView : public juce::Component, private juce::Timer
{
  public:
    explicit MidiConnectionsView(Control* control);
    ~MidiConnectionsView() override;

    void setInputChannelButtonsCallback(std::function<void(int, bool)> callback);
    void rebuildConnectionsLayout();

    Control* control;

  private:
    void timerCallback() override {}
};

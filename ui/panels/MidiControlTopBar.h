#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MidiComponent;

// The row of both MIDI panel bars: no wrap, items stretched to the bar's height, the first and
// last items at the bar's ends.
juce::FlexBox makeBarFlexBox();

// The top bar of a MIDI panel: power (bypass), the module's name, the 16 receive-channel toggles
// with "All" and "None", the send-channel box and "Full". It shows the module's state as it was
// when the bar was made.
class MidiControlTopBar : public juce::Component
{
  public:
    explicit MidiControlTopBar(std::shared_ptr<MidiComponent> module);
    ~MidiControlTopBar() override;

    // A channel toggle's click calls channelCallback(channel, on); "All" and "None" set every
    // toggle and call allOrNoneCallback(true) or (false).
    void setInputChannelButtonsCallback(std::function<void(int, bool)> channelCallback,
                                        std::function<void(bool)> allOrNoneCallback);

    void resized() override;

    std::shared_ptr<MidiComponent> module;
    juce::TextButton powerButton;
    juce::Label nameLabel;
    juce::Label inChannelsLabel;
    juce::TextButton allButton{"All"};
    juce::TextButton noneButton{"None"};
    juce::OwnedArray<juce::ToggleButton> channelButtons;
    juce::Label outChannelLabel;
    juce::ComboBox outChannelBox;
    juce::TextButton fullButton{"Full"};

  private:
    void setAllChannelButtons(bool on);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiControlTopBar)
};

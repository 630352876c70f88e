#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SynthComponent;

// The bar of module actions above an audio panel's connection strip: voice mode, "MIDI",
// copy/move, "X", connections and "Connect". The two icon buttons act on the press, through the
// bar as their mouse listener: left and right presses call different callbacks.
class ControlLowerBar : public juce::Component
{
  public:
    explicit ControlLowerBar(std::shared_ptr<SynthComponent> module);
    ~ControlLowerBar() override;

    // The box from the module's voice mode.
    void showVoiceMode(juce::NotificationType notification = juce::dontSendNotification);

    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;

    // The voice mode's text; empty outside 0..2.
    static juce::String voiceModeName(int mode);

    std::shared_ptr<SynthComponent> module;
    juce::ComboBox voiceModeBox;
    juce::TextButton midiButton{"MIDI"};
    juce::TextButton copyMoveButton;
    juce::TextButton removeButton{"X"};
    juce::TextButton connectionsButton;
    juce::TextButton connectButton{"Connect"};
    std::function<void()> connectionsLeftClick;
    std::function<void()> connectionsRightClick;
    std::function<void()> copyMoveLeftClick;
    std::function<void()> copyMoveRightClick;
};

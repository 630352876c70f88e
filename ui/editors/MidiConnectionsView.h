#pragma once

#include "ui/editors/ScaleRow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class Control;

// The MIDI modulation routes of one panel's module, one row each, with the source menu ("+"),
// MIDI learn (choose an input, then move a controller) and the 16 receive-channel toggles.
class MidiConnectionsView : public juce::Component, private juce::Timer
{
  public:
    using ConnectionsContainer = ::ConnectionsContainer;
    static constexpr int learnIntervalMs = 50;

    explicit MidiConnectionsView(Control* control);
    ~MidiConnectionsView() override;

    // Every channel toggle calls `callback` with its channel (1..16) and its new state.
    void setInputChannelButtonsCallback(std::function<void(int, bool)> callback);
    // The channel toggles from the module's receive mask, without calling the callback.
    void showReceiveChannels();
    void rebuildConnectionsLayout();
    // Appends the route {source, input, 1.0}, then refreshes the panel's strip and the rows.
    void addMidiConnection(int source, int input);

    // The "+" menu: one sub-menu per source, each listing the module's inputs.
    juce::PopupMenu midiSourceMenu() const;
    void midiSourceMenuChosen(int result);
    // The learn menu: the module's inputs.
    juce::PopupMenu midiLearnMenu() const;
    void midiLearnMenuChosen(int id);
    void cancelLearning();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    Control* control;
    juce::TextButton addButton{"+"};
    juce::TextButton learnButton{"MIDI Learn"};
    juce::Viewport viewport;
    juce::Label channelLabel;
    std::array<std::unique_ptr<juce::ToggleButton>, 16> channelButtons;
    bool learning = false;
    int learnInput = -1;
    int learnLastController = -1;
    float learnStartValue = -1.0f;
    ConnectionsContainer container;

  private:
    void showMidiSourceMenu();
    void showMidiLearnMenu();
    void timerCallback() override;
    void layoutRows();
    void showMenu(juce::PopupMenu menu, juce::Component& anchor, void (MidiConnectionsView::*chosen)(int));
    juce::PopupMenu inputsMenu(int firstId) const;
    float controllerValue(int controller) const;
};

#pragma once

#include "ui/kit/Style.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

class MainLayout;
class MidiComponent;

// The window of a MIDI panel's full editor; closing it only hides it.
class FullMidiControlsWindow : public juce::DocumentWindow
{
  public:
    explicit FullMidiControlsWindow(const juce::String& title);
    void closeButtonPressed() override;
};

// Base of every MIDI module's compact panel: top bar (bypass, name, channels, "Full"), the
// content area of the panel class and the lower bar (copy, "X").
class MidiControl : public juce::Component
{
  public:
    MidiControl(std::shared_ptr<MidiComponent> module, MainLayout* layout);
    ~MidiControl() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    virtual void detachFromModule() = 0;
    virtual juce::Component* createFullControls() = 0;

    std::shared_ptr<MidiComponent> module;
    std::string displayName;
    int slot;
    MainLayout* layout;
    juce::Rectangle<int> contentBounds;
    FullMidiControlsWindow fullControlsWindow;
    ComponentStyle style;
};

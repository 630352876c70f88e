#pragma once

#include "ui/kit/Style.h"
#include "ui/panels/MidiControlLowerBar.h"
#include "ui/panels/MidiControlTopBar.h"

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
    // Lays out the two bars and computes contentBounds; subclasses call it first.
    void resized() override;
    // Stops every model callback into the panel (and hides its editor); called before the panel
    // leaves the grid.
    virtual void detachFromModule() = 0;
    // The module's full editor, made on the heap; the window takes ownership.
    virtual juce::Component* createFullControls() = 0;

    // "Full": builds a fresh editor when the window is hidden, then shows it in front.
    void openFullControls();
    // "X": takes the module out of the patch and puts an empty MIDI slot in the panel's place.
    // The panel is not touched after that.
    void removeModule();

    std::shared_ptr<MidiComponent> module;
    std::string displayName;
    int slot;
    MainLayout* layout;
    MidiControlTopBar topBar;
    MidiControlLowerBar lowerBar;
    juce::Rectangle<int> contentBounds;
    FullMidiControlsWindow fullControlsWindow;
    ComponentStyle style;

  private:
    void initialiseTopBar();
    void initialiseLowerBar();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiControl)
};

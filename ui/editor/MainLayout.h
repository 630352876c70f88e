#pragma once

#include "ui/browser/PresetBrowser.h"
#include "ui/kit/Grid.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class AudioPluginAudioProcessor;
class ComponentRegistry;
class Control;
class MidiComponent;
class MidiControl;
class Synth;
class SynthComponent;

// The editor's only child: the preset bar on top and, below it, a viewport showing either the
// audio grid (60 slots, 4 columns) or the MIDI grid (15 slots, 1 column). A slot holds a module's
// panel or an empty slot; a module's id is its slot number.
class MainLayout : public juce::Component
{
  public:
    explicit MainLayout(AudioPluginAudioProcessor& processor);
    ~MainLayout() override;

    static constexpr int numAudioSlots = 60;
    static constexpr int numMidiSlots = 15;

    // The panel of the module (or of the module whose id is `slot`, when none is given), or an
    // empty slot. Does not insert it anywhere.
    std::shared_ptr<juce::Component> createControl(std::shared_ptr<SynthComponent> module, int slot);
    // The same for the MIDI grid; also appends the result to midiItems.
    std::shared_ptr<juce::Component> createMidiControl(std::shared_ptr<MidiComponent> module, int slot);

    void setAudioSlot(int slot, std::shared_ptr<juce::Component> component);
    void setMidiSlot(int slot, std::shared_ptr<juce::Component> component);

    juce::Array<Control*> getControls() const;
    juce::Array<MidiControl*> getMidiControls() const;

    void rebuildAudioGrid();
    void rebuildMidiGrid();
    void clearPanels();

    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    ComponentRegistry* registry = nullptr;
    juce::ValueTree clipboard;
    juce::ValueTree midiClipboard;
    PresetBrowser presetBrowser;
    AudioPluginAudioProcessor* processor = nullptr;
    juce::Viewport viewport;
    bool showingMidiGrid = false;
    bma::ui::Grid audioGrid { 4 };
    bma::ui::Grid midiGrid { 1 };
    std::vector<std::shared_ptr<juce::Component>> midiItems;
    bool moveMode = false;
    int moveFromSlot = -1;
    Control* movingControl = nullptr;
    Synth* synth = nullptr;
};

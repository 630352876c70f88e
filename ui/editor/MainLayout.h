#pragma once

#include "engine/AudioPluginAudioProcessor.h"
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
//
// It opens no audio device: the standalone wrapper owns the devices, and the settings window's
// device selector is where they change.
//
// It is the processor's view of the patch: a state the host restores while it is open drops every
// panel (and with them the full editors) before the patch is replaced, and builds both grids and
// the preset bar from the new patch after.
class MainLayout : public juce::Component, public PatchView
{
  public:
    explicit MainLayout(AudioPluginAudioProcessor& processor);
    ~MainLayout() override;

    static constexpr int numAudioSlots = 60;
    static constexpr int numMidiSlots = 15;
    static constexpr int gridHeight = 4514;
    static constexpr int maxTopBarHeight = 40;

    // The panel of the module (or of the module whose id is `slot`, when none is given), or an
    // empty slot. Does not insert it anywhere.
    std::shared_ptr<juce::Component> createControl(std::shared_ptr<SynthComponent> module, int slot);
    // The same for the MIDI grid; also appends the result to midiItems.
    std::shared_ptr<juce::Component> createMidiControl(std::shared_ptr<MidiComponent> module, int slot);

    // Puts a component into a slot (1-based); a slot outside the grid is ignored. Replacing the
    // panel of a pending move cancels the move.
    void setAudioSlot(int slot, std::shared_ptr<juce::Component> component);
    void setMidiSlot(int slot, std::shared_ptr<juce::Component> component);

    // Whether the component is what the grid shows in that slot now (not a replaced one).
    bool audioSlotHolds(int slot, const juce::Component* component) const;
    bool midiSlotHolds(int slot, const juce::Component* component) const;

    juce::Array<Control*> getControls() const;
    juce::Array<MidiControl*> getMidiControls() const;

    // Rebuilding the audio grid and clearing the panels cancel a pending move: its panel goes.
    void rebuildAudioGrid();
    void rebuildMidiGrid();
    void clearPanels();

    void patchWillBeReplaced() override;
    void patchReplaced() override;

    // Starts a panel move: the panel and its slot are remembered and every empty audio slot is
    // marked as drop target.
    void beginMove(Control* control);
    // Ends a pending move without moving anything and clears the drop-target marks.
    void cancelMove();

    // Shows the other grid (the key v and the "View (V)" button).
    void switchGrid();

    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    ComponentRegistry* registry = nullptr;
    juce::ValueTree clipboard;
    juce::ValueTree midiClipboard;
    PresetBrowser presetBrowser;
    AudioPluginAudioProcessor* processor = nullptr;
    juce::Viewport viewport;
    bool showingMidiGrid = false;
    bma::ui::Grid audioGrid{4};
    bma::ui::Grid midiGrid{1};
    std::vector<std::shared_ptr<juce::Component>> midiItems;
    bool moveMode = false;
    int moveFromSlot = -1;
    Control* movingControl = nullptr;
    Synth* synth = nullptr;

  private:
    void markDropTargets(bool marked);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainLayout)
};

#include "ui/editor/MainLayout.h"

#include "engine/AudioPluginAudioProcessor.h"
#include "ui/editor/EmptySlot.h"
#include "ui/panels/Control.h"
#include "ui/panels/MidiControl.h"
#include "ui/panels/PanelTables.h"
#include "ui/panels/PlainControl.h"
#include "ui/panels/PlainMidiControl.h"

#include <typeindex>

namespace
{
template <typename Module> std::shared_ptr<Module> findById(const std::vector<std::shared_ptr<Module>>& modules, int id)
{
    for (const auto& m : modules)
        if (m != nullptr && m->id == id)
            return m;
    return nullptr;
}

bool slotHolds(const bma::ui::Grid& grid, int slot, const juce::Component* component)
{
    return component != nullptr && slot >= 1 && slot <= (int)grid.items.size() &&
           grid.items[(size_t)(slot - 1)].get() == component;
}
} // namespace

MainLayout::MainLayout(AudioPluginAudioProcessor& p)
    : registry(&p.registry), presetBrowser(&p, this), processor(&p), synth(&p.synth)
{
    addAndMakeVisible(presetBrowser);
    addAndMakeVisible(viewport);

    viewport.setViewedComponent(&audioGrid, false);
    // No scroll bars; the grid scrolls with the mouse wheel.
    viewport.setScrollBarsShown(false, false, true, false);

    setWantsKeyboardFocus(true);
    grabKeyboardFocus();

    p.setPatchView(this);
    rebuildAudioGrid();
    rebuildMidiGrid();
}

MainLayout::~MainLayout()
{
    processor->patchViewClosing(this);
    // From here on a state restored on a host's thread replaces the patch there and then; the
    // panels let go of their modules under the same lock, so neither side sees the other half done.
    const PatchEdit edit(synth);
    processor->clearPatchView(this);
    clearPanels();
    midiItems.clear();
    // The viewport only views a grid; it must not hold a pointer to one while both go away.
    viewport.setViewedComponent(nullptr, false);
}

std::shared_ptr<juce::Component> MainLayout::createControl(std::shared_ptr<SynthComponent> module, int slot)
{
    if (module == nullptr && registry != nullptr)
        module = findById(registry->components, slot);
    if (module == nullptr)
        return std::make_shared<EmptySlot>(slot, this);

    const auto& table = audioPanelTable();
    if (const auto row = table.find(std::type_index(typeid(*module))); row != table.end())
        return row->second(module, this);
    // A type without a panel of its own (a test's stand-in type) shows a plain frame with its name.
    return std::make_shared<PlainControl>(module, this);
}

std::shared_ptr<juce::Component> MainLayout::createMidiControl(std::shared_ptr<MidiComponent> module, int slot)
{
    if (module == nullptr && registry != nullptr)
        module = findById(registry->midiComponents, slot);

    std::shared_ptr<juce::Component> made;
    if (module == nullptr)
    {
        made = std::make_shared<MidiEmptySlot>(slot, this);
    }
    else
    {
        const auto& table = midiPanelTable();
        if (const auto row = table.find(std::type_index(typeid(*module))); row != table.end())
            made = row->second(module, this);
        else
            made = std::make_shared<PlainMidiControl>(module, this);
    }
    midiItems.push_back(made);
    return made;
}

void MainLayout::setAudioSlot(int slot, std::shared_ptr<juce::Component> component)
{
    if (moveMode && movingControl != nullptr && audioSlotHolds(slot, movingControl))
        cancelMove();
    audioGrid.setItem(slot - 1, std::move(component));
}

void MainLayout::setMidiSlot(int slot, std::shared_ptr<juce::Component> component)
{
    midiGrid.setItem(slot - 1, std::move(component));
}

bool MainLayout::audioSlotHolds(int slot, const juce::Component* component) const
{
    return slotHolds(audioGrid, slot, component);
}

bool MainLayout::midiSlotHolds(int slot, const juce::Component* component) const
{
    return slotHolds(midiGrid, slot, component);
}

juce::Array<Control*> MainLayout::getControls() const
{
    juce::Array<Control*> controls;
    for (const auto& item : audioGrid.items)
        if (auto* control = dynamic_cast<Control*>(item.get()))
            controls.add(control);
    return controls;
}

juce::Array<MidiControl*> MainLayout::getMidiControls() const
{
    juce::Array<MidiControl*> controls;
    for (const auto& item : midiItems)
        if (auto* control = dynamic_cast<MidiControl*>(item.get()))
            controls.add(control);
    return controls;
}

void MainLayout::rebuildAudioGrid()
{
    cancelMove();
    audioGrid.clear();
    for (int slot = 1; slot <= numAudioSlots; ++slot)
        audioGrid.addItem(createControl(nullptr, slot));
    resized();
}

void MainLayout::rebuildMidiGrid()
{
    // Callers clear the panels first; clearing here as well keeps a lone rebuild from stacking
    // a second set of slots into the grid.
    midiGrid.clear();
    midiItems.clear();
    for (int slot = 1; slot <= numMidiSlots; ++slot)
        midiGrid.addItem(createMidiControl(nullptr, slot));
    resized();
}

void MainLayout::clearPanels()
{
    cancelMove();
    for (auto* control : getControls())
    {
        control->detachFromModule();
        control->connectionsView.clearRows();
    }
    // The MIDI panels stay alive in midiItems until the next rebuild; detached, no callback of
    // theirs runs against the modules the new patch replaces.
    for (const auto& item : midiGrid.items)
        if (auto* control = dynamic_cast<MidiControl*>(item.get()))
            control->detachFromModule();
    audioGrid.clear();
    midiGrid.clear();
}

void MainLayout::patchWillBeReplaced()
{
    clearPanels();
}

void MainLayout::patchReplaced()
{
    rebuildAudioGrid();
    rebuildMidiGrid();
    presetBrowser.updateFromProcessor();
}

void MainLayout::beginMove(Control* control)
{
    if (control == nullptr)
        return;
    movingControl = control;
    moveMode = true;
    moveFromSlot = control->slot;
    markDropTargets(true);
}

void MainLayout::cancelMove()
{
    const bool wasMoving = moveMode;
    moveMode = false;
    movingControl = nullptr;
    moveFromSlot = -1;
    if (wasMoving)
        markDropTargets(false);
}

void MainLayout::markDropTargets(bool marked)
{
    for (const auto& item : audioGrid.items)
    {
        if (auto* empty = dynamic_cast<EmptySlot*>(item.get()))
        {
            empty->markedAsDropTarget = marked;
            empty->repaint();
        }
    }
}

void MainLayout::switchGrid()
{
    showingMidiGrid = !showingMidiGrid;
    viewport.setViewedComponent(showingMidiGrid ? &midiGrid : &audioGrid, false);
}

bool MainLayout::keyPressed(const juce::KeyPress& key)
{
    const auto character = key.getTextCharacter();
    if (character == 'v')
    {
        switchGrid();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey || character == 'r')
    {
        // The audio thread performs the reset at the start of its next block, so no module is
        // reset while it is being processed.
        if (synth != nullptr)
            synth->requestResetComponents();
        return true;
    }
    if (character == 'g')
    {
        presetBrowser.showGraphWindow();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::rightKey)
    {
        presetBrowser.nextPreset();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::leftKey)
    {
        presetBrowser.previousPreset();
        return true;
    }
    return false;
}

void MainLayout::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int top = juce::jmin(h, maxTopBarHeight);
    presetBrowser.setBounds(0, 0, w, top);
    viewport.setBounds(0, top, w, h - top);

    for (auto* grid : {&audioGrid, &midiGrid})
    {
        grid->setSize(w, gridHeight);
        grid->resized();
    }
}

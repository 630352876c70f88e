/*
 * Gives every MIDI module panel its frame, its two bars and its full-editor window. The
 * constructor styles the panel in the module's colour and wires the bars for channel edits, copy,
 * delete and "Full". Delete calls the subclass's detachFromModule before removeModule, so no model
 * callback reaches the panel once it has been swapped for an empty slot.
 */
#include "ui/panels/MidiControl.h"

#include "engine/ColourHex.h"
#include "engine/ComponentRegistry.h"
#include "engine/MidiComponent.h"
#include "ui/editor/EmptySlot.h"
#include "ui/editor/MainLayout.h"
#include "ui/editors/FullControls.h"
#include "ui/panels/FullEditorWindow.h"

FullMidiControlsWindow::FullMidiControlsWindow(const juce::String& title)
    : juce::DocumentWindow(title, colourFromHex(juce::String(backgroundColourHex)), juce::DocumentWindow::closeButton,
                           false)
{
}

void FullMidiControlsWindow::closeButtonPressed()
{
    // Closing only hides the window, so openFullEditorWindow builds a fresh editor the next time
    // it opens.
    setVisible(false);
}

MidiControl::MidiControl(std::shared_ptr<MidiComponent> m, MainLayout* l)
    : module(std::move(m)), displayName(module->getDisplayName()), slot(module->id), layout(l), topBar(module),
      lowerBar(module), fullControlsWindow(juce::String(displayName)), style(module->colour, juce::Colour())
{
    if (&getLookAndFeel() != &style)
        setLookAndFeel(&style);
    initialiseTopBar();
    initialiseLowerBar();
}

MidiControl::~MidiControl()
{
    // The look-and-feel is the style member, which is destroyed before the juce::Component base,
    // so the panel must stop using it first.
    setLookAndFeel(nullptr);
}

void MidiControl::initialiseTopBar()
{
    topBar.setInputChannelButtonsCallback(
        [this](int channel, bool on) { editChannel(module->synth, module->receivingMidiChannels, channel, on); },
        [this](bool all) { editSetting(module->synth, module->receivingMidiChannels, all ? 0xFFFF : 0); });
    topBar.fullButton.onClick = [this] { openFullControls(); };
    addAndMakeVisible(topBar);
}

void MidiControl::initialiseLowerBar()
{
    lowerBar.copyButton.onClick = [this]
    {
        if (layout != nullptr)
            layout->midiClipboard = module->toValueTree();
    };
    lowerBar.deleteButton.onClick = [this]
    {
        detachFromModule();
        removeModule();
    };
    addAndMakeVisible(lowerBar);
}

void MidiControl::paint(juce::Graphics& g)
{
    paintModuleFrame(g, *this, module->colour, 0.5f);
}

void MidiControl::resized()
{
    auto area = getLocalBounds();
    // For a panel 100 tall: a 2-pixel gap, the top bar at y 2 to 22, content from 22 to 78, the
    // lower bar from 78 to 98 and a 2-pixel gap. Each removal is clamped to the height left.
    area.removeFromTop(juce::jmin(area.getHeight(), 2));
    topBar.setBounds(area.removeFromTop(juce::jmin(area.getHeight(), 20)));
    area.removeFromBottom(juce::jmin(area.getHeight(), 2));
    lowerBar.setBounds(area.removeFromBottom(juce::jmin(area.getHeight(), 20)));
    topBar.toFront(true);
    lowerBar.toFront(true);
    contentBounds = area;
}

void MidiControl::openFullControls()
{
    openFullEditorWindow(fullControlsWindow, 1500, [this] { return createFullControls(); });
}

void MidiControl::removeModule()
{
    // Locals only from here on: putting the empty slot in may release this panel.
    auto* grid = layout;
    const int emptySlot = slot;
    const auto removed = module;

    if (grid == nullptr)
        return;
    if (grid->registry != nullptr)
        grid->registry->removeMidiComponent(removed);
    grid->setMidiSlot(emptySlot, std::make_shared<MidiEmptySlot>(emptySlot, grid));
}

/*
 * Exercises the editor's main layout through the fixture's helpers. It checks the bounds of the 60
 * audio and 15 MIDI slots, and which panels and empty slots a new grid shows. It also covers the
 * slot menus, creating modules from menu items and by paste, and menu actions kept past their
 * slot's replacement. The remaining tests cover move mode and its cancellation, keyboard
 * shortcuts, the lower bar's copy, move and remove, and how empty slots draw. The fixture's helper
 * methods read the synth's active list and the audio grid's items, which are a mix of panels and
 * EmptySlot objects.
 */
#include "EditorFixture.h"
#include "support/TestModules.h"
#include "ui/editor/GraphWindow.h"
#include "ui/panels/MidiControl.h"
#include "ui/panels/PlainControl.h"

#include <algorithm>

namespace
{
class MainLayoutTest : public EditorFixture
{
  protected:
    // Compares pointers against the synth's active list, so a module counts only if it is that
    // very object.
    bool isActive(const SynthComponent* module) const
    {
        const auto& active = processor->synth.activeComponents();
        return std::find(active.begin(), active.end(), module) != active.end();
    }

    // Panels are not EmptySlot objects, so this counts only the audio slots with no module.
    int emptySlotCount() const
    {
        return (int)std::count_if(layout->audioGrid.items.begin(), layout->audioGrid.items.end(),
                                  [](const auto& item) { return dynamic_cast<EmptySlot*>(item.get()) != nullptr; });
    }

    // Move mode marks every empty slot as a drop target, and these tests expect all marks gone
    // once a move ends or is cancelled.
    bool anyDropTarget() const
    {
        return std::any_of(layout->audioGrid.items.begin(), layout->audioGrid.items.end(),
                           [](const auto& item)
                           {
                               auto* slot = dynamic_cast<EmptySlot*>(item.get());
                               return slot != nullptr && slot->markedAsDropTarget;
                           });
    }
};

// At 1786 by 950, the bar takes the top 40 pixels and the viewport gets the remaining 910.
TEST_F(MainLayoutTest, GridsAreLaidOutInFourColumnsAndOneBelowTheTopBar)
{
    auto& grid = makeLayout(1786, 950);
    ASSERT_EQ(grid.audioGrid.items.size(), 60u);
    ASSERT_EQ(grid.midiGrid.items.size(), 15u);
    EXPECT_EQ(grid.presetBrowser.getBounds(), juce::Rectangle<int>(0, 0, 1786, 40));
    EXPECT_EQ(grid.viewport.getBounds(), juce::Rectangle<int>(0, 40, 1786, 910));
    EXPECT_EQ(grid.viewport.getViewedComponent(), &grid.audioGrid);

    // Four 446-pixel columns start at x = 1. For example, slot 10 is i = 9, so row 2, column 1,
    // giving (447, 600, 446, 300). Row 14, the last, is 314 high instead of 300.
    const int columnX[] = {1, 447, 893, 1339};
    for (int i = 0; i < 60; ++i)
    {
        const int row = i / 4;
        const auto expected = juce::Rectangle<int>(columnX[i % 4], row * 300, 446, row == 14 ? 314 : 300);
        EXPECT_EQ(grid.audioGrid.items[(size_t)i]->getBounds(), expected) << "audio slot " << i + 1;
    }
    // MIDI slots fill the full width, one per row, and the last is also 314 high.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(grid.midiGrid.items[(size_t)i]->getBounds(),
                  juce::Rectangle<int>(0, i * 300, 1786, i == 14 ? 314 : 300));

    // A layout lower than the bar gives the whole height to the bar.
    grid.setSize(1786, 30);
    // The bar shrinks to the full 30 pixels, which leaves the viewport no height.
    EXPECT_EQ(grid.presetBrowser.getHeight(), 30);
    EXPECT_EQ(grid.viewport.getHeight(), 0);
}

TEST_F(MainLayoutTest, NewGridShowsThePatchModulesInTheirSlots)
{
    auto first = addModule("Oscillator", 3);
    addModule("Envelope", 17);
    // Slot 3 keeps its panel for the Oscillator added first.
    addModule("Mixer", 3); // a second module with the same id gets no panel
    auto midi = createMidiComponent(&processor->synth, "Transposer");
    midi->id = 4;
    processor->registry.addMidiComponent(midi);

    makeLayout();
    ASSERT_NE(controlAt(3), nullptr);
    EXPECT_EQ(controlAt(3)->module, first);
    ASSERT_NE(controlAt(17), nullptr);
    EXPECT_EQ(controlAt(17)->slot, 17);
    // 60 slots minus the panels at 3 and 17 leaves 58.
    EXPECT_EQ(emptySlotCount(), 58);
    EXPECT_EQ(layout->getControls().size(), 2);

    ASSERT_EQ(layout->getMidiControls().size(), 1);
    EXPECT_EQ(layout->getMidiControls()[0]->module, midi);
    // Every MIDI slot has an entry, whether it holds a panel or is empty.
    EXPECT_EQ(layout->midiItems.size(), 15u);
    for (int slot : {1, 3, 5, 15})
        EXPECT_NE(midiEmptySlotAt(slot), nullptr);
}

TEST_F(MainLayoutTest, EmptySlotMenusReadInTheirOrder)
{
    makeLayout();
    auto texts = [](const juce::PopupMenu& menu)
    {
        juce::StringArray result;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            result.add(it.getItem().text);
        return result;
    };
    auto* slot = emptySlotAt(1);
    ASSERT_NE(slot, nullptr);
    // The top level holds PASTE followed by the four group submenus.
    EXPECT_EQ(texts(slot->componentMenu), juce::StringArray({"PASTE", "Generator", "Filter", "Effect", "Utility"}));

    const juce::StringArray groups[] = {
        {"DC Generator", "Envelope", "Oscillator", "Stereo LFO"},
        {"Biquad Filter", "EQ-5", "SV Filter"},
        {"Chorus", "Clip Distortion", "Digital Reverb", "Flanger", "Phaser", "Stereo Delay"},
        {"Amplifier", "Binary Converter", "Compressor", "Level Detector", "Mixer"}};
    // Indexes the expected groups in menu order, and its final value proves that exactly four
    // submenus appeared.
    int group = 0;
    for (juce::PopupMenu::MenuItemIterator it(slot->componentMenu); it.next();)
    {
        const auto& item = it.getItem();
        // Neither the top-level items nor the submenu headers are disabled or ticked.
        EXPECT_TRUE(item.isEnabled);
        EXPECT_FALSE(item.isTicked);
        if (item.subMenu != nullptr)
        {
            EXPECT_EQ(texts(*item.subMenu), groups[group++]) << item.text;
        }
    }
    EXPECT_EQ(group, 4);

    // The MIDI menu lists its two module types directly, with no submenus.
    EXPECT_EQ(texts(midiEmptySlotAt(1)->componentMenu), juce::StringArray({"PASTE", "Transposer", "Tuning Remapper"}));
}

// Every audio type of the factory, created through its menu item, lands in the registry with the
// slot's id, reaches the audio thread's list and shows a panel in its slot.
TEST_F(MainLayoutTest, EveryMenuModuleIsCreatedInItsSlot)
{
    makeLayout();
    // Each menu item gets a fresh slot, starting at 1, so earlier creations never occupy the slot
    // under test.
    int slot = 1;
    std::vector<std::string> created;
    for (const auto& group : audioModuleMenuGroups())
    {
        for (const auto& item : group.items)
        {
            auto action = menuAction(emptySlotAt(slot)->componentMenu, item.text);
            // An empty action means no item with that text was found in the slot's menu.
            ASSERT_TRUE(action) << item.text;
            action();

            auto module = processor->registry.findComponent(slot);
            ASSERT_NE(module, nullptr) << item.text;
            EXPECT_EQ(module->toValueTree().getProperty("type").toString(), item.type);
            EXPECT_EQ(module->synth, &processor->synth);
            EXPECT_TRUE(isActive(module.get())) << item.text;
            ASSERT_NE(controlAt(slot), nullptr) << item.text;
            EXPECT_EQ(controlAt(slot)->module, module);
            // Every factory type is expected to get a dedicated panel rather than a PlainControl.
            EXPECT_EQ(dynamic_cast<PlainControl*>(controlAt(slot)), nullptr) << item.text << " has no panel";
            created.push_back(item.type);
            ++slot;
        }
    }
    // Comparing the sorted lists shows the menu creates each factory type exactly once, with none
    // missing or extra.
    auto expected = audioModuleTypeNames();
    std::sort(expected.begin(), expected.end());
    std::sort(created.begin(), created.end());
    EXPECT_EQ(created, expected);

    // "Stereo LFO" in slot 7 of a fresh grid.
    processor->registry.clear();
    layout->rebuildAudioGrid();
    menuAction(emptySlotAt(7)->componentMenu, "Stereo LFO")();
    EXPECT_EQ(processor->registry.findComponent(7)->name, "Stereo LFO");
    EXPECT_EQ(processor->registry.components.size(), 1u);
}

TEST_F(MainLayoutTest, MidiMenuModulesAreCreatedInTheirSlots)
{
    makeLayout();
    const std::pair<const char*, const char*> items[] = {{"Transposer", "Transposer"},
                                                         {"Tuning Remapper", "TuningRemapper"}};
    // MIDI modules go to slots 2 and then 7, because each pass adds 5.
    int slot = 2;
    for (const auto& [text, type] : items)
    {
        auto* empty = midiEmptySlotAt(slot);
        menuAction(empty->componentMenu, text)();
        auto module = processor->registry.findMidiComponent(slot);
        ASSERT_NE(module, nullptr) << text;
        EXPECT_EQ(module->toValueTree().getProperty("type").toString(), type);
        const auto& active = processor->synth.activeMidiComponents();
        EXPECT_NE(std::find(active.begin(), active.end(), module.get()), active.end());
        // Slot numbers start at 1, so slot n is item n - 1.
        auto* panel = dynamic_cast<MidiControl*>(layout->midiGrid.items[(size_t)slot - 1].get());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->module, module);
        slot += 5;
    }
    EXPECT_EQ(layout->getMidiControls().size(), 2);
}

TEST_F(MainLayoutTest, PasteMakesIndependentCopiesOfTheClipboard)
{
    auto envelope = addModule("Envelope", 3);
    makeLayout();

    // Nothing copied, no type, or a type the factory does not know: the slot stays empty.
    for (const auto& clipboard : {juce::ValueTree(), juce::ValueTree("juce::Component"),
                                  juce::ValueTree("juce::Component").setProperty("type", "Theremin", nullptr)})
    {
        // Each clipboard on its own must leave slot 12 empty and the registry at its single
        // Envelope.
        layout->clipboard = clipboard;
        menuAction(emptySlotAt(12)->componentMenu, "PASTE")();
        EXPECT_NE(emptySlotAt(12), nullptr);
        EXPECT_EQ(processor->registry.components.size(), 1u);
    }

    // The tree is changed before pasting, so the copies can be told apart from the original by
    // name and attack.
    auto tree = envelope->toValueTree();
    tree.setProperty("attack", 1.25f, nullptr);
    tree.setProperty("name", "Slow", nullptr);
    layout->clipboard = tree;
    menuAction(emptySlotAt(12)->componentMenu, "PASTE")();
    menuAction(emptySlotAt(13)->componentMenu, "PASTE")();

    for (int slot : {12, 13})
    {
        auto copy = processor->registry.findComponent(slot);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, envelope);
        EXPECT_EQ(copy->name, "Slow");
        EXPECT_EQ((float)copy->toValueTree().getProperty("attack"), 1.25f);
        EXPECT_EQ(controlAt(slot)->module, copy);
        EXPECT_TRUE(isActive(copy.get()));
    }
    // Two pastes from one clipboard give two distinct modules.
    EXPECT_NE(processor->registry.findComponent(12), processor->registry.findComponent(13));
    // The original keeps its slot and name, so pasting did not touch it.
    EXPECT_EQ(envelope->id, 3);
    EXPECT_NE(envelope->name, "Slow");

    // A copied Sequencer pastes into a MIDI slot, though the menu never offers one.
    auto sequencer = createMidiComponent(&processor->synth, "Sequencer");
    // The clipboard comes from a Sequencer made outside the registry.
    layout->midiClipboard = sequencer->toValueTree();
    menuAction(midiEmptySlotAt(9)->componentMenu, "PASTE")();
    auto pasted = processor->registry.findMidiComponent(9);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->toValueTree().getProperty("type").toString(), "Sequencer");
}

TEST_F(MainLayoutTest, MenuActionOfAReplacedSlotDoesNothing)
{
    makeLayout();
    // Both actions are captured while slot 7 is still empty, then kept after the Mixer replaces
    // it.
    auto stale = menuAction(emptySlotAt(7)->componentMenu, "Oscillator");
    auto stalePaste = menuAction(emptySlotAt(7)->componentMenu, "PASTE");
    menuAction(emptySlotAt(7)->componentMenu, "Mixer")();
    ASSERT_EQ(processor->registry.components.size(), 1u);

    // A filled clipboard means the stale paste would have something to paste if it still acted.
    layout->clipboard = processor->registry.components[0]->toValueTree();
    stale();
    stalePaste();
    EXPECT_EQ(processor->registry.components.size(), 1u);
    EXPECT_EQ(processor->registry.findComponent(7)->name, "Mixer");

    // A replaced MIDI slot stays alive among the layout's items, yet its menu is dead too.
    auto staleMidi = menuAction(midiEmptySlotAt(2)->componentMenu, "Transposer");
    // Both MIDI actions come from the same slot 2, and the second replaces the slot before the
    // first is run.
    menuAction(midiEmptySlotAt(2)->componentMenu, "Tuning Remapper")();
    staleMidi();
    EXPECT_EQ(processor->registry.midiComponents.size(), 1u);

    // A slot released by a rebuild while its menu was open.
    auto released = menuAction(emptySlotAt(20)->componentMenu, "Phaser");
    layout->rebuildAudioGrid();
    released();
    EXPECT_EQ(processor->registry.findComponent(20), nullptr);
}

TEST_F(MainLayoutTest, MoveTakesTheModuleToTheClickedEmptySlot)
{
    auto moved = addModule("Oscillator", 5);
    auto target = addModule("Amplifier", 9);
    // The connection is made before the layout exists, so the move must carry it along.
    processor->registry.connect(*moved, target->inputs.at(0));
    makeLayout();

    // Starting a move records the source slot and marks every empty slot as a drop target.
    layout->beginMove(controlAt(5));
    EXPECT_TRUE(layout->moveMode);
    EXPECT_EQ(layout->moveFromSlot, 5);
    for (const auto& item : layout->audioGrid.items)
        if (auto* slot = dynamic_cast<EmptySlot*>(item.get()))
        {
            EXPECT_TRUE(slot->markedAsDropTarget);
        }

    // A click on a panel's position (a replaced slot) leaves the move pending.
    juce::Component::SafePointer<EmptySlot> replaced(emptySlotAt(30));
    auto keep = layout->audioGrid.items[29];
    layout->setAudioSlot(30, layout->createControl(addModule("Mixer", 30), 30));
    click(*replaced.getComponent());
    EXPECT_TRUE(layout->moveMode);

    // Clicking a live empty slot completes the move.
    click(*emptySlotAt(20));
    EXPECT_EQ(moved->id, 20);
    ASSERT_NE(controlAt(20), nullptr);
    EXPECT_EQ(controlAt(20)->module, moved);
    EXPECT_NE(emptySlotAt(5), nullptr);
    EXPECT_FALSE(layout->moveMode);
    EXPECT_EQ(layout->movingControl, nullptr);
    EXPECT_EQ(layout->moveFromSlot, -1);
    EXPECT_FALSE(anyDropTarget());
    // The moved module keeps its connection to the Amplifier's first input.
    ASSERT_EQ(moved->connections.size(), 1u);
    EXPECT_EQ(moved->connections.items()[0]->destination, target->inputs[0].get());
    // The signal-flow model names the module by its new slot.
    EXPECT_EQ(processor->registry.graphNodes.front().id, "20");
    // No menu opened for the completing click.
    EXPECT_EQ(style.menusOpened, 0);
}

// The move never reaches a panel that is gone: removing it, loading a preset or rebuilding the
// grid cancels the move, and an incomplete move state only resets on the next click.
TEST_F(MainLayoutTest, MoveIsCancelledWhenItsPanelGoes)
{
    addModule("Oscillator", 5);
    makeLayout();

    layout->beginMove(controlAt(5));
    // Replacing the moving panel with an empty slot cancels the move and clears the marks.
    layout->setAudioSlot(5, std::make_shared<EmptySlot>(5, layout.get())); // the panel's "X"
    EXPECT_FALSE(layout->moveMode);
    EXPECT_EQ(layout->movingControl, nullptr);
    EXPECT_FALSE(anyDropTarget());

    layout->rebuildAudioGrid();
    layout->beginMove(controlAt(5));
    // Clearing the panels while a move is pending also cancels it and empties both grids and the
    // control list.
    layout->clearPanels();
    EXPECT_FALSE(layout->moveMode);
    EXPECT_TRUE(layout->audioGrid.items.empty());
    EXPECT_TRUE(layout->midiGrid.items.empty());
    EXPECT_TRUE(layout->getControls().isEmpty());

    // Both grids have to be rebuilt after clearPanels before a new move can begin.
    layout->rebuildAudioGrid();
    layout->rebuildMidiGrid();
    layout->beginMove(controlAt(5));
    layout->rebuildAudioGrid();
    EXPECT_FALSE(layout->moveMode);
    EXPECT_FALSE(anyDropTarget());

    // A move flag with no moving panel is reset by the next click, without moving the module in
    // slot 5 or opening a menu.
    layout->moveMode = true; // set without a panel
    click(*emptySlotAt(8));
    EXPECT_FALSE(layout->moveMode);
    EXPECT_EQ(processor->registry.findComponent(5)->id, 5);
    EXPECT_EQ(style.menusOpened, 0);
}

TEST_F(MainLayoutTest, ClickWithoutMoveOpensTheModuleMenu)
{
    makeLayout();
    click(*emptySlotAt(4));
    // The fixture's style counts menus opened. Each click outside move mode opens one, whether the
    // slot is an audio or a MIDI slot.
    EXPECT_EQ(style.menusOpened, 1);
    click(*midiEmptySlotAt(4));
    EXPECT_EQ(style.menusOpened, 2);
}

TEST_F(MainLayoutTest, KeysSwitchGridsResetModulesAndOpenTheGraph)
{
    // The ConstantSource in slot 2 counts its resets, so a reset can be observed.
    auto counting = std::make_shared<ConstantSource>();
    counting->id = 2;
    processor->registry.addComponent(counting);
    makeLayout();
    const int resetsBefore = counting->resets;

    auto key = [](int code, juce::ModifierKeys mods, juce::juce_wchar text)
    { return juce::KeyPress(code, mods, text); };
    const juce::ModifierKeys none, shift(juce::ModifierKeys::shiftModifier);

    // Upper case and other keys do nothing and travel on.
    for (const auto& k : {key('V', shift, 'V'), key('R', shift, 'R'), key('G', shift, 'G'), key('x', none, 'x')})
        EXPECT_FALSE(layout->keyPressed(k)) << k.getTextDescription();
    EXPECT_FALSE(layout->showingMidiGrid);
    EXPECT_EQ(layout->presetBrowser.graphWindow, nullptr);

    auto* firstPanel = controlAt(2);
    // Each switch shows the other grid from its top, however far this one was scrolled.
    layout->viewport.setViewPosition(0, 900);
    ASSERT_EQ(layout->viewport.getViewPositionY(), 900);
    EXPECT_TRUE(layout->keyPressed(key('v', none, 'v')));
    EXPECT_TRUE(layout->showingMidiGrid);
    EXPECT_EQ(layout->viewport.getViewedComponent(), &layout->midiGrid);
    EXPECT_EQ(layout->viewport.getViewPositionY(), 0);
    EXPECT_TRUE(layout->keyPressed(key('v', none, 'v')));
    EXPECT_EQ(layout->viewport.getViewedComponent(), &layout->audioGrid);
    EXPECT_EQ(layout->viewport.getViewPositionY(), 0);
    // Switching grids back and forth keeps the same panel object.
    EXPECT_EQ(controlAt(2), firstPanel);

    // The reset reaches the modules through the audio thread's next block, never directly.
    for (const auto& k : {key('r', none, 'r'), key(juce::KeyPress::escapeKey, shift, 0)})
    {
        EXPECT_TRUE(layout->keyPressed(k));
        EXPECT_EQ(counting->resets, resetsBefore);
        processor->synth.handleResetRequest();
        EXPECT_EQ(counting->resets, resetsBefore + 1);
        counting->resets = resetsBefore;
    }

    EXPECT_TRUE(layout->keyPressed(key('g', none, 'g')));
    ASSERT_NE(layout->presetBrowser.graphWindow, nullptr);
    EXPECT_TRUE(layout->presetBrowser.graphWindow->isVisible());
    auto* window = layout->presetBrowser.graphWindow.get();
    // Closing hides the window but keeps it, so 'g' shows that same window again.
    window->closeButtonPressed();
    EXPECT_TRUE(layout->keyPressed(key('g', none, 'g')));
    EXPECT_EQ(layout->presetBrowser.graphWindow.get(), window);
    EXPECT_TRUE(window->isVisible());
}
} // namespace

namespace
{
// Copy, move and remove as the panels' lower bars do them.
TEST_F(MainLayoutTest, LowerBarCopiesMovesAndRemovesThroughTheGrid)
{
    auto osc = addModule("Oscillator", 5);
    auto amp = addModule("Amplifier", 9);
    processor->registry.connect(*osc, amp->inputs.at(0));
    makeLayout();

    // Presses the lower bar's copy-move button at (4, 4). The left button copies the module, and
    // the right button starts a move.
    auto press = [](Control& panel, juce::ModifierKeys::Flags button)
    {
        auto& bar = panel.lowerBar;
        bar.mouseDown(uitest::mouseEvent(bar.copyMoveButton, {4.0f, 4.0f}, juce::ModifierKeys(button)));
    };

    press(*controlAt(5), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(layout->clipboard.getProperty("type").toString(), "Oscillator");
    menuAction(emptySlotAt(12)->componentMenu, "PASTE")();
    ASSERT_NE(controlAt(12), nullptr);
    EXPECT_NE(controlAt(12)->module, osc);
    // A paste copies the module without its connections.
    EXPECT_TRUE(controlAt(12)->module->connections.empty());

    press(*controlAt(5), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE(layout->moveMode);
    EXPECT_TRUE(anyDropTarget());
    click(*emptySlotAt(20));
    EXPECT_EQ(osc->id, 20);
    EXPECT_EQ(controlAt(20)->module, osc);
    EXPECT_EQ(osc->connections.size(), 1u);

    // "X" on the panel of a pending move ends the move with the panel.
    press(*controlAt(9), juce::ModifierKeys::rightButtonModifier);
    controlAt(9)->lowerBar.removeButton.triggerClick();
    // Removal is applied later, so messages are pumped until slot 9 is empty.
    ASSERT_TRUE(uitest::pumpUntil([&] { return emptySlotAt(9) != nullptr; }));
    EXPECT_FALSE(layout->moveMode);
    EXPECT_FALSE(anyDropTarget());
    EXPECT_EQ(processor->registry.findComponent(9), nullptr);
    EXPECT_NE(emptySlotAt(9), nullptr);
    // Removing the Amplifier drops the Oscillator's connection to its input.
    EXPECT_TRUE(osc->connections.empty());
    // What remains are the moved Oscillator in slot 20 and the pasted copy in slot 12.
    EXPECT_EQ(layout->getControls().size(), 2);
}
} // namespace

namespace
{
TEST_F(MainLayoutTest, EmptySlotsDrawTheirMarks)
{
    makeLayout();
    EmptySlot slot(3, layout.get());
    MidiEmptySlot midi(3, layout.get());
    slot.setSize(250, 300);
    midi.setSize(250, 300);

    // The "+" crosses at the centre; the box is black inside; the outline runs along the edge.
    auto sample = [](juce::Component& c)
    {
        const auto image = uitest::snapshot(c);
        // Samples the centre of the "+", a point inside the box, and the middle of the top edge of
        // a 250 by 300 slot.
        return std::make_tuple(image.getPixelAt(125, 150), image.getPixelAt(40, 60), image.getPixelAt(125, 0));
    };
    const auto red = juce::Colour(0xffff0000), white = juce::Colours::white, black = juce::Colours::black;

    auto [plus, inside, edge] = sample(slot);
    EXPECT_TRUE(uitest::sameColour(plus, white, 40));
    EXPECT_TRUE(uitest::sameColour(inside, black));
    // Unmarked, the outline is more blue than red, and marking it as a drop target turns the "+"
    // and the outline red.
    EXPECT_GT(edge.getBlue(), edge.getRed());

    slot.markedAsDropTarget = true;
    std::tie(plus, inside, edge) = sample(slot);
    EXPECT_TRUE(uitest::sameColour(plus, red, 40));
    EXPECT_GT(edge.getRed(), edge.getBlue() + 20);

    auto [midiPlus, midiInside, midiEdge] = sample(midi);
    EXPECT_TRUE(uitest::sameColour(midiPlus, white, 40));
    EXPECT_TRUE(uitest::sameColour(midiInside, black));
    // The MIDI slot's outline is twice as thick, so its edge shows brighter.
    slot.markedAsDropTarget = false;
    EXPECT_GT(midiEdge.getBrightness(), std::get<2>(sample(slot)).getBrightness());
}
} // namespace

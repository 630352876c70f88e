/*
 * Exercises the MIDI module panels on a rig that joins a headless processor to the main layout.
 * Each module type gets its panel from the panel table. A panel's top bar shows and writes the
 * receive mask, send channel and bypass. Its lower bar copies the module to the layout's MIDI
 * clipboard or removes it, and its Full button opens an editor window. The fixture places a
 * transposer in slot 4, and the rig's click and choose helpers finish handling before the checks
 * run. The last test follows a module through the grid, from an empty slot's menu through paste,
 * bypass, removal and a playing sequencer's step lights.
 */
#include "modules/Sequencer.h"
#include "modules/Transposer.h"
#include "modules/TuningRemapper.h"
#include "ui/editors/TransposerFullControls.h"
#include "ui/panels/SequencerControl.h"
#include "ui/panels/TransposerControl.h"
#include "ui/panels/TuningRemapperControl.h"

#include "MidiPanelRig.h"

#include <algorithm>

namespace
{
// Returns the 1-based channel numbers whose toggles are on, since button i stands for channel i +
// 1. An all-off bar gives an empty vector.
std::vector<int> channelsShown(const MidiControlTopBar& bar)
{
    std::vector<int> on;
    for (int i = 0; i < bar.channelButtons.size(); ++i)
        if (bar.channelButtons[i]->getToggleState())
            on.push_back(i + 1);
    return on;
}

// Every test starts with a transposer registered in slot 4.
struct MidiControlTest : public ::testing::Test
{
    MidiPanelRig rig;
    std::shared_ptr<Transposer> module = rig.add<Transposer>(4);
};
} // namespace

TEST_F(MidiControlTest, EveryMidiModuleGetsItsOwnPanel)
{
    auto remapper = rig.add<TuningRemapper>(5);
    auto sequencer = rig.add<Sequencer>(6);
    EXPECT_NE(rig.panelFor<TransposerControl>(module), nullptr);
    EXPECT_NE(rig.panelFor<TuningRemapperControl>(remapper), nullptr);
    auto panel = rig.panelFor<SequencerControl>(sequencer);
    ASSERT_NE(panel, nullptr);
    // The panel takes its slot from the module's id, and its display name is the type name
    // followed by that slot.
    EXPECT_EQ(panel->slot, 6);
    EXPECT_EQ(panel->displayName, "Sequencer 6");
    EXPECT_EQ(panel->topBar.nameLabel.getText(), "Sequencer 6");
}

TEST_F(MidiControlTest, ChannelTogglesShowTheMaskTheyWereMadeWith)
{
    // Bit n - 1 of the mask is channel n. 0x8001 sets bits 0 and 15, giving channels 1 and 16.
    // 0x00F0 sets bits 4 to 7, giving channels 5 to 8.
    const std::vector<std::pair<uint16_t, std::vector<int>>> cases{
        {0x0001, {1}}, {0x8001, {1, 16}}, {0x0000, {}}, {0x00F0, {5, 6, 7, 8}}};
    for (const auto& [mask, expected] : cases)
    {
        module->receivingMidiChannels = mask;
        // The bar reads the mask when it is built, so the mask is set before each bar is
        // constructed.
        MidiControlTopBar bar(module);
        EXPECT_EQ(channelsShown(bar), expected) << "mask " << mask;
        for (int n = 1; n <= 16; ++n)
            EXPECT_EQ(bar.channelButtons[n - 1]->getButtonText(), juce::String(n));
    }
}

TEST_F(MidiControlTest, ChannelTogglesAllAndNoneWriteTheReceiveMask)
{
    module->receivingMidiChannels = 0x00FF;
    auto panel = rig.panelFor<TransposerControl>(module);
    auto& bar = panel->topBar;
    EXPECT_EQ(bar.inChannelsLabel.getText(), "In Channels:");
    EXPECT_EQ(bar.allButton.getButtonText(), "All");
    EXPECT_EQ(bar.noneButton.getButtonText(), "None");
    EXPECT_EQ(bar.outChannelLabel.getText(), "Out Channel:");
    EXPECT_EQ(bar.fullButton.getButtonText(), "Full");
    EXPECT_EQ(panel->lowerBar.deleteButton.getButtonText(), "X");

    // Button 4 is channel 5, bit 0x10. Clicking it clears that bit (0x00FF to 0x00EF), and a
    // second click sets it again. Button 15 adds 0x8000, giving 0x80FF.
    click(*bar.channelButtons[4]);
    EXPECT_EQ(module->receivingMidiChannels.load(), 0x00EF);
    click(*bar.channelButtons[4]);
    EXPECT_EQ(module->receivingMidiChannels.load(), 0x00FF);
    click(*bar.channelButtons[15]);
    EXPECT_EQ(module->receivingMidiChannels.load(), 0x80FF);

    // None writes 0 and turns off every toggle. All writes 0xFFFF and turns on all 16.
    click(bar.noneButton);
    EXPECT_EQ(module->receivingMidiChannels.load(), 0);
    EXPECT_TRUE(channelsShown(bar).empty());
    click(bar.allButton);
    EXPECT_EQ(module->receivingMidiChannels.load(), 0xFFFF);
    EXPECT_EQ(channelsShown(bar).size(), 16u);
}

TEST_F(MidiControlTest, OutChannelMenuShowsAndWritesTheSendChannel)
{
    module->sendingMidiChannel = 3;
    MidiControlTopBar bar(module);
    auto& box = bar.outChannelBox;

    // The box holds 17 items: "Any" first with id 17, then "Ch 1" to "Ch 16" with ids 1 to 16. The
    // chosen id is the value stored as the send channel.
    ASSERT_EQ(box.getNumItems(), 17);
    EXPECT_EQ(box.getItemText(0), "Any");
    EXPECT_EQ(box.getItemId(0), 17);
    for (int n = 1; n <= 16; ++n)
    {
        EXPECT_EQ(box.getItemText(n), "Ch " + juce::String(n));
        EXPECT_EQ(box.getItemId(n), n);
    }
    EXPECT_EQ(box.getText(), "Ch 3");
    ASSERT_TRUE(uitest::pumpPostedMessages()); // the selection's own notification stores the same channel again
    EXPECT_EQ(module->sendingMidiChannel.load(), 3);

    // choose() selects by item text with a synchronous notification, so the new id is stored
    // before the next check.
    choose(box, "Any");
    EXPECT_EQ(module->sendingMidiChannel.load(), 17);
    choose(box, "Ch 16");
    EXPECT_EQ(module->sendingMidiChannel.load(), 16);

    // A send channel of 17 is shown as "Any".
    module->sendingMidiChannel = 17;
    MidiControlTopBar anyBar(module);
    EXPECT_EQ(anyBar.outChannelBox.getText(), "Any");
}

TEST_F(MidiControlTest, PowerButtonIsOnWhileTheModuleIsActive)
{
    auto panel = rig.panelFor<TransposerControl>(module);
    auto& power = panel->topBar.powerButton;
    // The power toggle is on while bypass is 0. A click sets bypass to 1, and a second click
    // returns it to 0.
    EXPECT_TRUE(power.getToggleState());
    click(power);
    EXPECT_FALSE(power.getToggleState());
    EXPECT_EQ(module->bypass.getValue(), 1.0f);
    click(power);
    EXPECT_EQ(module->bypass.getValue(), 0.0f);

    // A sequencer starts bypassed.
    auto sequencer = rig.add<Sequencer>(7);
    ASSERT_NE(sequencer->bypass.getValue(), 0.0f);
    EXPECT_FALSE(rig.panelFor<SequencerControl>(sequencer)->topBar.powerButton.getToggleState());

    // A bar built with no module.
    MidiControlTopBar noModule(nullptr);
    click(noModule.powerButton); // changes nothing and does not crash
}

TEST_F(MidiControlTest, BarsAndContentArea)
{
    auto panel = rig.panelFor<TransposerControl>(module);
    struct Case
    {
        int height;
        juce::Rectangle<int> top, lower, content;
    };
    // The top bar sits 2 px down and is 20 high. The lower bar ends 2 px above the bottom, and the
    // content fills the space between them. At 200: lower y = 200 - 2 - 20 = 178, content 178 - 22
    // = 156. At 30 the lower bar cannot start above 22, so it is 6 high and the content is empty.
    // At 1 every part collapses to 0 height at y 1.
    for (const auto& c : {Case{200, {0, 2, 1000, 20}, {0, 178, 1000, 20}, {0, 22, 1000, 156}},
                          Case{300, {0, 2, 1000, 20}, {0, 278, 1000, 20}, {0, 22, 1000, 256}},
                          Case{30, {0, 2, 1000, 20}, {0, 22, 1000, 6}, {0, 22, 1000, 0}},
                          Case{1, {0, 1, 1000, 0}, {0, 1, 1000, 0}, {0, 1, 1000, 0}}})
    {
        panel->setSize(1000, c.height);
        EXPECT_EQ(panel->topBar.getBounds(), c.top) << c.height;
        EXPECT_EQ(panel->lowerBar.getBounds(), c.lower) << c.height;
        EXPECT_EQ(panel->contentBounds, c.content) << c.height;
    }
}

TEST_F(MidiControlTest, TopBarTakesItsMinimumWidthsAndGivesTheRestToTheName)
{
    MidiControlTopBar bar(module);
    for (int width : {895, 1200})
    {
        bar.setSize(width, 20);
        EXPECT_EQ(bar.powerButton.getBounds(), juce::Rectangle<int>(4, 2, 25, 18));
        // At 895 px the name label gets 60, and every extra pixel goes to it: at 1200 it is 365.
        EXPECT_EQ(bar.nameLabel.getWidth(), 60 + width - 895);
        EXPECT_EQ(bar.fullButton.getRight(), width - 4);
        EXPECT_EQ(bar.fullButton.getWidth(), 60);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(bar.channelButtons[i]->getWidth(), 20);
        EXPECT_EQ(bar.channelButtons[1]->getX(), bar.channelButtons[0]->getRight());
        // The first channel button starts 8 px after the None button's right edge.
        EXPECT_EQ(bar.channelButtons[0]->getX(), bar.noneButton.getRight() + 4 + 4);
        // The Out Channel label starts 54 px after channel 16's right edge.
        EXPECT_EQ(bar.outChannelLabel.getX(), bar.channelButtons[15]->getRight() + 50 + 4);
    }

    MidiControlLowerBar lower(module);
    lower.setSize(1000, 20);
    EXPECT_EQ(lower.copyButton.getBounds(), juce::Rectangle<int>(4, 0, 60, 18));
    // The delete button is right-aligned: 1000 - 4 - 60 = 936.
    EXPECT_EQ(lower.deleteButton.getBounds(), juce::Rectangle<int>(936, 0, 60, 18));
    EXPECT_TRUE((bool)lower.copyButton.getProperties()["iconButton"]);
}

TEST_F(MidiControlTest, CopyPutsTheModuleStateOnTheMidiClipboard)
{
    module->transposeSemitones.setValue(-7.0f);
    auto panel = rig.panelFor<TransposerControl>(module);
    click(panel->lowerBar.copyButton);
    const auto& copied = rig.layout.midiClipboard;
    ASSERT_TRUE(copied.isValid());
    // The clipboard holds a tree equivalent to the module's own value tree, with its -7 semitones.
    EXPECT_TRUE(copied.isEquivalentTo(module->toValueTree()));
}

TEST_F(MidiControlTest, RemoveDetachesTheModuleAndLeavesAnEmptySlot)
{
    auto panel = rig.panelFor<TransposerControl>(module);
    auto& synth = rig.renderer.getProcessor().synth;
    ASSERT_EQ(synth.activeMidiComponents().size(), 1u);

    click(panel->lowerBar.deleteButton);

    EXPECT_TRUE(rig.registry().midiComponents.empty());
    EXPECT_TRUE(synth.activeMidiComponents().empty());
    // Grid items are indexed by slot - 1, so items[3] is slot 4.
    auto* empty = dynamic_cast<MidiEmptySlot*>(rig.layout.midiGrid.items[3].get());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->slot, 4);

    // The removed panel's alive flag is false and its parameter listeners are gone. A later write
    // to cents leaves its dial at 0.
    EXPECT_FALSE(*panel->alive);
    EXPECT_FALSE((bool)module->transposeOctave.uiListener);
    EXPECT_FALSE((bool)module->transposeCents.uiListener);
    module->transposeCents.setValue(30.0f);
    EXPECT_EQ(panel->centsDial.getValue(), 0.0);
}

// Real windows: the editor window opens, comes to the front, hides on close and is rebuilt on the
// next opening.
TEST_F(MidiControlTest, FullBuildsTheEditorOncePerOpening)
{
    auto panel = rig.panelFor<TransposerControl>(module);
    auto& window = panel->fullControlsWindow;
    EXPECT_FALSE(window.isVisible());

    click(panel->topBar.fullButton);
    auto* first = panel->fullEditor;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isAlwaysOnTop());
    EXPECT_EQ(window.getContentComponent(), first);
    // The window opens at 1500 x 750 with the editor as its content.
    EXPECT_EQ(window.getWidth(), 1500);
    EXPECT_EQ(window.getHeight(), 750);

    click(panel->topBar.fullButton);
    // A second click while the window is open keeps the same editor rather than building a new
    // one.
    EXPECT_EQ(panel->fullEditor, first);

    window.closeButtonPressed();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.getContentComponent(), first); // kept while hidden

    // The octave is changed while the window is hidden. The next opening builds a new editor from
    // the current model, so it reads 2.
    module->transposeOctave.setValue(2.0f);
    click(panel->topBar.fullButton);
    ASSERT_NE(panel->fullEditor, nullptr);
    EXPECT_NE(panel->fullEditor, first);
    EXPECT_EQ(window.getContentComponent(), panel->fullEditor);
    EXPECT_EQ(panel->fullEditor->octavesDial.getValue(), 2.0);

    auto* limits = window.getConstrainer();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->getMinimumWidth(), 900);
    EXPECT_EQ(limits->getMinimumHeight(), 600);
    EXPECT_EQ(limits->getMaximumWidth(), 10000);
}

namespace
{
// Runs the item of an empty MIDI slot's menu with the given text, as a user's choice does.
void chooseFromMenu(MidiEmptySlot& slot, const juce::String& text)
{
    // Walks the slot's menu items and runs the first one whose text matches, without showing the
    // menu. If nothing matches, the test fails.
    for (juce::PopupMenu::MenuItemIterator it(slot.componentMenu); it.next();)
        if (it.getItem().text == text)
        {
            it.getItem().action();
            return;
        }
    ADD_FAILURE() << "no menu item " << text;
}

// Casts the grid item at slot - 1. The result is null when that slot holds something other than
// Panel.
template <typename Panel> Panel* panelIn(MainLayout& layout, int slot)
{
    return dynamic_cast<Panel*>(layout.midiGrid.items[(size_t)slot - 1].get());
}
} // namespace

// The whole road through the grid: a module is placed, edited, copied, pasted as a second module,
// bypassed and removed; a pasted sequencer shows its playing step while the transport runs.
TEST(MidiGrid, ModulesArePlacedEditedCopiedPastedAndRemoved)
{
    MidiPanelRig rig;
    auto& layout = rig.layout;
    layout.setSize(1200, 800);

    auto* empty = panelIn<MidiEmptySlot>(layout, 2);
    ASSERT_NE(empty, nullptr);
    chooseFromMenu(*empty, "Transposer");
    auto* transposer = panelIn<TransposerControl>(layout, 2);
    ASSERT_NE(transposer, nullptr);
    transposer->semitonesDial.setValue(5.0, juce::sendNotificationSync);
    click(transposer->lowerBar.copyButton);

    // Pasting into slot 6 makes a new module with id 6 that carries the copied 5 semitones,
    // separate from the one in slot 2.
    chooseFromMenu(*panelIn<MidiEmptySlot>(layout, 6), "PASTE");
    auto* pasted = panelIn<TransposerControl>(layout, 6);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->module->id, 6);
    EXPECT_EQ(pasted->module->transposeSemitones.getValue(), 5.0f);
    EXPECT_NE(pasted->module, transposer->module);
    click(pasted->topBar.powerButton);
    EXPECT_TRUE(pasted->module->isBypassed());
    EXPECT_EQ(rig.registry().midiComponents.size(), 2u);

    // Removing slot 2 turns it back into an empty slot and leaves only the module with id 6
    // registered.
    click(transposer->lowerBar.deleteButton);
    EXPECT_NE(panelIn<MidiEmptySlot>(layout, 2), nullptr);
    ASSERT_EQ(rig.registry().midiComponents.size(), 1u);
    EXPECT_EQ(rig.registry().midiComponents[0]->id, 6);

    // A sequencer arrives by paste only.
    Sequencer copied;
    copied.id = 9;
    copied.bypass.setValue(0.0f);
    layout.midiClipboard = copied.toValueTree();
    chooseFromMenu(*panelIn<MidiEmptySlot>(layout, 9), "PASTE");
    auto* sequencer = panelIn<SequencerControl>(layout, 9);
    ASSERT_NE(sequencer, nullptr);
    // After one second of audio at 44100 samples, the test waits on the message loop until at
    // least one step light is on.
    rig.renderer.render(44100);
    ASSERT_TRUE(uitest::pumpUntil(
        [&]
        {
            return std::any_of(sequencer->stepIndicators.begin(), sequencer->stepIndicators.end(),
                               [](const auto& light) { return light.getToggleState(); });
        }));
}

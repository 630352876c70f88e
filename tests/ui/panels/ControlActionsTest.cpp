/*
 * Drives the actions on a panel's top and lower bars and reads the module state behind them: the
 * bypass switch, voice mode and MIDI receive channels, copy and move, rename and recolour. Each
 * test places a test module through PanelFrameRig and acts through the panel's widgets or
 * handlers. Several actions complete on the message loop, so the tests pump it until the expected
 * state appears.
 */
#include "support/UiTestSupport.h"
#include "ui/panels/FrameTestPanels.h"

#include <gtest/gtest.h>

namespace
{
class ControlActionsTest : public ::testing::Test
{
  protected:
    // A new panel for the module, as the grid builds one: the old panel goes first.
    void rebuildPanel(int slot, const std::shared_ptr<SynthComponent>& module)
    {
        // Putting an EmptySlot in first destroys the old panel before the new one is built, so the
        // new panel reads the module's current state when it is made.
        rig.layout->setAudioSlot(slot, std::make_shared<EmptySlot>(slot, rig.layout.get()));
        rig.layout->setAudioSlot(slot, std::make_shared<FrameTestControl>(module, rig.layout.get()));
    }

    PanelFrameRig rig;
};

TEST_F(ControlActionsTest, BypassSwitchFollowsTheParameter)
{
    auto module = rig.place(1, "Osc");
    // Set before rebuilding, 0.3 already shows the power as off; lowering it to 0.2 turns the
    // power on through the parameter's listener.
    module->bypass.setValue(0.3f);
    rebuildPanel(1, module);
    auto& power = rig.panel(1)->topBar.powerButton;
    EXPECT_FALSE(power.getToggleState());
    module->bypass.setValue(0.2f);
    EXPECT_TRUE(power.getToggleState());

    // A click sets bypass to 1.0 asynchronously, and the switch follows to off.
    power.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return module->bypass.getValue() == 1.0f; }));
    EXPECT_FALSE(power.getToggleState());

    // The panel's destruction hands the parameter back without a listener.
    rig.layout->setAudioSlot(1, std::make_shared<EmptySlot>(1, rig.layout.get()));
    // The EmptySlot destroys the panel, and the panel's bypass listener must go with it.
    EXPECT_FALSE(module->bypass.uiListener);
}

TEST_F(ControlActionsTest, VoiceModeAndReceiveChannels)
{
    auto module = rig.place(1, "Osc");
    module->polyphonyMode = Legato;
    rebuildPanel(1, module);
    auto& panel = *rig.panel(1);
    EXPECT_EQ(panel.lowerBar.voiceModeBox.getText(), "Legato");
    EXPECT_EQ(panel.lowerBar.voiceModeBox.getNumItems(), 3);

    // ID 3 selects Mono, and the change reaches the module asynchronously.
    panel.lowerBar.voiceModeBox.setSelectedId(3);
    ASSERT_TRUE(uitest::pumpUntil([&] { return module->getPolyphonyMode() == Mono; }));

    panel.setReceiveChannel(3, false);
    panel.setReceiveChannel(16, false);
    panel.setReceiveChannel(0, false);
    panel.setReceiveChannel(17, false);
    // Re-enabling channel 3 sets only bit 2 (0x7FFB becomes 0x7FFF), so channel n is bit n − 1.
    // Bit 15, which is channel 16's, stays clear.
    EXPECT_EQ(module->midiChannels.load(), 0x7FFB);
    panel.setReceiveChannel(3, true);
    EXPECT_EQ(module->midiChannels.load(), 0x7FFF);
}

TEST_F(ControlActionsTest, CopyAndMove)
{
    auto module = rig.place(5, "Osc", 2);
    rig.place(6, "Other");
    auto& panel = *rig.panel(5);
    module->midiConnections.push_back({17, 1, 0.5f});

    // A left press copies the module into the layout's clipboard as a tree holding its type, name
    // and MIDI connections, and does not enter move mode.
    panel.lowerBar.mouseDown(
        uitest::mouseEvent(panel.lowerBar.copyMoveButton, {}, juce::ModifierKeys::leftButtonModifier));
    const auto copied = rig.layout->clipboard;
    EXPECT_EQ(copied.getProperty("type").toString(), "ConstantSource");
    EXPECT_EQ(copied.getProperty("name").toString(), "Osc");
    EXPECT_TRUE(copied.getChildWithName("midiConnections").isValid());
    EXPECT_FALSE(rig.layout->moveMode);

    // A right press enters move mode from slot 5, with this panel as the one moving.
    panel.lowerBar.mouseDown(
        uitest::mouseEvent(panel.lowerBar.copyMoveButton, {}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE(rig.layout->moveMode);
    EXPECT_EQ(rig.layout->moveFromSlot, 5);
    EXPECT_EQ(rig.layout->movingControl, &panel);
    int marked = 0;
    for (const auto& item : rig.layout->audioGrid.items)
        if (auto* empty = dynamic_cast<EmptySlot*>(item.get()))
            marked += empty->markedAsDropTarget ? 1 : 0;
    // Every EmptySlot is marked as a drop target. Slots 5 and 6 hold modules, hence numAudioSlots
    // − 2.
    EXPECT_EQ(marked, MainLayout::numAudioSlots - 2);
}

TEST_F(ControlActionsTest, RenameTakesTrimmedTextsAndKeepsBlankOnes)
{
    auto module = rig.place(2, "Osc");
    module->abbreviatedName = "O";
    auto& panel = *rig.panel(2);
    auto& bar = panel.topBar;

    // Opens the dialog, checks that it starts with the current name, enters both texts and closes
    // the dialog with result, then waits until the window is gone.
    const auto rename = [&](const juce::String& name, const juce::String& abbreviation, int result)
    {
        bar.showRenameDialog();
        ASSERT_NE(bar.renameWindow, nullptr);
        EXPECT_EQ(bar.renameWindow->getTextEditorContents("rename"), juce::String(module->name));
        bar.renameWindow->getTextEditor("rename")->setText(name);
        bar.renameWindow->getTextEditor("abbrev")->setText(abbreviation);
        bar.renameWindow->exitModalState(result);
        ASSERT_TRUE(uitest::pumpUntil([&] { return bar.renameWindow == nullptr; }));
    };

    // Texts are trimmed, and a blank entry keeps the old value, so the abbreviation stays "O". The
    // label shows the name and the slot.
    rename("  Lead  ", "   ", 1);
    EXPECT_EQ(module->name, "Lead");
    EXPECT_EQ(module->abbreviatedName, "O");
    EXPECT_EQ(bar.nameLabel.getText(), "Lead 2");
    rename("   ", "Ld", 1);
    EXPECT_EQ(module->name, "Lead");
    EXPECT_EQ(module->abbreviatedName, "Ld");
    // A result of 0 discards both texts.
    rename("Ignored", "Ig", 0);
    EXPECT_EQ(module->name, "Lead");

    // The full-editor window keeps the title it was made with.
    EXPECT_EQ(panel.fullControlsWindow.getName(), "Osc 2");
}

TEST_F(ControlActionsTest, RecolourTakesOpaqueColoursFromItsSelectorOnly)
{
    auto module = rig.place(2, "Osc");
    auto& panel = *rig.panel(2);
    panel.topBar.showColourSelector();
    auto* selector = panel.topBar.colourSelector.getComponent();
    ASSERT_NE(selector, nullptr);

    // The 0x80 alpha is dropped: both the module colour and the panel's accent become the opaque
    // 0xffff2000.
    selector->setCurrentColour(juce::Colour(0x80ff2000), juce::dontSendNotification);
    panel.topBar.changeListenerCallback(selector);
    EXPECT_EQ(module->colour, juce::Colour(0xffff2000));
    EXPECT_EQ(panel.style.accentColour, juce::Colour(0xffff2000));

    juce::ChangeBroadcaster stranger;
    module->colour = juce::Colour(0xff00ff00);
    // A callback from any broadcaster other than the selector changes nothing.
    panel.topBar.changeListenerCallback(&stranger);
    EXPECT_EQ(module->colour, juce::Colour(0xff00ff00));

    // The panel's outline follows at its next paint.
    panel.setBounds(0, 0, 250, 300);
    const auto image = uitest::snapshot(panel);
    const auto outline = image.getPixelAt(125, 2);
    EXPECT_GT(outline.getGreen(), 30);
    EXPECT_LT(outline.getRed(), 20);
}
} // namespace

/*
 * Drives a module's preset overlay and its save, apply and delete calls through a framed test
 * panel, then checks the files under the module type's preset folder, the name shown, the module's
 * state and any alert. A PanelFrameRig places a ConstantSource module named "Osc" in slot 4 and
 * hands back its FrameTestControl panel. Failures are forced by scoped helpers: a file size limit,
 * an undeletable file, a short lock wait, or presets held by another instance. Each alert is the
 * current modal PresetDialog; the tests close it with exitModalState and pump messages until it is
 * gone.
 */
#include "presets/PresetRootLock.h"
#include "presets/SafeFileName.h"
#include "support/PresetsHeldElsewhere.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScopedLockWait.h"
#include "support/ScopedUndeletableFile.h"
#include "support/UiTestSupport.h"
#include "ui/browser/PresetDialog.h"
#include "ui/editors/SingleMidiConnectionView.h"
#include "ui/kit/Style.h"
#include "ui/panels/FrameTestPanels.h"
#include "ui/panels/ModulePresetActions.h"

#include <gtest/gtest.h>

namespace
{
class ModulePresetPanelTest : public ::testing::Test
{
  protected:
    // Slot 4 becomes both the module's id and its grid slot. The panel is given a size so the
    // overlay's list has a width; the row-click tests measure their x positions from that width.
    void SetUp() override
    {
        module = rig.place(4, "Osc", 1);
        panel = rig.panel(4);
        panel->setBounds(0, 0, 250, 300);
    }

    // The folder holding this module type's presets. Saved names map to file names with spaces
    // turned into underscores, so "Bass 1" is stored as Bass_1.mpreset.
    juce::File folder() const { return modulePresetFolder("ConstantSource"); }

    // The rig owns the processor and the grid. The raw panel pointer points into that grid and is
    // valid only while the rig lives.
    PanelFrameRig rig;
    std::shared_ptr<ConstantSource> module;
    FrameTestControl* panel = nullptr;
};

TEST_F(ModulePresetPanelTest, SaveShowsAndFilesUnderTheModuleType)
{
    panel->openPresetOverlay();
    EXPECT_TRUE(panel->presetOverlay.isVisible());
    EXPECT_EQ(panel->presetOverlay.rows, juce::StringArray("No Preset"));

    // The name is trimmed before saving: "  Bass 1 " is shown as "Bass 1" and stored as
    // Bass_1.mpreset.
    panel->presetOverlay.searchBox.setText("  Bass 1 ", true);
    panel->presetOverlay.saveButton.triggerClick();
    // Pumping until the name shows means the save need not complete inside triggerClick.
    ASSERT_TRUE(uitest::pumpUntil([&] { return panel->presetName == "Bass 1"; }));

    EXPECT_TRUE(folder().getChildFile("Bass_1.mpreset").existsAsFile());
    EXPECT_EQ(panel->topBar.presetButton.getButtonText(), "Bass 1");
    EXPECT_EQ(module->modulePresetName, "Bass 1");
    // After a save, the new name's row is selected and the overlay stays open.
    EXPECT_EQ(panel->presetOverlay.presetList.getSelectedRow(), panel->presetOverlay.rows.indexOf("Bass 1"));
    EXPECT_TRUE(panel->presetOverlay.isVisible());

    // Keyed by type: a renamed module of the same type still lists it, in another panel too.
    auto other = rig.place(9, "Lead", 1);
    // The module in slot 9 has a different name but the same type, so it reads the same folder.
    rig.panel(9)->openPresetOverlay();
    EXPECT_TRUE(rig.panel(9)->presetOverlay.presetNames.contains("Bass 1"));

    // "No Preset" is the name of having none: never saved.
    panel->saveModulePreset("No Preset");
    // "   " trims to nothing. The single file left is Bass_1, which shows that neither this save
    // nor "No Preset" wrote anything.
    panel->saveModulePreset("   ");
    EXPECT_FALSE(folder().getChildFile("No_Preset.mpreset").exists());
    EXPECT_EQ(folder().findChildFiles(juce::File::findFiles, false).size(), 1);
}

TEST_F(ModulePresetPanelTest, ApplyRestoresStateButNotTheId)
{
    // Bypass and polyphony mode are changed after the save, so the apply has something to restore.
    module->bypass.setValue(1.0f);
    module->polyphonyMode = Mono;
    panel->saveModulePreset("Muted");
    module->bypass.setValue(0.0f);
    module->polyphonyMode = Poly;
    // The power button is on while bypass is 0, the opposite of the parameter.
    EXPECT_TRUE(panel->topBar.powerButton.getToggleState());

    panel->openPresetOverlay();
    // A click at x 10 lands on the row's name, which applies the preset. A click near the right
    // edge can delete, as SearchAndRowClicks shows.
    panel->presetOverlay.rowClicked(panel->presetOverlay.rows.indexOf("Muted"), 10);
    EXPECT_EQ(module->bypass.getValue(), 1.0f);
    EXPECT_EQ(module->getPolyphonyMode(), Mono);
    EXPECT_FALSE(panel->topBar.powerButton.getToggleState());
    EXPECT_EQ(module->id, 4);
    EXPECT_EQ(panel->presetName, "Muted");
    // Applying a preset closes the overlay.
    EXPECT_FALSE(panel->presetOverlay.isVisible());

    // "No Preset" only changes the shown name; a name no longer on disk changes nothing else.
    panel->openPresetOverlay();
    // Row 0 is "No Preset". Even near the right edge, clicking it only changes the shown name:
    // bypass keeps the value the last preset gave.
    panel->presetOverlay.rowClicked(0, panel->presetOverlay.presetList.getWidth() - 2);
    EXPECT_EQ(panel->presetName, "No Preset");
    EXPECT_EQ(module->bypass.getValue(), 1.0f);
    // "Gone" has no file. The module takes the name, but its polyphony mode is unchanged.
    panel->applyModulePreset("Gone");
    EXPECT_EQ(module->modulePresetName, "Gone");
    EXPECT_EQ(module->getPolyphonyMode(), Mono);
}

TEST_F(ModulePresetPanelTest, ApplyShowsTheFrameStateThePresetGave)
{
    const auto ownColour = module->colour;
    const juce::Colour presetColour(0xffff3030);
    module->polyphonyMode = Mono;
    // The panel should show the preset's frame state, so mode, channels, name and colour are
    // changed away from it before applying.
    module->midiChannels = 0x0005; // channels 1 and 3
    module->name = "Lead";
    module->colour = presetColour;
    panel->saveModulePreset("Lead");
    module->polyphonyMode = Poly;
    module->midiChannels = 0xFFFF;
    module->name = "Osc";
    module->colour = ownColour;

    panel->applyModulePreset("Lead");
    ASSERT_EQ(module->getPolyphonyMode(), Mono);
    EXPECT_EQ(panel->lowerBar.voiceModeBox.getText(), "Mono");
    const auto& channels = panel->midiConnectionsView.channelButtons;
    // Bit n-1 of the mask stands for channel n, so only the buttons for 1 and 3 are on.
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ(channels[(size_t)n - 1]->getToggleState(), n == 1 || n == 3) << n;
    // The name label joins the preset's name to the module id 4.
    EXPECT_EQ(panel->topBar.nameLabel.getText(), "Lead 4");
    // The preset's colour reaches the panel through its look and feel's outline colour.
    EXPECT_EQ(panel->getLookAndFeel().findColour(juce::ComboBox::outlineColourId), presetColour);

    // Showing the state wrote nothing back.
    uitest::pumpMessages(20);
    EXPECT_EQ(module->getPolyphonyMode(), Mono);
    EXPECT_EQ(module->midiChannels.load(), 0x0005);
}

TEST_F(ModulePresetPanelTest, ApplyRebuildsTheOpenMidiConnectionView)
{
    using Routes = std::vector<MidiConnection>;
    // The saved preset holds a single route with source 17, which the row labels "Velocity".
    module->midiConnections.assign({{17, 0, 1.0f}});
    panel->saveModulePreset("Velocity");
    module->midiConnections.assign({{0, 0, 1.0f}, {1, 0, 0.5f}});
    // The view is opened with two rows so the test can see whether apply rebuilds it.
    panel->toggleMidiConnectionsView();
    auto& rows = panel->midiConnectionsView.container;
    ASSERT_EQ(rows.getNumChildComponents(), 2);

    panel->applyModulePreset("Velocity");
    ASSERT_EQ(module->midiConnections.items(), (Routes{{17, 0, 1.0f}}));
    // Apply leaves one row for the one route, not the two that were shown before.
    ASSERT_EQ(rows.getNumChildComponents(), 1);
    auto* row = dynamic_cast<SingleMidiConnectionView*>(rows.getChildComponent(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->sourceLabel.getText(), "Velocity");

    // The rows act on the routes they show.
    row->scaleSlider.setValue(50.0, juce::sendNotificationSync);
    EXPECT_EQ(module->midiConnections.items(), (Routes{{17, 0, 0.5f}}));
    // The delete may land on a later pass of the message loop, so the test pumps for it.
    row->deleteButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return module->midiConnections.empty(); }));
}

TEST_F(ModulePresetPanelTest, SearchAndRowClicks)
{
    for (const char* name : {"Pad 1", "Warm PAD", "Lead"})
        panel->saveModulePreset(name);
    panel->openPresetOverlay();
    auto& overlay = panel->presetOverlay;
    // The search ignores case, so "pad" matches "Pad 1" and "Warm PAD". "No Preset" stays first
    // whatever the filter.
    overlay.searchBox.setText("pad", true);
    // Nothing checks the result of this wait; the next line checks the rows.
    uitest::pumpUntil([&] { return overlay.rows.size() == 3; });
    EXPECT_EQ(overlay.rows, juce::StringArray("No Preset", "Pad 1", "Warm PAD"));

    std::vector<std::string> deleted;
    const auto onDelete = overlay.onDelete;
    overlay.onDelete = [&](const juce::String& n) { deleted.push_back(n.toStdString()); };
    const int w = overlay.presetList.getWidth();
    // x = w-18 on row 1 hits the delete area. x = w-1 on row 0 deletes nothing, because "No
    // Preset" has no file. Only "Pad 1" is recorded.
    overlay.rowClicked(1, w - 18);
    overlay.rowClicked(0, w - 1);
    EXPECT_EQ(deleted, std::vector<std::string>{"Pad 1"});
    overlay.onDelete = onDelete;

    // Deleting the shown preset shows "No Preset"; deleting another leaves the name alone.
    panel->applyModulePreset("Lead");
    panel->deleteModulePreset("Pad 1");
    EXPECT_EQ(panel->presetName, "Lead");
    // Deleting the preset that is shown resets both the panel's name and the module's name.
    panel->deleteModulePreset("Lead");
    EXPECT_EQ(panel->presetName, "No Preset");
    EXPECT_EQ(module->modulePresetName, "No Preset");
    // After a delete, the overlay reads the folder again; only "Warm PAD" is left.
    EXPECT_EQ(overlay.presetNames, juce::StringArray("Warm PAD"));
    EXPECT_FALSE(folder().getChildFile("Lead.mpreset").exists());
}

TEST_F(ModulePresetPanelTest, ASharedFileNameAsksBeforeReplacingAndDeleteTakesTheEntrysOwnFile)
{
    panel->saveModulePreset("Warm Pad");
    const auto shared = folder().getChildFile("Warm_Pad.mpreset");
    ASSERT_TRUE(shared.existsAsFile());

    // "Warm_Pad" would take the file of "Warm Pad": the panel asks first.
    panel->saveModulePreset("Warm_Pad");
    ASSERT_NE(panel->overwriteDialog, nullptr);
    // Result 0 declines. The file still holds the "Warm Pad" entry.
    panel->overwriteDialog->exitModalState(0);
    uitest::pumpUntil([&] { return panel->overwriteDialog == nullptr; });
    EXPECT_EQ(modulePresetActions::loadNames(panel->modulePresets, *module), juce::StringArray("Warm Pad"));

    panel->saveModulePreset("Warm_Pad");
    ASSERT_NE(panel->overwriteDialog, nullptr);
    // Result 1 accepts. The list now reads the name stored inside the file, "Warm_Pad", which
    // shows that names come from the file's content.
    panel->overwriteDialog->exitModalState(1);
    ASSERT_TRUE(uitest::pumpUntil([&] { return panel->presetName == "Warm_Pad"; }));
    EXPECT_EQ(modulePresetActions::loadNames(panel->modulePresets, *module), juce::StringArray("Warm_Pad"));

    // A preset whose file carries a number is deleted from that file, not from the plain name's.
    ModulePresetList list;
    list.moduleType = "ConstantSource";
    // An entry named "Warm Pad" goes into the numbered file. Its name no longer matches its file
    // name, so delete must look up the entry's own file.
    auto numbered = ModulePreset::fromModule("Warm Pad", *module);
    ASSERT_TRUE(numbered.saveToFile(folder().getChildFile("Warm_Pad (2).mpreset")));
    panel->deleteModulePreset("Warm Pad");
    EXPECT_FALSE(folder().getChildFile("Warm_Pad (2).mpreset").exists());
    // The plain-named file, which holds "Warm_Pad", is left untouched.
    EXPECT_TRUE(shared.existsAsFile());
}

TEST_F(ModulePresetPanelTest, ASaveOrDeleteThatFailsSaysSoAndLeavesTheOverlayOpen)
{
    // Returns the current modal component as a PresetDialog, or null when none is shown or it is
    // of another kind.
    const auto shownAlert = [] { return dynamic_cast<PresetDialog*>(juce::Component::getCurrentlyModalComponent()); };
    const auto dismiss = [](PresetDialog* alert)
    {
        // The SafePointer becomes null once the dialog is deleted. The lambda reports whether that
        // happened within pumpUntil.
        juce::Component::SafePointer<PresetDialog> open(alert);
        alert->exitModalState(1);
        return uitest::pumpUntil([&open] { return open == nullptr; });
    };
    const juce::String advice = "\nCheck that the preset folder is writable and that the disk is not full.";
    // The editor makes its style the desktop's, which the alert windows take.
    Style style;
    uitest::ScopedDefaultLookAndFeel look{style};

    panel->openPresetOverlay();
    {
        // A file size limit of 0 makes the write fail. It is lifted when the scope ends, before
        // the alert is examined.
        ScopedFileSizeLimit full(0);
        ASSERT_TRUE(full.isActive());
        panel->saveModulePreset("Bass");
    }
    auto* failure = shownAlert();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->getName(), "Save Failed");
    EXPECT_EQ(failure->getMessage(), "Could not save the module preset 'Bass'." + advice);
    uitest::saveArtefact(uitest::snapshot(*failure), "panel-module-preset-save-failed.png");
    // After a failed save, the shown name stays "No Preset" and no file is made.
    EXPECT_EQ(panel->presetName, "No Preset");
    EXPECT_TRUE(panel->presetOverlay.isVisible());
    EXPECT_FALSE(folder().getChildFile("Bass.mpreset").exists());
    ASSERT_TRUE(dismiss(failure));

    // Deleting stays without a question; one whose file stays says so and keeps the name shown.
    panel->saveModulePreset("Bass");
    ASSERT_EQ(panel->presetName, "Bass");
    EXPECT_EQ(shownAlert(), nullptr);
    {
        // The skip leaves the test when the platform cannot stop this process from deleting the
        // file.
        ScopedUndeletableFile stuck(folder().getChildFile("Bass.mpreset"));
        if (!stuck.isActive())
            GTEST_SKIP() << "no way to keep this process from deleting a file";
        panel->deleteModulePreset("Bass");
    }
    failure = shownAlert();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->getName(), "Delete Failed");
    EXPECT_EQ(failure->getMessage(), "Could not delete the module preset 'Bass'." + advice);
    // After a failed delete, the name stays on the panel, on the module and in the list.
    EXPECT_EQ(panel->presetName, "Bass");
    EXPECT_EQ(module->modulePresetName, "Bass");
    EXPECT_EQ(panel->presetOverlay.presetNames, juce::StringArray("Bass"));
    EXPECT_TRUE(panel->presetOverlay.isVisible());
    ASSERT_TRUE(dismiss(failure));

    // Deleting a name whose file is already gone only rereads the list.
    ASSERT_TRUE(folder().getChildFile("Bass.mpreset").deleteFile());
    // The file is already gone, so there is no failure to report: the list is reread and the name
    // falls back to "No Preset".
    panel->deleteModulePreset("Bass");
    EXPECT_EQ(shownAlert(), nullptr);
    EXPECT_EQ(panel->presetName, "No Preset");
}

// Module presets lie in the preset folder too: while another instance is changing it, a save or a
// delete waits, then is refused with "Presets Busy" and changes nothing.
TEST_F(ModulePresetPanelTest, ASaveOrDeleteWhileAnotherInstanceChangesThePresetsSaysSoAndChangesNothing)
{
    Style style;
    uitest::ScopedDefaultLookAndFeel look{style};
    panel->openPresetOverlay();
    panel->saveModulePreset("Bass");
    ASSERT_EQ(panel->presetName, "Bass");
    // The file's content is kept so the test can show a refused save or delete did not rewrite it.
    const auto bass = folder().getChildFile("Bass.mpreset").loadFileAsString();

    // The lock wait is shortened to 50 ms, so each refusal comes quickly.
    const ScopedLockWait shortWait(std::chrono::milliseconds(50));
    // The presets root is held as another instance would hold it while changing presets.
    const PresetsHeldElsewhere elsewhere(rig.home.presets());
    ASSERT_TRUE(elsewhere.isHeld());
    // The save and the delete run in turn, and each must give the same refusal.
    for (const auto& [action, act] :
         {std::pair<const char*, std::function<void()>>{"save", [&] { panel->saveModulePreset("Lead"); }},
          {"delete", [&] { panel->deleteModulePreset("Bass"); }}})
    {
        SCOPED_TRACE(action);
        act();
        auto* alert = dynamic_cast<PresetDialog*>(juce::Component::getCurrentlyModalComponent());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->getName(), "Presets Busy");
        EXPECT_EQ(alert->getMessage(), presetsBusyText());
        juce::Component::SafePointer<PresetDialog> open(alert);
        alert->exitModalState(1);
        ASSERT_TRUE(uitest::pumpUntil([&open] { return open == nullptr; }));
        // Still one preset file with the same content: "Lead" was not written and "Bass" was not
        // deleted.
        EXPECT_EQ(folder().findChildFiles(juce::File::findFiles, false, "*.mpreset").size(), 1);
        EXPECT_EQ(folder().getChildFile("Bass.mpreset").loadFileAsString(), bass);
        EXPECT_EQ(panel->presetName, "Bass");
    }
}

// Module presets lie in the preset folder: something at its lock file that cannot be moved aside
// keeps a save and a delete out, and the alert names it, as the preset bar's do.
TEST_F(ModulePresetPanelTest, ASaveOrDeleteNamesALockFileInTheWayThatCannotBeMoved)
{
    Style style;
    uitest::ScopedDefaultLookAndFeel look{style};
    panel->openPresetOverlay();
    panel->saveModulePreset("Bass");
    ASSERT_EQ(panel->presetName, "Bass");
    // A directory sits where the presets root's lock file goes, and it is made unmovable.
    const auto lockFile = PresetRootLock::fileOf(rig.home.presets());
    ASSERT_TRUE(lockFile.createDirectory());
    const ScopedUndeletableFile unmovable(lockFile);
    if (!unmovable.isActive())
        GTEST_SKIP() << "the folder cannot be made unmovable here";
    // The file list taken before is compared after each attempt.
    const auto before = folder().findChildFiles(juce::File::findFiles, false);

    // Each title is also the dialog name the attempt is expected to raise.
    for (const auto& [title, act] :
         {std::pair<const char*, std::function<void()>>{"Save Failed", [&] { panel->saveModulePreset("Lead"); }},
          {"Delete Failed", [&] { panel->deleteModulePreset("Bass"); }}})
    {
        SCOPED_TRACE(title);
        act();
        auto* alert = dynamic_cast<PresetDialog*>(juce::Component::getCurrentlyModalComponent());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->getName(), title);
        // The message quotes the lock file's full path.
        EXPECT_TRUE(alert->getMessage().contains("'" + lockFile.getFullPathName() + "'")) << alert->getMessage();
        // The artefact name uses the title's first word in lower case, "save" or "delete".
        uitest::saveArtefact(uitest::snapshot(*alert),
                             "panel-module-preset-" +
                                 juce::String(title).upToFirstOccurrenceOf(" ", false, false).toLowerCase() +
                                 "-lock-in-the-way.png");
        juce::Component::SafePointer<PresetDialog> open(alert);
        alert->exitModalState(1);
        ASSERT_TRUE(uitest::pumpUntil([&open] { return open == nullptr; }));
        EXPECT_EQ(folder().findChildFiles(juce::File::findFiles, false), before);
        EXPECT_EQ(panel->presetName, "Bass");
    }
}

TEST_F(ModulePresetPanelTest, NamesNeverLeaveTheFolder)
{
    // Every file under the presets root's "module presets" folder, searched recursively, must sit
    // directly in this type's folder.
    const auto presets = rig.home.presets().getChildFile("module presets");
    for (const char* name : {"../escape", "..", "a/b\\c", "~home", "/abs"})
    {
        panel->saveModulePreset(name);
        // The shown name is the name as typed. Only the file name is changed to keep it inside the
        // folder.
        EXPECT_EQ(panel->presetName, juce::String(name));
    }
    for (const auto& file : presets.findChildFiles(juce::File::findFiles, true))
        EXPECT_EQ(file.getParentDirectory(), folder()) << file.getFullPathName();
    panel->deleteModulePreset("../escape");
    // Five names were saved and one deleted, leaving four files. Each name therefore got a file of
    // its own, and "../escape" deleted its own file.
    EXPECT_EQ(folder().findChildFiles(juce::File::findFiles, false).size(), 4);
}
} // namespace

/*
 * Tests the preset bar inside a real plugin editor opened on the fixture's processor, checking its
 * layout and that its widgets change the engine, the on-disk preset store and the editor's audio
 * grid. Each test first seeds the store with storePreset and then calls openEditor, since the bar
 * reads the store and the current preset when the editor is built. Tests then use makeModule to
 * fill grid slots and clickAndWait for actions that finish on the message loop. The editor is
 * owned by the fixture and destroyed in TearDown before the base fixture's teardown.
 */
#include "support/PresetStoreBuilder.h"
#include "../editor/EditorFixture.h"
#include "BrowserTestSupport.h"
#include "JucePrinters.h"
#include "ui/browser/PresetBrowser.h"
#include "ui/browser/PresetBrowserWindow.h"
#include "ui/browser/SavePresetDialog.h"
#include "ui/editor/AudioPluginAudioProcessorEditor.h"
#include "ui/panels/ControlLowerBar.h"

// The preset bar as the editor window shows it: every widget in place, and its actions reaching
// the engine, the preset store and the grids of that editor.
namespace
{
class PresetBarInEditorTest : public EditorFixture
{
  protected:
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor;

    PresetBrowser& openEditor()
    {
        // The editor is created by the processor itself and put on the desktop with a title bar,
        // so isShowing() can be true for its children.
        editor.reset(dynamic_cast<AudioPluginAudioProcessorEditor*>(processor->createEditor()));
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
        layout.reset();
        return editor->mainLayout.presetBrowser;
    }

    // Slots are numbered from 1, so slot 1 is items[0]; at() throws for slot 0 or a slot past the
    // grid's end. The result is nullptr when the slot holds something other than a Control, such
    // as an EmptySlot.
    Control* panelAt(int slot)
    {
        return dynamic_cast<Control*>(editor->mainLayout.audioGrid.items.at((size_t)slot - 1).get());
    }

    // Makes a module from an empty slot's menu, as the user does.
    void makeModule(int slot, const juce::String& type)
    {
        auto* empty = dynamic_cast<EmptySlot*>(editor->mainLayout.audioGrid.items.at((size_t)slot - 1).get());
        // A failed ASSERT here only returns from this helper, and the calling test keeps running.
        ASSERT_NE(empty, nullptr);
        auto action = menuAction(empty->componentMenu, type);
        ASSERT_TRUE(action != nullptr) << type.toStdString();
        action();
        ASSERT_NE(panelAt(slot), nullptr);
    }

    // A user preset holding one module of the type in the slot, at a master volume, on disk.
    void storePreset(const juce::String& library, const juce::String& name, const std::string& type, int slot,
                     float volume)
    {
        const auto p = browsertest::presetWithModule(name, type, slot, volume);
        auto& store = processor->presetStore;
        // A missing library is created with a single bank named "Bank", which is the bank the
        // preset is then added to.
        if (store.findUserLibrary(library) == nullptr)
        {
            PresetLibrary lib;
            lib.name = library;
            PresetBank bank;
            bank.name = "Bank";
            lib.banks.add(bank);
            store.libraries.add(lib);
        }
        store.findUserLibrary(library)->findBank("Bank")->presets.add(p);
        // Every user library is written out, so the bar and browser see the preset as a file on
        // disk, not only in memory.
        ASSERT_TRUE(storebuilder::writeUserLibraries(store));
    }

    // triggerClick posts the click as an asynchronous message, so the message loop is pumped until
    // the caller's condition holds.
    static void clickAndWait(juce::Button& button, const std::function<bool()>& done)
    {
        button.triggerClick();
        ASSERT_TRUE(uitest::pumpUntil(done));
    }

    void TearDown() override
    {
        // The editor goes first because it refers to the processor that the base teardown
        // releases.
        editor = nullptr;
        EditorFixture::TearDown();
    }
};

TEST_F(PresetBarInEditorTest, TheEditorShowsTheWholeBarAcrossItsTop)
{
    processor->currentPreset = PresetLocation("Keys", "Soft", "Felt");
    auto& bar = openEditor();

    EXPECT_EQ(bar.getParentComponent(), &editor->mainLayout);
    EXPECT_TRUE(bar.isShowing());
    // The bar spans the editor's full width at 40 px high, and the grid's viewport starts right
    // below it.
    EXPECT_EQ(bar.getBounds(), juce::Rectangle<int>(0, 0, editor->getWidth(), 40));
    EXPECT_EQ(editor->mainLayout.viewport.getY(), 40);
    EXPECT_EQ(bar.presetButton.getButtonText(), "Felt (Keys/Soft)");

    const std::pair<juce::Component*, const char*> widgets[] = {
        {&bar.volumeSlider, "Vol"},    {&bar.panSlider, "Pan"},
        {&bar.previousButton, "<"},    {&bar.nextButton, ">"},
        {&bar.presetButton, ""},       {&bar.saveButton, "Save"},
        {&bar.deleteButton, "Delete"}, {&bar.graphButton, "Graph (G)"},
        {&bar.editButton, "Edit"},     {&bar.sidechainButton, "Sidechain"},
        {&bar.viewButton, "View (V)"}, {&bar.settingsButton, ""}};
    // Each widget must start at or after the previous one's right edge, which checks both their
    // left-to-right order and that none overlap.
    int lastRight = 0;
    for (const auto& [widget, text] : widgets)
    {
        SCOPED_TRACE(text);
        EXPECT_TRUE(widget->isShowing());
        EXPECT_GT(widget->getWidth(), 20);
        // y = 8 with height 24 leaves 8 px above and below inside the 40 px bar.
        EXPECT_EQ(widget->getY(), 8);
        EXPECT_EQ(widget->getHeight(), 24);
        EXPECT_GE(widget->getX(), lastRight);
        lastRight = widget->getRight();
        // An empty text entry skips the label check: the preset button's text is checked above,
        // and the settings button has none to check.
        if (auto* button = dynamic_cast<juce::TextButton*>(widget); button != nullptr && *text != 0)
            EXPECT_EQ(button->getButtonText(), text);
    }
    EXPECT_EQ(bar.volumeSlider.nameLabel.getText(), "Vol");
    EXPECT_EQ(bar.panSlider.nameLabel.getText(), "Pan");
    EXPECT_LE(lastRight, editor->getWidth() - 8);
}

TEST_F(PresetBarInEditorTest, VolumeAndPanSetTheEnginesMasterParameters)
{
    processor->synth.masterVolume.setValue(0.5f);
    storePreset("Lib", "Quiet", "Amplifier", 2, 0.1f);
    auto& bar = openEditor();
    // The slider shows gain in decibels: 0.5 gives 20·log10(0.5) ≈ -6.0 dB, and 0.25 gives about
    // -12.0 dB.
    EXPECT_EQ(bar.volumeSlider.valueLabel.getText(), "-6.0 dB");

    bar.volumeSlider.slider.setValue(0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(processor->synth.masterVolume.getValue(), 0.25f);
    EXPECT_EQ(bar.volumeSlider.valueLabel.getText(), "-12.0 dB");

    // Typed text is parsed back: "-20 dB" gives 10^(-20/20) = 0.1.
    bar.volumeSlider.valueLabel.setText("-20 dB", juce::sendNotificationSync);
    EXPECT_NEAR(processor->synth.masterVolume.getValue(), 0.1f, 1e-3f);
    bar.panSlider.valueLabel.setText("45", juce::sendNotificationSync);
    // Typing 45 into the pan label is expected to store 0.5 in the engine's master pan.
    EXPECT_NEAR(processor->synth.masterPan.getValue(), 0.5f, 1e-6f);
    EXPECT_EQ(bar.panSlider.valueLabel.getText(), "45");

    // A loaded preset's volume shows; a double-click still goes back to the editor's first one.
    bar.loadPreset({"Lib", "Bank", "Quiet"});
    EXPECT_EQ(bar.volumeSlider.valueLabel.getText(), "-20.0 dB");
    // The double-click resets to 0.5, the volume the engine had when the editor opened, not to the
    // 0.1 of the preset just loaded. The reset is applied asynchronously, so the test pumps the
    // loop.
    bar.volumeSlider.slider.mouseDoubleClick(uitest::mouseEvent(bar.volumeSlider.slider, {}, {}, 2));
    ASSERT_TRUE(uitest::pumpUntil([this] { return processor->synth.masterVolume.getValue() == 0.5f; }));
}

TEST_F(PresetBarInEditorTest, ASavedPatchComesBackThroughTheArrowsAndTheBrowserWindow)
{
    storePreset("Lib", "Other", "Envelope", 4, 0.3f);
    auto& bar = openEditor();
    makeModule(1, "Oscillator");
    processor->synth.masterVolume.setValue(0.6f);

    clickAndWait(bar.saveButton, [&bar] { return bar.dialogs.newest() != nullptr; });
    auto* save = dynamic_cast<SavePresetDialog*>(bar.dialogs.newest());
    ASSERT_NE(save, nullptr);
    save->getTextEditor("presetName")->setText("Mine");
    // browsertest::answer gives the dialog result 1, and the preset is saved under the User
    // library's Custom bank.
    ASSERT_TRUE(browsertest::answer(save, 1));
    EXPECT_EQ(bar.presetButton.getButtonText(), "Mine (User/Custom)");
    EXPECT_TRUE(browsertest::presetsOnDisk(*processor).contains("User|Custom|Mine"));

    // ">" replaces the patch and the grid with the next preset's; "<" brings the saved one back.
    clickAndWait(bar.nextButton, [this] { return processor->currentPreset.preset == "Other"; });
    // Loading a preset replaces the engine's modules as well as the grid panels, so slot 1 is
    // empty in both and slot 4 is filled in both.
    EXPECT_EQ(processor->registry.findComponent(1), nullptr);
    EXPECT_NE(processor->registry.findComponent(4), nullptr);
    EXPECT_EQ(panelAt(1), nullptr);
    EXPECT_NE(panelAt(4), nullptr);
    EXPECT_FLOAT_EQ(processor->synth.masterVolume.getValue(), 0.3f);

    clickAndWait(bar.previousButton, [this] { return processor->currentPreset.preset == "Mine"; });
    EXPECT_NE(processor->registry.findComponent(1), nullptr);
    EXPECT_NE(panelAt(1), nullptr);
    EXPECT_EQ(panelAt(4), nullptr);
    EXPECT_FLOAT_EQ(processor->synth.masterVolume.getValue(), 0.6f);

    // A row clicked in the browser window loads into this editor, and the bar follows.
    clickAndWait(bar.presetButton, [&bar] { return bar.browserWindow != nullptr; });
    ASSERT_TRUE(browsertest::clickPresetRow(bar.browserWindow->getContent(), "Other"));
    EXPECT_EQ(bar.presetButton.getButtonText(), "Other (Lib/Bank)");
    EXPECT_NE(panelAt(4), nullptr);
    EXPECT_EQ(bar.volumeSlider.valueLabel.getText(), volumeText(0.3f));
}

TEST_F(PresetBarInEditorTest, SidechainMenuSetsTheEnginesDestinationUntilItsPanelGoes)
{
    auto& bar = openEditor();
    makeModule(3, "Amplifier");
    auto amplifier = processor->registry.findComponent(3);
    ASSERT_NE(amplifier, nullptr);
    ASSERT_FALSE(amplifier->inputs.empty());

    const auto menu = bar.availableInputsMenu();
    const juce::String input(amplifier->inputs[0]->name);
    auto choose = menuAction(menu, input);
    ASSERT_TRUE(choose != nullptr);
    choose();
    EXPECT_EQ(processor->synth.sidechainDestination.load(), amplifier->inputs[0].get());
    // The tooltip names the chosen input and then its module's type and slot in brackets.
    EXPECT_EQ(bar.sidechainButton.getTooltip(), input + " (Amplifier 3)");

    // Removing the module's panel takes its input away; the button no longer names it.
    panelAt(3)->lowerBar.removeButton.onClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return processor->registry.findComponent(3) == nullptr; }));
    EXPECT_EQ(processor->registry.findComponent(3), nullptr);
    EXPECT_EQ(bar.sidechainButton.getTooltip(), "No sidechain destination");
    // With no destination, the bar's sidechain style also goes back to this accent colour.
    EXPECT_EQ(bar.sidechainStyle.accentColour, juce::Colour(0xff00d979));
}

} // namespace

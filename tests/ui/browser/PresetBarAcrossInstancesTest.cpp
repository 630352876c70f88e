#include "BrowserTestSupport.h"
#include "JucePrinters.h"
#include "presets/PresetSaver.h"
#include "support/PresetStoreBuilder.h"
#include "ui/browser/PresetBrowser.h"
#include "ui/browser/PresetBrowserWindow.h"
#include "ui/kit/Style.h"

#include <gtest/gtest.h>

using namespace storebuilder;

namespace
{
// The preset bar of one instance while other instances save into the same folders: another
// process (a store of its own), or another plug-in instance of this process (a processor over the
// same folders).
class PresetBarAcrossInstances : public ::testing::Test
{
  protected:
    TemporaryHome home;
    std::unique_ptr<AudioPluginAudioProcessor> processor = browsertest::makeProcessor(home);
    Style style;
    uitest::ScopedDefaultLookAndFeel scopedStyle{style};
    std::unique_ptr<PresetBrowser> bar;
    // Another process over the same folders.
    PresetStore elsewhere;

    // User library A holds "Alpha" (a pad) and "Charlie" (keys); library B holds "Zulu".
    void SetUp() override
    {
        auto& store = processor->presetStore;
        auto& a = addBank(addLibrary(store, "A"), "Bank");
        a.presets.add(preset("Alpha", "Pad"));
        a.presets.add(preset("Charlie", "Keys"));
        addBank(addLibrary(store, "B"), "Bank").presets.add(preset("Zulu", "Pad"));
        ASSERT_TRUE(writeUserLibraries(store));
        elsewhere.initialise(processor->factoryPresetDir, processor->userPresetDir);
        bar = std::make_unique<PresetBrowser>(processor.get(), nullptr);
    }

    void saveElsewhere(const juce::String& name, const juce::String& category, float volume = 0.5f)
    {
        PresetMetadata metadata;
        metadata.category = category;
        PresetData patch;
        patch.globalSettings.setProperty("volume", volume, nullptr);
        ASSERT_EQ(PresetSaver(elsewhere).save({name, "A", "Bank", metadata, {}}, patch).outcome,
                  PresetSaver::Outcome::saved);
    }

    static void click(PresetBrowserWindow::ListModel& model, const juce::String& text)
    {
        const int row = model.items.indexOf(text);
        ASSERT_GE(row, 0) << text;
        juce::Component dummy;
        model.listBoxItemClicked(row, uitest::mouseEvent(dummy, {}, juce::ModifierKeys::leftButtonModifier));
    }
};
} // namespace

TEST_F(PresetBarAcrossInstances, TheArrowsStepOntoWhatAnotherInstanceSaved)
{
    bar->loadPreset({"A", "Bank", "Alpha"});
    saveElsewhere("Bravo", "Pad", 0.7f);
    bar->nextPreset();
    EXPECT_EQ(bar->currentLocation, PresetLocation("A", "Bank", "Bravo"));
    EXPECT_FLOAT_EQ(processor->synth.masterVolume.getValue(), 0.7f);

    bar->loadPreset({"A", "Bank", "Charlie"});
    saveElsewhere("Bz", "Pad");
    bar->previousPreset();
    EXPECT_EQ(bar->currentLocation, PresetLocation("A", "Bank", "Bz"));
}

// The window's list, which the arrows follow, is built anew from its filters whenever it is shown,
// a filter changes or the arrows step.
TEST_F(PresetBarAcrossInstances, TheBrowserWindowShownAgainItsFiltersAndItsArrowsListWhatAnotherInstanceSaved)
{
    bar->presetButton.onClick();
    auto& content = bar->browserWindow->getContent();
    bar->browserWindow->closeButtonPressed();
    saveElsewhere("Bravo", "Pad");
    bar->presetButton.onClick();
    EXPECT_TRUE(names(content.browseList).contains("A|Bank|Bravo"));

    saveElsewhere("Delta", "Keys");
    click(content.categoryModel, "Keys");
    EXPECT_EQ(names(content.browseList), juce::StringArray("User|Default|Init", "A|Bank|Charlie", "A|Bank|Delta"));

    bar->loadPreset({"A", "Bank", "Delta"});
    saveElsewhere("Echo", "Keys");
    bar->nextPreset();
    EXPECT_EQ(bar->currentLocation, PresetLocation("A", "Bank", "Echo"));
}

// Two plug-in instances in one process share one store: what one saves the other lists at its next
// step, from the same memory. Each one's arrows follow its own browser window.
TEST_F(PresetBarAcrossInstances, InstancesOfOneProcessShareTheirPresetsButNotTheirBrowserLists)
{
    auto second = browsertest::makeProcessor(home);
    ASSERT_EQ(&second->presetStore, &processor->presetStore);
    PresetBrowser secondBar(second.get(), nullptr);

    bar->savePreset("Bravo", "A", "Bank", nullptr);
    secondBar.loadPreset({"A", "Bank", "Alpha"});
    secondBar.nextPreset();
    EXPECT_EQ(secondBar.currentLocation, PresetLocation("A", "Bank", "Bravo"));

    // This bar's window shows library B alone; the other bar still steps through every preset.
    bar->presetButton.onClick();
    auto& content = bar->browserWindow->getContent();
    for (int i = 0; i < content.libraryBox.getNumItems(); ++i)
        if (content.libraryBox.getItemText(i) == "B")
            content.libraryBox.setSelectedItemIndex(i, juce::sendNotificationSync);
    ASSERT_EQ(names(content.browseList), juce::StringArray("User|Default|Init", "B|Bank|Zulu"));
    secondBar.nextPreset();
    EXPECT_EQ(secondBar.currentLocation, PresetLocation("A", "Bank", "Charlie"));
    bar->previousPreset();
    EXPECT_EQ(bar->currentLocation, PresetLocation("B", "Bank", "Zulu"));
}

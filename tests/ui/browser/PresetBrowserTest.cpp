/*
 * Tests the editor's preset bar: its text helpers for preset names, volume in dB and pan, the
 * pixel layout of its controls, stepping through presets by name with wrap-around, loading a
 * preset, a refused load, and the grid-view toggle. The fixture extends EditorFixture. Each test
 * first puts presets into the processor's in-memory store through addLibrary, then builds the
 * editor with makeLayout, and then drives the bar through bar(). Results are read back from the
 * processor, the registry and the editor's grids.
 */
#include "ui/browser/PresetBrowser.h"
#include "../editor/EditorFixture.h"
#include "BrowserTestSupport.h"
#include "support/PatchTestModules.h"
#include "ui/browser/PresetBrowserWindow.h"
#include "ui/editor/SettingsWindow.h"
#include "ui/panels/MidiControl.h"

namespace
{
class PresetBrowserTest : public EditorFixture
{
  protected:
    // Forwards to browsertest::presetWithModule to get a preset holding one module of the given
    // type in the given slot; the volume defaults to 0.5.
    static Preset preset(const juce::String& name, const std::string& type, int slot, float volume = 0.5f)
    {
        return browsertest::presetWithModule(name, type, slot, volume);
    }

    // In memory, into the library and bank of those names when the store has them (the built-in
    // "Factory" and "Default"): a second library of a name would not outlast a refresh.
    void addLibrary(const juce::String& library, const juce::String& bank, const juce::Array<Preset>& presets)
    {
        auto& store = processor->presetStore;
        auto* lib = store.findLibrary(library);
        // A missing library is appended to the store, and the pointer is then taken to the stored
        // element, since the local copy `fresh` is not the object that is kept.
        if (lib == nullptr)
        {
            PresetLibrary fresh;
            fresh.name = library;
            store.libraries.add(fresh);
            lib = &store.libraries.getReference(store.libraries.size() - 1);
        }
        auto* b = lib->findBank(bank);
        if (b == nullptr)
        {
            PresetBank fresh;
            fresh.name = bank;
            // addBank returns the bank as stored in the library, so the presets below land in the
            // store and not in the local copy.
            b = lib->addBank(fresh);
        }
        // Appends without any name check, so a preset can sit beside one of the same name.
        b->presets.addArray(presets);
    }

    // Reads the bar out of the editor layout that makeLayout builds.
    PresetBrowser& bar() { return layout->presetBrowser; }
};

TEST(PresetBarTexts, VolumeAndPanTexts)
{
    // A default-constructed location is shown as the User/Default "Init".
    EXPECT_EQ(presetDisplayText(PresetLocation()), "Init (User/Default)");

    // Linear gain is shown in dB: 0.5 gives 20·log10(0.5) ≈ -6.02, so "-6.0 dB", and 0.1 gives
    // "-20.0 dB". A gain of 0.000009 (about -101 dB) is already shown as "-inf dB".
    const std::pair<float, const char*> volumes[] = {
        {0.0f, "-inf dB"}, {0.000009f, "-inf dB"}, {1.0f, "0.0 dB"}, {0.5f, "-6.0 dB"}, {0.1f, "-20.0 dB"}};
    for (const auto& [value, text] : volumes)
        EXPECT_EQ(volumeText(value), text) << value;

    // Typed text is read as attenuation: "12" and "-12" would both give 10^(-12/20) ≈ 0.2512, and
    // "6 dB" gives 0.5012. A bare "-" and a padded " 0 " give unity gain, and an empty string or
    // "-inf" gives silence.
    const std::pair<const char*, float> typed[] = {{"12", 0.2512f}, {"-6", 0.5012f}, {"6 dB", 0.5012f}, {"-", 1.0f},
                                                   {"", 0.0f},      {"-inf", 0.0f},  {" 0 ", 1.0f}};
    for (const auto& [text, value] : typed)
        EXPECT_NEAR(volumeFromText(text), value, 1e-4f) << text;

    // Pan is rounded to whole degrees, with halves rounded away from zero (0.5 to "1", -0.5 to
    // "-1"), and -0.36 gives "0" with no minus sign.
    const std::pair<float, const char*> pans[] = {
        {-90.0f, "-90"}, {45.0f, "45"}, {-0.36f, "0"}, {0.5f, "1"}, {-0.5f, "-1"}};
    for (const auto& [degrees, text] : pans)
        EXPECT_EQ(panText(degrees), text) << degrees;
}

TEST_F(PresetBrowserTest, LaysOutTheBarAcrossTheEditor)
{
    makeLayout(1250, 600);
    auto& b = bar();
    auto span = [](juce::Component& c) { return juce::Range<int>(c.getX(), c.getRight()); };
    // At 1250 wide, the volume slider spans 170 px from the 8 px margin. An 8 px gap leads to the
    // 150 px pan slider, the two 40 px step buttons follow with no gap, and the preset button
    // starts after a 16 px gap.
    EXPECT_EQ(span(b.volumeSlider), juce::Range<int>(8, 178));
    EXPECT_EQ(span(b.panSlider), juce::Range<int>(186, 336));
    EXPECT_EQ(span(b.previousButton), juce::Range<int>(336, 376));
    EXPECT_EQ(span(b.nextButton), juce::Range<int>(376, 416));
    EXPECT_EQ(span(b.presetButton), juce::Range<int>(432, 746));
    for (juce::Component* c : std::initializer_list<juce::Component*>{&b.volumeSlider, &b.presetButton})
    {
        EXPECT_EQ(c->getY(), 8);
        EXPECT_EQ(c->getHeight(), 24);
    }
    // The action row fills 762 to 1242 in its order.
    juce::Component* row[] = {&b.saveButton,      &b.deleteButton, &b.graphButton,   &b.editButton,
                              &b.sidechainButton, &b.viewButton,   &b.settingsButton};
    // Each action button starts right of the one before it and stays within 762 and 1242, which is
    // the editor width less its 8 px margin.
    for (size_t i = 0; i < std::size(row); ++i)
    {
        EXPECT_GE(row[i]->getX(), 762);
        EXPECT_LE(row[i]->getRight(), 1242);
        if (i > 0)
        {
            EXPECT_GT(row[i]->getX(), row[i - 1]->getX());
        }
    }

    // Narrower than its fixed widths: the row keeps its right edge, the preset button shrinks.
    b.setSize(700, 40);
    // The preset button is clamped to zero width rather than going negative, and the action row
    // still ends 8 px inside the new 700 px width.
    EXPECT_EQ(b.presetButton.getWidth(), 0);
    EXPECT_LE(b.settingsButton.getRight(), 692);
}

TEST_F(PresetBrowserTest, StepsThroughPresetsByNameAndWraps)
{
    // "Factory"/"Default" already exists in the store, so "pad" joins the built-in "Init" there.
    addLibrary("Factory", "Default", {preset("pad", "Oscillator", 2, 0.25f)});
    addLibrary("User", "Mine", {preset("Bass", "Envelope", 4), preset("arp", "Mixer", 6)});
    makeLayout();
    auto& b = bar();

    // From a location in no library, forward reaches the first and back the last.
    b.nextPreset();
    // Names are ordered without regard to case (arp, Bass, Init, pad), so the first forward step
    // lands on "arp". Loading it also sets the processor's current preset and the button text.
    EXPECT_EQ(b.currentLocation, PresetLocation("User", "Mine", "arp"));
    EXPECT_EQ(processor->currentPreset, b.currentLocation);
    EXPECT_EQ(b.presetButton.getButtonText(), "arp (User/Mine)");
    ASSERT_NE(controlAt(6), nullptr);
    // Loading replaces the grid's modules: only the control for slot 6 is left.
    EXPECT_EQ(layout->getControls().size(), 1);

    b.nextPreset();
    EXPECT_EQ(b.currentLocation.preset, "Bass");
    EXPECT_NE(controlAt(4), nullptr);
    // After "Bass" loads, the slot that "arp" used shows an empty-slot placeholder.
    EXPECT_EQ(emptySlotAt(6)->slot, 6);
    // The store's own "Init" sorts among them.
    b.nextPreset();
    EXPECT_EQ(b.currentLocation, PresetLocation("Factory", "Default", "Init"));
    b.nextPreset();
    EXPECT_EQ(b.currentLocation.preset, "pad");
    // The volume slider takes the loaded preset's volume.
    EXPECT_NEAR(b.volumeSlider.slider.getValue(), 0.25, 1e-6);
    b.nextPreset();
    // Past the last name, the step wraps to the first.
    EXPECT_EQ(b.currentLocation.preset, "arp");
    b.previousPreset();
    EXPECT_EQ(b.currentLocation.preset, "pad");

    // The arrow keys do the same.
    layout->keyPressed(juce::KeyPress(juce::KeyPress::leftKey));
    EXPECT_EQ(b.currentLocation.preset, "Init");
    layout->keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
    EXPECT_EQ(b.currentLocation.preset, "pad");

    // The browser window's list wins once it has built one: here its "Init" row, "arp" and "Bass".
    b.showBrowserWindow();
    // With the bank filter "Mine", the list holds only the Init row, "arp" and "Bass". "pad" is
    // not in it, so stepping back lands on the last entry.
    b.browserWindow->getContent().selectedBanks = juce::StringArray("Mine");
    b.previousPreset();
    EXPECT_EQ(b.currentLocation.preset, "Bass");
}

TEST_F(PresetBrowserTest, LoadingAPresetRebuildsBothGridsAndEndsAMove)
{
    addModule("Oscillator", 5);
    auto p = preset("lead", "Amplifier", 9);
    auto midi = createMidiComponent(nullptr, "Transposer");
    midi->id = 3;
    p.data.midiComponents.add(midi->toValueTree());
    addLibrary("User", "Default", {p});
    makeLayout();

    // A move is started on slot 5 so the test can check that only a successful load ends it.
    layout->beginMove(controlAt(5));
    // An unknown location changes nothing.
    bar().loadPreset(PresetLocation("User", "Default", "missing"));
    EXPECT_TRUE(layout->moveMode);
    EXPECT_NE(processor->registry.findComponent(5), nullptr);

    bar().loadPreset(PresetLocation("User", "Default", "lead"));
    EXPECT_FALSE(layout->moveMode);
    EXPECT_EQ(processor->registry.findComponent(5), nullptr);
    EXPECT_NE(controlAt(9), nullptr);
    EXPECT_NE(emptySlotAt(5), nullptr);
    // Both grids are rebuilt whole: 60 audio cells and 15 MIDI cells.
    EXPECT_EQ(layout->audioGrid.items.size(), 60u);
    EXPECT_EQ(layout->midiGrid.items.size(), 15u);
    ASSERT_EQ(layout->getMidiControls().size(), 1);
    // The MIDI control's slot comes from the component id (3) stored in the preset.
    EXPECT_EQ(layout->getMidiControls()[0]->slot, 3);
    EXPECT_EQ(processor->currentPreset.preset, "lead");
}

// A preset whose modules memory cannot hold is refused: the bar says so and stays on the preset
// that plays, and the grid shows that preset's panels again.
TEST_F(PresetBrowserTest, APresetThatCannotBeBuiltLeavesTheBarAndTheGridOnThePlayingOne)
{
    PatchTestTypes types;
    auto huge = preset("huge", "Oscillator", 2);
    huge.data.components.add(hungryModuleTree(7, true));
    addLibrary("User", "Default", {preset("lead", "Amplifier", 9), huge});
    makeLayout();
    bar().loadPreset(PresetLocation("User", "Default", "lead"));
    const auto playing = processor->registry.findComponent(9);
    ASSERT_NE(playing, nullptr);

    bar().loadPreset(PresetLocation("User", "Default", "huge"));

    // No HungryModule instance is left alive after the refused build.
    EXPECT_EQ(HungryModule::live, 0);
    // The registry still holds exactly the object that was playing before, not a rebuilt copy of
    // it.
    EXPECT_EQ(processor->registry.components, std::vector<std::shared_ptr<SynthComponent>>{playing});
    const PresetLocation lead("User", "Default", "lead");
    EXPECT_EQ(processor->currentPreset, lead);
    EXPECT_EQ(bar().currentLocation, lead);
    EXPECT_EQ(bar().presetButton.getButtonText(), "lead (User/Default)");
    ASSERT_NE(controlAt(9), nullptr);
    // The panel in slot 9 still refers to that same module object.
    EXPECT_EQ(controlAt(9)->module, playing);
    EXPECT_NE(emptySlotAt(2), nullptr);
    EXPECT_EQ(layout->audioGrid.items.size(), 60u);
    EXPECT_EQ(layout->midiGrid.items.size(), 15u);

    auto* failure = bar().dialogs.newest();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->getName(), "Load Failed");
    EXPECT_EQ(failure->getMessage(), "Could not load the preset 'huge'.\nThere is not enough memory for its modules.");
    uitest::saveArtefact(uitest::snapshot(*failure), "browser-load-failed.png");
}

TEST_F(PresetBrowserTest, ViewButtonSwitchesGridsLikeTheKey)
{
    makeLayout();
    bar().viewButton.triggerClick();
    // The click is handled through the message loop, so messages are pumped until the MIDI grid
    // shows.
    ASSERT_TRUE(uitest::pumpUntil([&] { return layout->showingMidiGrid; }));
    EXPECT_TRUE(layout->showingMidiGrid);
    EXPECT_EQ(layout->viewport.getViewedComponent(), &layout->midiGrid);
    // The 'v' key toggles back to the audio grid.
    layout->keyPressed(juce::KeyPress('v', {}, 'v'));
    EXPECT_EQ(layout->viewport.getViewedComponent(), &layout->audioGrid);
}
} // namespace

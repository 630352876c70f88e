/*
 * Checks the settings window against a real Synth and ComponentRegistry. It covers the note names
 * shown for the keytrack value, how the tempo slider behaves under host sync, that keytrack and
 * reset reach the engine, and the pixel layout with and without an audio device selector. The
 * fixture sets a default look-and-feel built from a Style for each test. It builds the registry on
 * the synth, so modules added to it are reached by the synth's reset handling.
 */
#include "ui/editor/SettingsWindow.h"
#include "engine/ComponentRegistry.h"
#include "support/TestModules.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Members are built in declaration order and destroyed in reverse. So the style outlives the
// look-and-feel that refers to it, and the synth exists before the registry takes its address.
struct SettingsWindowTest : public ::testing::Test
{
    Style style;
    uitest::ScopedDefaultLookAndFeel look{style};
    Synth synth;
    ComponentRegistry registry{&synth};
};

TEST(KeytrackNoteText, NamesTheNoteAndOctave)
{
    // Note 60 names C4, so the octave is note / 12 - 1: 0 gives C-1, 11 gives B-1, and 127 = 10 *
    // 12 + 7 gives G9. 69.9 giving A4 rather than A#4 shows fractions are cut off, not rounded. 61
    // shows black keys carry both names joined by a slash.
    const std::pair<float, const char*> cases[] = {{0.0f, "C-1"}, {60.0f, "C4"},  {61.0f, "C#/Db4"},
                                                   {69.9f, "A4"}, {127.0f, "G9"}, {11.0f, "B-1"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(keytrackNoteText(value), text) << value;
}

TEST_F(SettingsWindowTest, BpmFollowsHostSync)
{
    // The stored and host tempos differ, so the label shows which one the window reads.
    synth.bpm = 100.0;
    synth.hostBpm = 133.0;
    synth.useHostBpm = true;
    bma::ui::SettingsWindow window(synth, false);
    EXPECT_TRUE(window.hostSyncToggle.getToggleState());
    EXPECT_EQ(window.bpmSlider.valueLabel.getText(), "133");

    // While the host sets the tempo, moving the slider edits neither tempo.
    window.bpmSlider.slider.setValue(200.0, juce::sendNotificationSync);
    // The slider only writes the stored tempo when host sync is off, so both values stay as set.
    EXPECT_EQ(synth.bpm.load(), 100.0);
    EXPECT_EQ(synth.hostBpm.load(), 133.0);

    window.hostSyncToggle.triggerClick();
    // The toggle reaches the synth through posted messages, so the test pumps until the flag
    // clears instead of checking at once.
    ASSERT_TRUE(uitest::pumpUntil([&] { return !synth.useHostBpm.load(); }));
    EXPECT_FALSE(synth.useHostBpm.load());
    // With sync off, the label falls back to the synth's own tempo of 100.
    EXPECT_EQ(window.bpmSlider.valueLabel.getText(), "100");
    window.bpmSlider.slider.setValue(150.0, juce::sendNotificationSync);
    EXPECT_EQ(synth.bpm.load(), 150.0);
    // The default value stays 120 whatever the current tempo is.
    EXPECT_EQ(window.bpmSlider.slider.getDefaultValue(), 120.0f);
}

TEST_F(SettingsWindowTest, KeytrackAndResetReachTheEngine)
{
    auto module = std::make_shared<ConstantSource>();
    module->id = 1;
    registry.addComponent(module);
    // Taking the count after registration means only resets caused later are counted.
    const int resets = module->resets;

    bma::ui::SettingsWindow window(synth, false);
    EXPECT_EQ(window.keytrackSlider.valueLabel.getText(), "C4");
    EXPECT_EQ(window.keytrackSlider.slider.getDefaultValue(), 60.0f);
    window.keytrackSlider.slider.setValue(72.0, juce::sendNotificationSync);
    // The slider value lands as a whole note, and 72 / 12 - 1 = 5 gives C5.
    EXPECT_EQ(synth.keytrackCentre.load(), 72);
    EXPECT_EQ(window.keytrackSlider.valueLabel.getText(), "C5");

    // The reset is requested; the audio thread performs it at its next block.
    window.resetButton.triggerClick();
    // Delivering any posted messages proves the click alone does not reset the module.
    ASSERT_TRUE(uitest::pumpPostedMessages());
    EXPECT_EQ(module->resets, resets);
    // Stands in for the audio thread taking the pending request at its next block.
    synth.handleResetRequest();
    EXPECT_EQ(module->resets, resets + 1);

    EXPECT_EQ(window.versionLabel.getText(), "1.1.1");
    EXPECT_EQ(window.resetButton.getButtonText(), "Reset Modules (esc / R)");
    EXPECT_EQ(window.websiteButton.getButtonText(), "BMA Website");
    EXPECT_EQ(window.discordButton.getButtonText(), "BMA Discord");
    EXPECT_EQ(window.instagramButton.getButtonText(), "BMA Instagram");
}

TEST_F(SettingsWindowTest, LaysOutItsRows)
{
    bma::ui::SettingsWindow window(synth, false);
    EXPECT_EQ(window.getBounds(), juce::Rectangle<int>(0, 0, 400, 400));
    // Rows keep a 2-pixel side margin (400 - 2 * 2 = 396) and are 35 pixels tall.
    EXPECT_EQ(window.bpmSlider.getBounds(), juce::Rectangle<int>(2, 4, 396, 35));
    EXPECT_EQ(window.keytrackSlider.getBounds(), juce::Rectangle<int>(2, 109, 396, 35));
    EXPECT_EQ(window.checkForUpdatesButton.getBounds(), juce::Rectangle<int>(26, 326, 150, 25));
    EXPECT_EQ(window.versionLabel.getBounds(), juce::Rectangle<int>(224, 326, 150, 25));
    // The toggle is centred on the row below the tempo slider, which starts at 39, so its centre
    // is 56.
    EXPECT_EQ(window.hostSyncToggle.getBounds().getCentreY(), 39 + 35 / 2);
    // The reset button sits 5 pixels below the top of its row at 74.
    EXPECT_EQ(window.resetButton.getBounds().getY(), 74 + 5);
    for (auto* link : {&window.websiteButton, &window.discordButton, &window.instagramButton})
        EXPECT_EQ(link->getBounds().getY(), 356 + 5);

    // With the device selector the controls keep to the left half.
    juce::AudioDeviceManager devices;
    bma::ui::SettingsWindow standalone(synth, &devices);
    ASSERT_NE(standalone.deviceSelector, nullptr);
    // The selector takes the right half, doubling the width.
    EXPECT_EQ(standalone.getWidth(), 800);
    // The selector sets its own height from its content.
    EXPECT_EQ(standalone.deviceSelector->getBounds().withHeight(394), juce::Rectangle<int>(403, 3, 394, 394));
    // The left half uses a 5-pixel inset, so the width is 400 - 2 * 5 = 390.
    EXPECT_EQ(standalone.bpmSlider.getBounds().getX(), 5);
    EXPECT_EQ(standalone.bpmSlider.getBounds().getY(), 7);
    EXPECT_EQ(standalone.bpmSlider.getBounds().getWidth(), 390);
}
} // namespace

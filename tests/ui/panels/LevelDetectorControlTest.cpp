// The level detector's panel and full editor: bindings, layout, and panel and editor in step.
#include "ui/panels/LevelDetectorControl.h"
#include "modules/LevelDetector.h"
#include "ui/editors/LevelDetectorFullControls.h"
#include "ui/panels/BoundsNear.h"
#include "ui/panels/ModulePanelRig.h"

#include <gtest/gtest.h>

namespace
{
// Fixture for each test. Members initialise in declaration order, so the rig exists before the
// level detector is placed in slot 1, and the panel for slot 1 is looked up only after that
// placement.
struct LevelDetectorPanel
{
    ModulePanelRig rig;
    std::shared_ptr<LevelDetector> detector = rig.place<LevelDetector>(1);
    LevelDetectorControl& panel = *rig.panel<LevelDetectorControl>(1);
};

TEST(LevelDetectorControl, WidgetsAreBoundOnPanelAndEditor)
{
    LevelDetectorPanel p;
    // On a fresh panel the three widgets read 0.0 dB, 50ms and 100ms before anything has been
    // written.
    EXPECT_EQ(textOf(p.panel.inputGainSlider), "Input Gain: 0.0 dB");
    EXPECT_EQ(textOf(p.panel.attackDial), "Attack\n50ms");
    EXPECT_EQ(textOf(p.panel.releaseDial), "Release\n100ms");

    auto* editor = p.rig.openEditor(p.panel);
    ASSERT_NE(editor, nullptr);
    auto& d = *p.detector;
    // Both the panel and the editor are cast to the shared LevelDetectorWidgets base. The same
    // three binding checks then run once against each side, and both sides are bound to the same
    // module `d`.
    for (LevelDetectorWidgets* side : {(LevelDetectorWidgets*)&p.panel, (LevelDetectorWidgets*)editor})
    {
        // A model value of -3.25 is expected to read "-3.2 dB", so the gain text keeps one
        // decimal.
        expectBinding(binding("gain", side->inputGainSlider, d.output_level, -3.25f, "Input Gain: -3.2 dB", -10, 10,
                              0.1f, 0, 10, 10));
        // A model value of 0.5 reads "500ms" and 0.01 reads "10ms". The dial text is therefore the
        // model value in seconds shown as milliseconds.
        expectBinding(binding("attack", side->attackDial, d.attack, 0.5f, "Attack\n500ms", 0, 500, 1, 0.05f, 0, 0));
        expectBinding(
            binding("release", side->releaseDial, d.release, 0.01f, "Release\n10ms", 0, 1000, 1, 0.1f, 1000, 1));
    }
}

TEST(LevelDetectorControl, ModelChangesReachPanelAndEditor)
{
    LevelDetectorPanel p;
    auto* editor = p.rig.openEditor(p.panel);
    ASSERT_NE(editor, nullptr);

    // A write to the model reaches both sides: release 0.25 shows as 250ms on the panel and in the
    // editor. The model keeps the value exactly as written.
    p.detector->release.setValue(0.25f);
    EXPECT_EQ(textOf(p.panel.releaseDial), "Release\n250ms");
    EXPECT_EQ(textOf(editor->releaseDial), "Release\n250ms");
    EXPECT_EQ(p.detector->release.getValue(), 0.25f);

    // An edit on either side goes through the shared module to the other side. The editor's 5.0
    // shows on the panel, and the panel's 500 shows in the editor.
    editor->inputGainSlider.setValue(5.0, juce::sendNotificationSync);
    EXPECT_EQ(textOf(p.panel.inputGainSlider), "Input Gain: 5.0 dB");
    p.panel.attackDial.setValue(500.0, juce::sendNotificationSync);
    EXPECT_EQ(textOf(editor->attackDial), "Attack\n500ms");

    // Once detached, the panel no longer follows the model. An attack of 0.1 leaves the dial at
    // its last text, 500ms.
    p.panel.detachFromModule();
    p.detector->attack.setValue(0.1f);
    EXPECT_EQ(textOf(p.panel.attackDial), "Attack\n500ms");
}

TEST(LevelDetectorControl, SliderAboveTwoDialsInTwoToThree)
{
    LevelDetectorPanel p;
    auto& panel = p.panel;
    // Page area 300 x 200: A = (5, 27, 290, 190), rows of 76 and 114 (99 after the 15 px kept free).
    panel.setBounds(0, 0, 300, 257);
    // The frame takes 57 pixels of height: 257 - 57 = 200, and the page area starts 22 pixels
    // down.
    ASSERT_EQ(panel.pageArea, juce::Rectangle<int>(0, 22, 300, 200));
    // The 60-px slider is centred in the 76-px top row: (76 - 60) / 2 = 8.
    EXPECT_BOUNDS_NEAR(panel.inputGainSlider, 5, 27 + 8, 290, 60);
    // The 99-px lower row gives square dials of side 0.95 x 99 = 94.05. Each dial is centred in
    // its 145-px half and sits (99 - 94.05) / 2 = 2.475 below the row's top. That top is 27 + 76 =
    // 103.
    EXPECT_BOUNDS_NEAR(panel.attackDial, 5 + (145 - 94.05) / 2, 103 + 2.475, 94.05, 94.05);
    EXPECT_BOUNDS_NEAR(panel.releaseDial, 150 + (145 - 94.05) / 2, 103 + 2.475, 94.05, 94.05);

    // Page height 30: rows of 8 and 12, the slider 8 high and the dials of side 0.
    panel.setBounds(0, 0, 300, 87);
    // The page area is 87 - 57 = 30 high. Its inner 20 px split 2:3 into rows of 8 and 12, and 12
    // px minus the 15 kept free leaves the dials no room.
    EXPECT_EQ(panel.inputGainSlider.getHeight(), 8);
    EXPECT_EQ(panel.attackDial.getWidth(), 0);
    EXPECT_EQ(panel.releaseDial.getHeight(), 0);
}

TEST(LevelDetectorControl, EditorHasTheSliderAboveAndTheDialsBelow)
{
    LevelDetectorPanel p;
    auto* editor = p.rig.openEditor(p.panel);
    ASSERT_NE(editor, nullptr);
    editor->setSize(1100, 750);
    ASSERT_EQ(editor->parameterSection.getBounds(), juce::Rectangle<int>(10, 10, 1080, 400));

    // The 300-px slider is centred in the 1080-px section: 10 + (1080 - 300) / 2 = 400, written as
    // 10 + 380 with the section's own offset.
    EXPECT_BOUNDS_NEAR(editor->inputGainSlider, 10 + 380, 10 + 65, 300, 60);
    // Two 180.5-px dials with 25-px margins, centred as a pair in (10, 200, 1060, 190).
    const double group = 2 * (180.5 + 50);
    const double left = 10 + (1060 - group) / 2 + 25;
    EXPECT_BOUNDS_NEAR(editor->attackDial, left, 200 + 4.75, 180.5, 180.5);
    EXPECT_BOUNDS_NEAR(editor->releaseDial, left + 230.5, 200 + 4.75, 180.5, 180.5);

    editor->parameterSection.setSize(120, 400);
    // Resizing the section does not relayout by itself, so layoutParameterControls is called
    // directly; a 120-px section leaves a 100-px slider.
    editor->layoutParameterControls();
    EXPECT_EQ(editor->inputGainSlider.getWidth(), 100);
}
} // namespace

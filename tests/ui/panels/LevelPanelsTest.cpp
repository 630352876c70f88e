// The single-dial panels of the amplifier, binary converter and DC generator and their full
// editors: bindings, layout and keeping panel and editor in step.
#include "modules/Amplifier.h"
#include "modules/BinaryConverter.h"
#include "modules/DCGenerator.h"
#include "ui/editors/AmplifierFullControls.h"
#include "ui/editors/BinaryConverterFullControls.h"
#include "ui/editors/DCGeneratorFullControls.h"
#include "ui/panels/AmplifierControl.h"
#include "ui/panels/BinaryConverterControl.h"
#include "ui/panels/DCGeneratorControl.h"
#include "ui/panels/ModulePanelRig.h"

#include <gtest/gtest.h>

namespace
{
// A panel whose page area is w x h (the frame takes 57 pixels of height around it).
void setPageArea(Control& panel, int w, int h)
{
    // With the 57 px of frame added to the height, the page area comes out at exactly w x h,
    // starting 22 px down.
    panel.setBounds(0, 0, w, h + 57);
    ASSERT_EQ(panel.pageArea, juce::Rectangle<int>(0, 22, w, h));
}

// Places an amplifier, a binary converter and a DC generator in slots 1 to 3. panels() returns
// their panels through the LevelControl base so that the layout cases can loop over all three.
struct LevelPanels
{
    ModulePanelRig rig;
    std::shared_ptr<Amplifier> amplifier = rig.place<Amplifier>(1);
    std::shared_ptr<BinaryConverter> converter = rig.place<BinaryConverter>(2);
    std::shared_ptr<DCGenerator> dc = rig.place<DCGenerator>(3);
    AmplifierControl& amplifierPanel = *rig.panel<AmplifierControl>(1);
    BinaryConverterControl& converterPanel = *rig.panel<BinaryConverterControl>(2);
    DCGeneratorControl& dcPanel = *rig.panel<DCGeneratorControl>(3);

    juce::Array<LevelControl*> panels() { return {&amplifierPanel, &converterPanel, &dcPanel}; }
};

TEST(LevelPanels, DialsAreBoundWithTheirRangesTextsAndDefaultsOnPanelAndEditor)
{
    LevelPanels p;
    auto* amplifierEditor = p.rig.openEditor(p.amplifierPanel);
    auto* converterEditor = p.rig.openEditor(p.converterPanel);
    auto* dcEditor = p.rig.openEditor(p.dcPanel);
    ASSERT_NE(amplifierEditor, nullptr);
    ASSERT_NE(converterEditor, nullptr);
    ASSERT_NE(dcEditor, nullptr);

    for (auto* amplifierDial : {&p.amplifierPanel.levelDial, &amplifierEditor->dial})
    {
        // Each dial is checked on both the panel and its editor. 0.5 on a 0 to 1 range reads as a
        // percentage, "50%".
        expectBinding(binding("amplifier 50%", *amplifierDial, p.amplifier->level, 0.5f, "Level\n50%", 0.0f, 1.0f,
                              0.01f, 0.0f, 0.75f, 0.75f));
        // 0.004 is 0.4 %, which the whole-percent text shows as "0%".
        expectBinding(binding("amplifier rounds down", *amplifierDial, p.amplifier->level, 0.004f, "Level\n0%", 0.0f,
                              1.0f, 0.01f, 0.0f, 1.0f, 1.0f));
    }
    for (auto* converterDial : {&p.converterPanel.thresholdDial, &converterEditor->dial})
        expectBinding(binding("converter", *converterDial, p.converter->threshold, 0.5f, "Threshold\n0.50", 0.0f, 1.0f,
                              0.01f, 0.5f, 0.25f, 0.25f));
    for (auto* dcDial : {&p.dcPanel.levelDial, &dcEditor->dial})
    {
        // The DC level spans -1 to 1, and -0.5 is shown with its sign and two decimals.
        expectBinding(binding("dc negative", *dcDial, p.dc->level, -0.5f, "Level\n-0.50", -1.0f, 1.0f, 0.01f, 0.0f,
                              -1.0f, -1.0f));
        // A double-click returns to 0, shown without a sign.
        p.dc->level.setValue(0.3f);
        // Sends a left-button double-click (click count 2). The test then pumps messages until the
        // model reads 0 instead of checking straight away.
        dcDial->mouseDoubleClick(uitest::mouseEvent(*dcDial, {}, juce::ModifierKeys::leftButtonModifier, 2));
        EXPECT_TRUE(uitest::pumpUntil([&] { return p.dc->level.getValue() == 0.0f; }));
        EXPECT_EQ(textOf(*dcDial), "Level\n0.00");
    }
}

TEST(LevelPanels, DialIsASquareCentredInThePageArea)
{
    LevelPanels p;
    struct Case
    {
        int w, h;
        juce::Rectangle<int> dial; // in the page's own coordinates, from the page area's numbers
    };
    // The dial is 0.95 of the inner height or of the inner width, whichever is smaller, capped at
    // 300, and centred with y offset by the page's 22. For 310 x 210: side 0.95 x 200 = 190, x =
    // (310 - 190) / 2 = 60, y = 22 + 10 = 32. For 120 x 400: side 110, x = 5, y = 22 + 145 = 167.
    // For 1000 x 800: side 300, x = 350, y = 22 + 250 = 272.
    const Case cases[] = {
        {310, 210, {60, 32, 190, 190}},    // 0.95 x the height
        {120, 400, {5, 167, 110, 110}},    // the width bounds it
        {1000, 800, {350, 272, 300, 300}}, // never more than 300
    };
    for (auto* panel : p.panels())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.w);
            setPageArea(*panel, c.w, c.h);
            // page0 fills the page area exactly for every panel and every case.
            EXPECT_EQ(panel->page0.getBounds(), panel->pageArea);
            EXPECT_EQ(panel->dial.getBounds(), c.dial);
        }

    // The DC generator's own example: a 250 x 300 panel has a 243-pixel page and a 221-pixel dial.
    p.dcPanel.setBounds(0, 0, 250, 300);
    // 300 - 57 = 243. The dial is 0.95 x (243 - 10) = 221.35, centred on 27 + 233 / 2.
    EXPECT_EQ(p.dcPanel.pageArea, juce::Rectangle<int>(0, 22, 250, 243));
    EXPECT_NEAR(p.dcPanel.dial.getWidth(), 221.35, 1.0);
    EXPECT_NEAR(p.dcPanel.dial.getHeight(), 221.35, 1.0);
    EXPECT_NEAR(p.dcPanel.dial.getBounds().getCentreY(), 27 + 233 / 2, 1);
}

TEST(LevelPanels, EditorCentresItsDialInTheParameterSection)
{
    LevelPanels p;
    for (auto* panel : p.panels())
    {
        panel->openFullEditor();
        auto* editor = panel->fullEditor;
        ASSERT_NE(editor, nullptr);
        editor->setSize(1100, 750);
        EXPECT_EQ(editor->parameterSection.getBounds(), juce::Rectangle<int>(10, 10, 1080, 350));
        // The editor's 300-px dial is placed in the section's own coordinates: (1080 - 300) / 2 =
        // 390 and (350 - 300) / 2 = 25.
        EXPECT_EQ(editor->dial.getBounds(), juce::Rectangle<int>(390, 25, 300, 300));

        editor->parameterSection.setSize(200, 100);
        // Relayout is called by hand after the resize. A 200 x 100 section shrinks the dial below
        // 300 and keeps it square.
        editor->layoutParameterControls();
        EXPECT_NEAR(editor->dial.getWidth(), 79.8, 1.0);
        EXPECT_EQ(editor->dial.getWidth(), editor->dial.getHeight());
    }
}

TEST(LevelPanels, PanelAndEditorFollowEachOtherAndTheModule)
{
    LevelPanels p;
    auto& panel = p.amplifierPanel;
    auto* editor = p.rig.openEditor(panel);
    ASSERT_NE(editor, nullptr);

    // A synchronous panel edit writes the model at once, and the editor's dial follows it.
    panel.levelDial.setValue(0.4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(p.amplifier->level.getValue(), 0.4f);
    EXPECT_EQ(textOf(editor->dial), "Level\n40%");

    editor->dial.setValue(0.7, juce::sendNotificationSync);
    EXPECT_EQ(textOf(panel.levelDial), "Level\n70%");

    // A module preset: both dials move, and neither writes its snapped value back.
    p.amplifier->level.setValue(0.333f);
    EXPECT_EQ(textOf(panel.levelDial), "Level\n33%");
    EXPECT_EQ(textOf(editor->dial), "Level\n33%");
    EXPECT_FLOAT_EQ(p.amplifier->level.getValue(), 0.333f);

    // A reopened editor takes over; the one it replaced leaves the panel's pointers alone.
    auto* second = p.rig.reopenEditor(panel);
    EXPECT_NE(second, editor);
    EXPECT_EQ(panel.fullEditor, second);
    EXPECT_EQ(panel.fullControls, second);
    p.amplifier->level.setValue(0.9f);
    EXPECT_EQ(textOf(second->dial), "Level\n90%");
}

TEST(LevelPanels, DetachedPanelNoLongerFollowsButStillWrites)
{
    LevelPanels p;
    auto& panel = p.converterPanel;
    // After detaching, a model write of 0.8 leaves the dial at 0.50. A dial edit still reaches the
    // module.
    panel.detachFromModule();
    p.converter->threshold.setValue(0.8f);
    EXPECT_EQ(textOf(panel.thresholdDial), "Threshold\n0.50");
    panel.thresholdDial.setValue(0.2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(p.converter->threshold.getValue(), 0.2f);
}
} // namespace

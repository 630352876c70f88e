// The clip distortion's panel and full editor: bindings and texts, the filter selectors, layouts,
// and both kept in step with the module.
#include "ui/panels/ClipDistortionControl.h"
#include "modules/ClipDistortion.h"
#include "ui/editors/ClipDistortionFullControls.h"
#include "ui/panels/ModulePanelRig.h"

#include <gtest/gtest.h>

namespace
{
// Places a ClipDistortion under number 12 and looks up its panel by the same number; the fixed 250
// x 300 bounds give the panel its pages before each test.
class ClipDistortionPanelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        distortion = rig.place<ClipDistortion>(12);
        panel = rig.panel<ClipDistortionControl>(12);
        ASSERT_NE(panel, nullptr);
        panel->setBounds(0, 0, 250, 300);
    }

    // Also checks that combo-box ids run 1, 2, 3 ... in item order, which the selector tests rely
    // on when they pick by id.
    juce::StringArray itemTexts(const juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            EXPECT_EQ(box.getItemId(i), i + 1);
            texts.add(box.getItemText(i));
        }
        return texts;
    }

    ModulePanelRig rig;
    std::shared_ptr<ClipDistortion> distortion;
    ClipDistortionControl* panel = nullptr;
};

TEST(ClipDistortionTexts, FilterModesPositionsAndGain)
{
    const std::pair<int, const char*> modes[] = {{0, "Low Pass"},  {1, "Band Pass"},  {2, "High Pass"},
                                                 {3, "Low Shelf"}, {4, "High Shelf"}, {5, "Peak"},
                                                 {6, "UNKNOWN"},   {-1, "UNKNOWN"}};
    // Modes outside 0..5 and positions outside 0..1 read "UNKNOWN" rather than failing.
    for (const auto& [mode, text] : modes)
        EXPECT_EQ(svfModeName(mode), text) << mode;
    const std::pair<int, const char*> positions[] = {{0, "Pre"}, {1, "Post"}, {2, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const auto& [position, text] : positions)
        EXPECT_EQ(filterPositionName(position), text) << position;

    // Gains print as 20 * log10(g) to one decimal: 2 gives +6.0 dB and 50 gives +34.0 dB. A gain
    // as small as 0.0005 already shows -inf.
    const std::pair<float, const char*> gains[] = {{1.0f, "Gain\n+0.0 dB"},   {2.0f, "Gain\n+6.0 dB"},
                                                   {50.0f, "Gain\n+34.0 dB"}, {0.5f, "Gain\n-6.0 dB"},
                                                   {0.0005f, "Gain\n-inf"},   {0.0f, "Gain\n-inf"}};
    for (const auto& [gain, text] : gains)
        EXPECT_EQ(clipGainText(gain), text) << gain;
}

TEST_F(ClipDistortionPanelTest, WidgetsAreBoundWithTheirRangesTextsAndDefaults)
{
    auto& p = *panel;
    auto& d = *distortion;
    // Before any binding runs, the dials and selectors show the module's defaults.
    EXPECT_EQ(textOf(p.gainDial), "Gain\n+6.0 dB");
    EXPECT_EQ(textOf(p.mixDial), "Mix\n100%");
    EXPECT_EQ(textOf(p.cutoffDial), "Cutoff\n20000 Hz");
    EXPECT_EQ(textOf(p.qDial), "Q\n0.70");
    EXPECT_EQ(p.modeSelector.box.getText(), "Low Pass");
    EXPECT_EQ(p.positionSelector.box.getText(), "Post");

    auto* editor = rig.openEditor(p);
    ASSERT_NE(editor, nullptr);
    auto& e = *editor;
    // Panel and editor widgets are bound to the same parameters, so each parameter is checked once
    // through each widget.
    const WidgetBinding bindings[] = {
        binding("Gain", p.gainDial, d.gain, 50, "Gain\n+34.0 dB", 1, 50, 0.01f, 2, 1, 1),
        binding("Mix", p.mixDial, d.mix, 0.25f, "Mix\n25%", 0, 1, 0.01f, 1, 0.5f, 0.5f),
        binding("Cutoff", p.cutoffDial, d.outputFilterCutoff, 440, "Cutoff\n440 Hz", 0, 20000, 1, 20000, 0, 20),
        binding("Q", p.qDial, d.outputFilterQ, 10, "Q\n10.00", 0.01f, 10, 0.01f, 0.7f, 0.01f, 0.01f),
        binding("Editor Gain", e.gainDial, d.gain, 1, "Gain\n+0.0 dB", 1, 50, 0.01f, 2, 50, 50),
        binding("Editor Mix", e.mixDial, d.mix, 0, "Mix\n0%", 0, 1, 0.01f, 1, 0.75f, 0.75f),
        binding("Editor Cutoff", e.cutoffDial, d.outputFilterCutoff, 20, "Cutoff\n20 Hz", 0, 20000, 1, 20000, 20000,
                20000),
        binding("Editor Q", e.qDial, d.outputFilterQ, 2.5f, "Q\n2.50", 0.01f, 10, 0.01f, 0.7f, 5, 5),
    };
    for (const auto& b : bindings)
        expectBinding(b);

    for (auto* selector : {&p.modeSelector, &e.modeSelector})
    {
        EXPECT_EQ(selector->title, "Mode");
        // Both selectors offer only the first three filter modes, though the name function knows
        // six.
        EXPECT_EQ(itemTexts(selector->box), juce::StringArray({"Low Pass", "Band Pass", "High Pass"}));
    }
    for (auto* selector : {&p.positionSelector, &e.positionSelector})
    {
        EXPECT_EQ(selector->title, "Position");
        EXPECT_EQ(itemTexts(selector->box), juce::StringArray({"Pre", "Post"}));
    }

    // Choosing "High Pass" writes 2, once; the editor shows it without writing back.
    int writes = 0;
    const auto moduleListener = d.outputFilterMode.listener;
    // Wraps the module's listener to count writes, then forwards each call so the module still
    // updates.
    d.outputFilterMode.listener = [&](float v)
    {
        ++writes;
        moduleListener(v);
    };
    // Id 3 is the third item and writes value 2, since ids are item index + 1.
    p.modeSelector.box.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(d.outputFilterMode.getValue(), 2.0f);
    // A single write shows that the editor's selector, updated from the module, does not write the
    // value back.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(e.modeSelector.box.getText(), "High Pass");
    // A stored 1.7 selects "Band Pass" on both.
    d.outputFilterMode.setValue(1.7f);
    EXPECT_EQ(p.modeSelector.box.getText(), "Band Pass");
    EXPECT_EQ(e.modeSelector.box.getText(), "Band Pass");
    // Restores the module's own listener so later writes stop counting into the destroyed local.
    d.outputFilterMode.listener = moduleListener;

    // Id 1 writes position 0 and the panel, on its other page, follows.
    e.positionSelector.box.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(d.outputFilterPosition.getValue(), 0.0f);
    EXPECT_EQ(p.positionSelector.box.getText(), "Pre");
}

TEST_F(ClipDistortionPanelTest, PagesAndEditorAreLaidOutFromTheirAreas)
{
    auto& p = *panel;
    // A 100-px-high area (page area 240 x 110).
    p.setBounds(0, 0, 250, 167);
    // The page area starts 22 px down and is 110 px high.
    ASSERT_EQ(p.pageArea, juce::Rectangle<int>(0, 22, 250, 110));
    // Page 1: two dials of side 95 spread over the 240 px.
    for (auto* dial : {&p.gainDial, &p.mixDial})
    {
        EXPECT_EQ(dial->getWidth(), 95);
        EXPECT_NEAR(dial->getBounds().getCentreY(), 27 + 50, 1);
    }
    // The 240 px are split into two 120 px columns from x 5, so the dial centres are at 5 + 60 and
    // 5 + 180.
    EXPECT_NEAR(p.gainDial.getBounds().getCentreX(), 5 + 60, 1);
    EXPECT_NEAR(p.mixDial.getBounds().getCentreX(), 5 + 180, 1);
    // Every page gets the page area at each layout.
    for (auto* page : {&p.page0, &p.page1, &p.page2})
        EXPECT_EQ(page->getBounds(), p.pageArea);

    // Page 2: 10 px off the bottom, then rows of 60 and 30 px; the selectors share the lower row.
    p.showPage(1);
    for (auto* dial : {(juce::Component*)&p.cutoffDial, (juce::Component*)&p.qDial})
    {
        EXPECT_EQ(dial->getWidth(), 57);
        EXPECT_NEAR(dial->getBounds().getCentreY(), 27 + 30, 1);
    }
    EXPECT_EQ(p.modeSelector.getBounds(), juce::Rectangle<int>(5, 87, 120, 30));
    EXPECT_EQ(p.positionSelector.getBounds(), juce::Rectangle<int>(125, 87, 120, 30));

    p.showPage(2);
    // The third page holds no widgets.
    EXPECT_EQ(p.page2.getNumChildComponents(), 0);

    // Editor, parameter section 1080 x 350: dials of 156.75 in the upper half, selectors of
    // 530 x 165 below.
    auto* editor = rig.openEditor(p);
    editor->setSize(1100, 750);
    // Within the 1100 x 750 editor the 10 px margins leave a parameter section of 1080 x 350.
    ASSERT_EQ(editor->parameterSection.getBounds(), juce::Rectangle<int>(10, 10, 1080, 350));
    // Four dials of 156.75 plus 8 px each are centred in 1060 px: 10 + (1060 - 659) / 2 + 4 =
    // 214.5 for the first dial's x. The rest follow every 164.75 px.
    const float left = 10 + (1060 - 4 * (156.75f + 8)) / 2 + 4;
    int i = 0;
    for (auto* dial : {(juce::Component*)&editor->gainDial, (juce::Component*)&editor->mixDial,
                       (juce::Component*)&editor->cutoffDial, (juce::Component*)&editor->qDial})
    {
        EXPECT_NEAR(dial->getWidth(), 156.75, 1);
        EXPECT_NEAR(dial->getX(), left + 164.75f * (float)i++, 1);
        // The dials fill the upper 165 px, centred at 10 + 82.5.
        EXPECT_NEAR(dial->getBounds().getCentreY(), 10 + 82.5, 1);
    }
    EXPECT_EQ(editor->modeSelector.getBounds(), juce::Rectangle<int>(10, 175, 530, 165));
    EXPECT_EQ(editor->positionSelector.getBounds(), juce::Rectangle<int>(540, 175, 530, 165));
}

TEST_F(ClipDistortionPanelTest, PanelAndEditorFollowTheModuleAndEachOther)
{
    auto& p = *panel;
    auto& d = *distortion;
    auto* editor = rig.openEditor(p);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(p.fullEditor, editor);

    // A gain of 10 reads +20.0 dB on the editor's dial, which follows the shared parameter.
    p.gainDial.setValue(10.0, juce::sendNotificationSync);
    EXPECT_EQ(textOf(editor->gainDial), "Gain\n+20.0 dB");
    editor->qDial.setValue(4.0, juce::sendNotificationSync);
    EXPECT_EQ(textOf(p.qDial), "Q\n4.00");

    // A module preset reaches both.
    p.saveModulePreset("Crunch");
    d.mix.setValue(0.3f);
    d.outputFilterPosition.setValue(0.0f);
    // Applying the preset restores the mix of 1 and the Post position saved before the two
    // changes, in both the panel and the editor.
    p.applyModulePreset("Crunch");
    EXPECT_EQ(textOf(p.mixDial), "Mix\n100%");
    EXPECT_EQ(textOf(editor->mixDial), "Mix\n100%");
    EXPECT_EQ(p.positionSelector.box.getText(), "Post");
    EXPECT_EQ(editor->positionSelector.box.getText(), "Post");

    // Reopening replaces the editor that the panel tracks, and the new editor follows the module
    // too.
    auto* second = rig.reopenEditor(p);
    EXPECT_EQ(p.fullEditor, second);
    d.outputFilterCutoff.setValue(300.0f);
    EXPECT_EQ(textOf(second->cutoffDial), "Cutoff\n300 Hz");

    // After "X" removes the module, its parameters call nothing in the panel.
    Control::removeFromGrid(&p);
    for (auto* parameter :
         {&d.gain, &d.mix, &d.outputFilterCutoff, &d.outputFilterQ, &d.outputFilterMode, &d.outputFilterPosition})
    {
        EXPECT_FALSE((bool)parameter->uiListener) << parameter->name;
        parameter->setValue(parameter->defaultValue);
    }
}
} // namespace

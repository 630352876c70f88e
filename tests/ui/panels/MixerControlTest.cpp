// The mixer's panel and full editor: bindings, layouts, and both kept in step with the module.
#include "ui/panels/MixerControl.h"
#include "modules/Mixer.h"
#include "ui/editors/MixerFullControls.h"
#include "ui/panels/ModulePanelRig.h"

#include <gtest/gtest.h>

namespace
{
// Places a Mixer in slot 5, fetches its panel and sizes it so each test starts from the same page
// area; the 5 and 27 used below are this area's corner moved in by 5 px.
class MixerPanelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        mixer = rig.place<Mixer>(5);
        panel = rig.panel<MixerControl>(5);
        ASSERT_NE(panel, nullptr);
        // A page area of 300 x 200.
        panel->setBounds(0, 0, 300, 257);
        // The panel keeps 57 px outside its pages, 22 of them above, so a height of 257 leaves 200
        // for the pages.
        ASSERT_EQ(panel->pageArea, juce::Rectangle<int>(0, 22, 300, 200));
    }

    ModulePanelRig rig;
    std::shared_ptr<Mixer> mixer;
    MixerControl* panel = nullptr;
};

TEST_F(MixerPanelTest, WidgetsAreBoundWithTheirRangesTextsAndDefaults)
{
    auto& p = *panel;
    auto& m = *mixer;
    // Before any change, levels show their 0.5 default as 50% and pans show 0 with two decimals.
    EXPECT_EQ(textOf(p.levelSlider1), "Ch1 50%");
    EXPECT_EQ(textOf(p.levelSlider4), "Ch4 50%");
    EXPECT_EQ(textOf(p.panDial1), "Pan 1\n0.00");
    EXPECT_EQ(textOf(p.panDial4), "Pan 4\n0.00");

    auto* editor = rig.openEditor(p);
    ASSERT_NE(editor, nullptr);
    auto& e = *editor;
    // Each row gives a widget, a parameter, a value with the text it should read, the range, step
    // and default, then a widget position and the parameter value it should write; 0.999 reads
    // 100%, so levels round to whole percents.
    const WidgetBinding bindings[] = {
        binding("Ch1", p.levelSlider1, m.level1, 0.999f, "Ch1 100%", 0, 1, 0.01f, 0.5f, 0.25f, 0.25f),
        binding("Ch2", p.levelSlider2, m.level2, 0.0f, "Ch2 0%", 0, 1, 0.01f, 0.5f, 1, 1),
        binding("Ch3", p.levelSlider3, m.level3, 0.333f, "Ch3 33%", 0, 1, 0.01f, 0.5f, 0.7f, 0.7f),
        binding("Ch4", p.levelSlider4, m.level4, 0.75f, "Ch4 75%", 0, 1, 0.01f, 0.5f, 0, 0),
        binding("Pan 1", p.panDial1, m.pan1, -90, "Pan 1\n-90.00", -90, 90, 1, 0, 45, 45),
        binding("Pan 2", p.panDial2, m.pan2, 45, "Pan 2\n45.00", -90, 90, 1, 0, -90, -90),
        binding("Pan 3", p.panDial3, m.pan3, 12.5f, "Pan 3\n12.50", -90, 90, 1, 0, 90, 90),
        binding("Pan 4", p.panDial4, m.pan4, 90, "Pan 4\n90.00", -90, 90, 1, 0, -30, -30),
        binding("Editor Ch1", e.levelSlider1, m.level1, 0.333f, "Ch1 33%", 0, 1, 0.01f, 0.5f, 0.9f, 0.9f),
        binding("Editor Ch4", e.levelSlider4, m.level4, 1, "Ch4 100%", 0, 1, 0.01f, 0.5f, 0.1f, 0.1f),
        binding("Editor Pan 2", e.panDial2, m.pan2, -12, "Pan 2\n-12.00", -90, 90, 1, 0, 60, 60),
        binding("Editor Pan 3", e.panDial3, m.pan3, 0, "Pan 3\n0.00", -90, 90, 1, 0, -75, -75),
    };
    for (const auto& b : bindings)
        expectBinding(b);
    // The editor's other widgets are the panel's twins on the same parameters.
    m.level2.setValue(0.42f);
    m.pan4.setValue(-7.0f);
    EXPECT_EQ(textOf(e.levelSlider2), "Ch2 42%");
    // Slider 3 and dial 1 were last moved by the table, so they are compared with the panel
    // instead of a fixed text.
    EXPECT_EQ(textOf(e.levelSlider3), textOf(p.levelSlider3));
    EXPECT_EQ(textOf(e.panDial1), textOf(p.panDial1));
    EXPECT_EQ(textOf(e.panDial4), "Pan 4\n-7.00");
}

TEST_F(MixerPanelTest, PagesAndEditorAreLaidOutFromTheirAreas)
{
    auto& p = *panel;
    // Page 1: four 60 x 180 sliders, the 34 px left over in the 290-px area spread around the
    // four 64-px items.
    int i = 0;
    for (auto* slider : p.levelSliders())
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(slider->getWidth(), 60);
        EXPECT_EQ(slider->getHeight(), 180);
        // The left edge is 5 + 4.25 + 2 + 72.5 i: 4.25 is 34 / 8 on each side of an item, 2
        // centres the 60-px slider in its 64 px, and items step 64 + 8.5, so slider 1 sits near
        // 83.75.
        EXPECT_NEAR(slider->getX(), 5 + 4.25 + 2 + i * 72.5, 1);
        EXPECT_NEAR(slider->getBounds().getCentreY(), 27 + 95, 1);
        ++i;
    }
    // A lower panel: the sliders keep their width and take the area's height.
    panel->setBounds(0, 0, 300, 167);
    // At 167 the page area is 110 high; less the 10-px inset, that leaves 100.
    EXPECT_EQ(p.levelSlider1.getBounds().getHeight(), 100);
    EXPECT_EQ(p.levelSlider1.getWidth(), 60);

    // Page 2 in a 290 x 170 area: rows of 85 px, dials of side 80.75.
    panel->setBounds(0, 0, 300, 257);
    // Hidden pages have empty bounds, and showing one gives it the whole page area.
    EXPECT_TRUE(p.page1.getBounds().isEmpty());
    p.showPage(1);
    EXPECT_EQ(p.page1.getBounds(), p.pageArea);
    const auto pans = p.panDials();
    for (auto* dial : pans)
        EXPECT_NEAR(dial->getWidth(), 80.75, 1);
    // The dials sit in two rows of two: 0.95 × 85 = 80.75, the columns are 145 wide with centres
    // at 72.5 and 217.5, and dial 3 starts the second row.
    EXPECT_NEAR(pans[0]->getBounds().getCentreY(), 27 + 42.5, 1);
    EXPECT_NEAR(pans[2]->getBounds().getCentreY(), 27 + 85 + 42.5, 1);
    EXPECT_NEAR(pans[0]->getBounds().getCentreX(), 5 + 72.5, 1);
    EXPECT_NEAR(pans[3]->getBounds().getCentreX(), 5 + 217.5, 1);

    p.showPage(2);
    // The mixer puts nothing on its third page.
    EXPECT_EQ(p.page2.getNumChildComponents(), 0);

    // Editor, parameter section 1080 x 350: half 530, column height 330.
    auto* editor = rig.openEditor(p);
    editor->setSize(1100, 750);
    ASSERT_EQ(editor->parameterSection.getBounds(), juce::Rectangle<int>(10, 10, 1080, 350));
    i = 0;
    for (auto* slider : editor->levelSliders())
    {
        // Sliders are 150 high, centred in the 330-px column that starts at 10, so the top is 10 +
        // 90 = 100 and the centre 175.
        EXPECT_EQ(slider->getBounds().withX(0), juce::Rectangle<int>(0, 100, 60, 150));
        EXPECT_NEAR(slider->getBounds().getCentreX(), 10 + 66.25 + i++ * 132.5, 1);
    }
    i = 0;
    for (auto* dial : editor->panDials())
    {
        EXPECT_NEAR(dial->getWidth(), 132.5, 1);
        // The dials fill the right half from 10 + 530 = 540, each a quarter of 530 wide.
        EXPECT_NEAR(dial->getX(), 540 + i++ * 132.5, 1);
        EXPECT_NEAR(dial->getBounds().getCentreY(), 175, 1);
    }
}

TEST_F(MixerPanelTest, PanelAndEditorFollowTheModuleAndEachOther)
{
    auto& p = *panel;
    auto& m = *mixer;
    auto* editor = rig.openEditor(p);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(p.fullEditor, editor);

    // A synchronous notification runs the write to the module and its listeners before the next
    // line checks the editor.
    p.levelSlider3.setValue(0.2, juce::sendNotificationSync);
    EXPECT_EQ(textOf(editor->levelSlider3), "Ch3 20%");
    editor->panDial2.setValue(-30, juce::sendNotificationSync);
    EXPECT_EQ(textOf(p.panDial2), "Pan 2\n-30.00");
    EXPECT_FLOAT_EQ((float)p.panDial2.getValue(), -30.0f);

    // A module preset reaches both.
    p.saveModulePreset("Wide");
    // The preset was saved with level 1 at 0.5 and pan 4 at 0, so applying it must undo these two
    // changes.
    m.level1.setValue(0.9f);
    m.pan4.setValue(80.0f);
    p.applyModulePreset("Wide");
    EXPECT_EQ(textOf(p.levelSlider1), "Ch1 50%");
    EXPECT_EQ(textOf(editor->levelSlider1), "Ch1 50%");
    EXPECT_EQ(textOf(editor->panDial4), "Pan 4\n0.00");

    // A new editor replaces the first one, which leaves the panel's pointer to the new one.
    auto* second = rig.reopenEditor(p);
    EXPECT_EQ(p.fullEditor, second);
    // Module changes now reach the second editor.
    m.pan1.setValue(10.0f);
    EXPECT_EQ(textOf(second->panDial1), "Pan 1\n10.00");

    p.detachFromModule();
    for (auto* parameter : {&m.level1, &m.level2, &m.level3, &m.level4, &m.pan1, &m.pan2, &m.pan3, &m.pan4})
        EXPECT_FALSE((bool)parameter->uiListener) << parameter->name;
    m.level2.setValue(0.05f);
    EXPECT_EQ(textOf(p.levelSlider2), "Ch2 50%");
}
} // namespace

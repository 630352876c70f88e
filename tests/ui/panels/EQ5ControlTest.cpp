// The five-band equaliser's panel and full editor: bindings, layouts, the cutoffs shown on two
// pages, and panel and editor kept in step with the module.
#include "ui/panels/EQ5Control.h"
#include "modules/EQ5.h"
#include "ui/editors/EQ5FullControls.h"
#include "ui/panels/ModulePanelRig.h"

#include <gtest/gtest.h>

namespace
{
// Fixture that places an EQ5 at slot 9 and sizes its panel to 250 x 300; each test gets a fresh
// rig, so every parameter starts at its default.
class EQ5PanelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        eq = rig.place<EQ5>(9);
        panel = rig.panel<EQ5Control>(9);
        ASSERT_NE(panel, nullptr);
        panel->setBounds(0, 0, 250, 300);
        // The layout test's numbers all derive from this page area, so any change to the panel's
        // header or footer height shows up here first.
        ASSERT_EQ(panel->pageArea, juce::Rectangle<int>(0, 22, 250, 243));
    }

    ModulePanelRig rig;
    std::shared_ptr<EQ5> eq;
    EQ5Control* panel = nullptr;
};

TEST_F(EQ5PanelTest, DialsAreBoundWithTheirRangesTextsAndDefaults)
{
    auto& p = *panel;
    auto& q = *eq;
    // Each row pairs a dial with its parameter, range, interval and default. Cutoffs run 0 to
    // 20000 in steps of 1, gains -20 to 19 in steps of 0.1, and Q and Reso 0 to 20 in steps of
    // 0.01. Mid Q's 0.76 is shown as "0.8", so texts keep one decimal even where the interval is
    // finer.
    const WidgetBinding bindings[] = {
        binding("HP Cutoff", p.hpCutoffDial, q.cutoffHP, 150, "HP Cutoff\n150 Hz", 0, 20000, 1, 20, 20000, 20000),
        binding("Low", p.lowGainDial, q.gainLS, -4.3f, "Low\n-4.3 dB", -20, 19, 0.1f, 0, 19, 19),
        binding("Mid", p.midGainDial, q.gainPeak, 3, "Mid\n3.0 dB", -20, 19, 0.1f, 0, -20, -20),
        binding("High", p.highGainDial, q.gainHS, 12.5f, "High\n12.5 dB", -20, 19, 0.1f, 0, 5, 5),
        binding("LP Cutoff", p.lpCutoffDial, q.cutoffLP, 8000, "LP Cutoff\n8000 Hz", 0, 20000, 1, 20000, 0, 20),
        binding("Output", p.outputDial, q.outputGain, -20, "Output\n-20.0 dB", -20, 19, 0.1f, 0, 1.5f, 1.5f),
        binding("HP Cutoff page 2", p.hpCutoffDialPage2, q.cutoffHP, 40, "HP Cutoff\n40 Hz", 0, 20000, 1, 20, 0, 20),
        binding("LP Cutoff page 2", p.lpCutoffDialPage2, q.cutoffLP, 20, "LP Cutoff\n20 Hz", 0, 20000, 1, 20000, 20000,
                20000),
        binding("HP Reso", p.hpResoDial, q.qHP, 2.5f, "HP Reso\n2.5", 0, 20, 0.01f, 0.8f, 20, 20),
        binding("LP Reso", p.lpResoDial, q.qLP, 0.1f, "LP Reso\n0.1", 0, 20, 0.01f, 0.8f, 0, 0.1f),
        binding("Low Cutoff", p.lowCutoffDial, q.cutoffLS, 250, "Low Cutoff\n250 Hz", 0, 20000, 1, 120, 0, 20),
        binding("Mid Cutoff", p.midCutoffDial, q.cutoffPeak, 1234, "Mid Cutoff\n1234 Hz", 0, 20000, 1, 600, 20000,
                20000),
        binding("High Cutoff", p.highCutoffDial, q.cutoffHS, 9000, "High Cutoff\n9000 Hz", 0, 20000, 1, 7000, 0, 20),
        binding("Low Q", p.lowQDial, q.qLS, 4, "Low Q\n4.0", 0, 20, 0.01f, 1, 20, 20),
        binding("Mid Q", p.midQDial, q.qPeak, 0.76f, "Mid Q\n0.8", 0, 20, 0.01f, 0.5f, 0, 0.1f),
        binding("High Q", p.highQDial, q.qHS, 12, "High Q\n12.0", 0, 20, 0.01f, 1, 20, 20),
    };
    for (const auto& b : bindings)
        expectBinding(b);

    // A gain of 20 dB from a stored patch leaves the dial at its end but shows the value.
    q.gainLS.setValue(20.0f);
    // The text follows the parameter's 20 dB while the dial stays clamped at its 19 maximum.
    EXPECT_EQ(textOf(p.lowGainDial), "Low\n20.0 dB");
    EXPECT_FLOAT_EQ((float)p.lowGainDial.getValue(), 19.0f);

    // The editor's fourteen dials: the panel's kinds, ranges and texts on the same parameters, in
    // the module's parameter order.
    auto* editor = rig.openEditor(p);
    ASSERT_NE(editor, nullptr);
    // The three lists are indexed with the same i, so panel, editor and bindings must list the
    // parameters in the same order. The values array holds fourteen entries, one per editor dial.
    const auto panelDials = p.dials();
    const auto editorDials = editor->dials();
    const auto parameters = eq5DialBindings(q);
    const float values[] = {-7.5f, 33, 210, 1500, 8800, 12000, 0.3f, 1.6f, 2.2f, 7.7f, 15, 4.5f, -11, 18};
    for (size_t i = 0; i < editorDials.size(); ++i)
    {
        SCOPED_TRACE(parameters[i].format);
        auto& d = *editorDials[i];
        // Either both dials are exponential or neither is.
        EXPECT_EQ(dynamic_cast<bma::ui::ExponentialDial*>(&d) != nullptr,
                  dynamic_cast<bma::ui::ExponentialDial*>(panelDials[i]) != nullptr);
        EXPECT_EQ(d.getMinimum(), panelDials[i]->getMinimum());
        EXPECT_EQ(d.getMaximum(), panelDials[i]->getMaximum());
        EXPECT_EQ(d.getInterval(), panelDials[i]->getInterval());
        // Writing the parameter itself, not a dial, checks that both dials follow the module to
        // the same text.
        parameters[i].parameter.setValue(values[i]);
        EXPECT_EQ(textOf(d), textOf(*panelDials[i]));
        EXPECT_EQ(d.getDefaultValue(), panelDials[i]->getDefaultValue());
    }
    editor->outputDial.setValue(19.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(q.outputGain.getValue(), 19.0f);
    // A cutoff of 0 is shown as 20 Hz, the same floor the panel's cutoff dials show.
    editor->lowCutoffDial.setValue(0.0, juce::sendNotificationSync);
    EXPECT_EQ(textOf(editor->lowCutoffDial), "Low Cutoff\n20 Hz");
    editor->lowCutoffDial.setValue(20000.0, juce::sendNotificationSync);
    EXPECT_EQ(textOf(editor->lowCutoffDial), "Low Cutoff\n20000 Hz");
}

TEST_F(EQ5PanelTest, PagesAndEditorAreLaidOutFromTheirAreas)
{
    auto& p = *panel;
    // Area (5, 27, 240, 233); the lowest 20 px stay empty, rows of 106 and 107 px.
    EXPECT_TRUE(p.page1.getBounds().isEmpty());
    EXPECT_TRUE(p.page2.getBounds().isEmpty());
    // Checks each dial's width and vertical centre, and places its horizontal centre in equal
    // columns across the 240 px width. With three dials the spacing is 80, so the centres fall at
    // 45, 125 and 205.
    const auto expectRow = [](std::initializer_list<juce::Component*> row, float side, float centreY)
    {
        const float spacing = 240.0f / (float)row.size();
        int i = 0;
        for (auto* dial : row)
        {
            EXPECT_NEAR(dial->getWidth(), side, 1);
            EXPECT_NEAR(dial->getBounds().getCentreY(), centreY, 1);
            EXPECT_NEAR(dial->getBounds().getCentreX(), 5 + spacing * ((float)i++ + 0.5f), 1);
        }
    };
    expectRow({&p.lowGainDial, &p.midGainDial, &p.highGainDial}, 80, 27 + 53);
    expectRow({&p.hpCutoffDial, &p.lpCutoffDial, &p.outputDial}, 80, 133 + 53.5f);

    // Page 1 gets the whole page area once shown. Its two-dial rows come out wider than 80 px but
    // still below the row heights of 106 and 107.
    p.showPage(1);
    EXPECT_EQ(p.page1.getBounds(), p.pageArea);
    expectRow({&p.hpCutoffDialPage2, &p.lpCutoffDialPage2}, 100.7f, 27 + 53);
    expectRow({&p.hpResoDial, &p.lpResoDial}, 101.65f, 133 + 53.5f);

    p.showPage(2);
    expectRow({&p.lowCutoffDial, &p.midCutoffDial, &p.highCutoffDial}, 80, 27 + 53);
    expectRow({&p.lowQDial, &p.midQDial, &p.highQDial}, 80, 133 + 53.5f);

    // Narrower and lower than the 10 px of margin: empty bounds, never negative ones.
    p.setBounds(0, 0, 8, 60);
    for (auto* dial : p.dials())
        EXPECT_GE(dial->getWidth(), 0);
    EXPECT_EQ(p.lowQDial.getWidth(), 0);

    // Editor with its tall 1080 x 400 section: half 530.
    auto* editor = rig.openEditor(p);
    // At 1100 x 750 the left half of 530 px holds four dials of 132.5 px each, at x = 10, 142.5,
    // 275 and 407.5.
    editor->setSize(1100, 750);
    ASSERT_EQ(editor->parameterSection.getBounds(), juce::Rectangle<int>(10, 10, 1080, 400));
    int i = 0;
    for (auto* dial : {&editor->lowGainDial, &editor->midGainDial, &editor->highGainDial, &editor->outputDial})
    {
        EXPECT_NEAR(dial->getWidth(), 132.5, 1);
        EXPECT_NEAR(dial->getX(), 10 + i++ * 132.5, 1);
        EXPECT_NEAR(dial->getBounds().getCentreY(), 200, 1);
    }
    const auto editorDials = editor->dials();
    // Dials 1 to 10 fill the right half from x = 540 in two rows of five columns, 530 / 5 = 106 px
    // each. Row 1 is centred at 105 and row 2 at 295.
    for (size_t k = 1; k <= 10; ++k)
    {
        const auto& dial = *editorDials[k];
        const int column = (int)(k - 1) % 5;
        EXPECT_EQ(dial.getWidth(), 106);
        EXPECT_NEAR(dial.getX(), 540 + column * 106, 1);
        EXPECT_NEAR(dial.getBounds().getCentreY(), k <= 5 ? 10 + 95 : 200 + 95, 1);
    }
}

TEST_F(EQ5PanelTest, PanelAndEditorFollowTheModuleAndEachOther)
{
    auto& p = *panel;
    auto& q = *eq;
    auto* editor = rig.openEditor(p);
    ASSERT_NE(editor, nullptr);
    // Opening the editor through the rig registers it as the panel's fullEditor.
    EXPECT_EQ(p.fullEditor, editor);

    // A cutoff turned on page 2 moves its page-1 twin and the editor's dial.
    p.showPage(1);
    p.hpCutoffDialPage2.setValue(10000.0, juce::sendNotificationSync);
    const auto hp = textOf(p.hpCutoffDialPage2);
    EXPECT_EQ(textOf(p.hpCutoffDial), hp);
    EXPECT_EQ(textOf(editor->hpCutoffDial), hp);
    // A change made in the editor flows back to both panel copies of the LP cutoff.
    editor->lpCutoffDial.setValue(5000.0, juce::sendNotificationSync);
    EXPECT_EQ(textOf(p.lpCutoffDial), textOf(editor->lpCutoffDial));
    EXPECT_EQ(textOf(p.lpCutoffDialPage2), textOf(editor->lpCutoffDial));
    editor->midQDial.setValue(20.0, juce::sendNotificationSync);
    EXPECT_EQ(textOf(p.midQDial), "Mid Q\n20.0");

    // A module preset reaches both.
    p.saveModulePreset("Flat");
    q.gainHS.setValue(-9.0f);
    q.cutoffLP.setValue(900.0f);
    p.applyModulePreset("Flat");
    EXPECT_EQ(textOf(p.highGainDial), "High\n0.0 dB");
    EXPECT_EQ(textOf(editor->highGainDial), "High\n0.0 dB");
    EXPECT_EQ(textOf(p.lpCutoffDialPage2), textOf(editor->lpCutoffDial));

    // A reopened editor replaces fullEditor and is bound again, so module changes reach it.
    auto* second = rig.reopenEditor(p);
    EXPECT_EQ(p.fullEditor, second);
    q.qLS.setValue(3.0f);
    EXPECT_EQ(textOf(second->lowQDial), "Low Q\n3.0");

    // Detaching clears every parameter's uiListener. After that, module changes no longer reach
    // the panel, and Mid keeps its default 0.0 dB.
    p.detachFromModule();
    for (auto& binding : eq5DialBindings(q))
        EXPECT_FALSE((bool)binding.parameter.uiListener) << binding.parameter.name;
    q.gainPeak.setValue(7.0f);
    EXPECT_EQ(textOf(p.midGainDial), "Mid\n0.0 dB");
}
} // namespace

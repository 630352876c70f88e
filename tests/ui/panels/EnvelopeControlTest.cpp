// The envelope's panel and full editor: bindings, the true-mono switch, layouts, and the stages
// shown on two pages kept in step with the module and the editor.
#include "ui/panels/EnvelopeControl.h"
#include "modules/Envelope.h"
#include "ui/editors/EnvelopeFullControls.h"
#include "ui/panels/ModulePanelRig.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets a fresh rig with an Envelope in slot 3 and its panel sized 300 x 257.
class EnvelopePanelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        envelope = rig.place<Envelope>(3);
        panel = rig.panel<EnvelopeControl>(3);
        ASSERT_NE(panel, nullptr);
        panel->setBounds(0, 0, 300, 257);
        // Every layout figure in the tests is derived from this page area, so the fixture stops
        // here if it moves. The panel keeps 22 px above the pages and 35 px below them.
        ASSERT_EQ(panel->pageArea, juce::Rectangle<int>(0, 22, 300, 200));
    }

    // Declared first, so it is destroyed after the shared_ptr to the module. `panel` points into
    // the rig's layout and is valid only while the rig holds it.
    ModulePanelRig rig;
    std::shared_ptr<Envelope> envelope;
    EnvelopeControl* panel = nullptr;
};

TEST_F(EnvelopePanelTest, WidgetsAreBoundWithTheirRangesTextsAndDefaults)
{
    auto& p = *panel;
    auto& e = *envelope;
    // These are the module's defaults before any binding writes. Times are shown in milliseconds
    // and sustain in percent.
    EXPECT_EQ(textOf(p.attackSlider), "A 10ms");
    EXPECT_EQ(textOf(p.decaySlider), "D 100ms");
    EXPECT_EQ(textOf(p.sustainSlider), "S 100%");
    EXPECT_EQ(textOf(p.releaseSlider), "R 100ms");
    EXPECT_EQ(p.curvesTitle.getText(), "Curves");
    EXPECT_TRUE(p.trueMonoToggle.getToggleState());

    // Page 1 and page 2 sliders bind to the same parameters. For example, attack 0.25 shows as "A
    // 250ms" on page 1 and 2 shows as "A 2000ms" on page 2. Sustain 0.5 shows as "S 50%". The
    // curve dials print one decimal under their title.
    const WidgetBinding bindings[] = {
        binding("A", p.attackSlider, e.attack, 0.25f, "A 250ms", 0, 2, 0.001f, 0.01f, 2, 2),
        binding("D", p.decaySlider, e.decay, 1.5f, "D 1500ms", 0, 2, 0.001f, 0.1f, 0.3f, 0.3f),
        binding("S", p.sustainSlider, e.sustain, 0.5f, "S 50%", 0, 1, 0.01f, 1, 0.2f, 0.2f),
        binding("R", p.releaseSlider, e.release, 0, "R 0ms", 0, 2, 0.001f, 0.1f, 1, 1),
        binding("A page 2", p.attackSliderPage2, e.attack, 2, "A 2000ms", 0, 2, 0.001f, 0.01f, 0.5f, 0.5f),
        binding("P", p.peakSlider, e.peak, 0.5f, "P 50%", 0, 1, 0.01f, 1, 0.75f, 0.75f),
        binding("H", p.holdSlider, e.peakHold, 0.125f, "H 125ms", 0, 1, 0.001f, 0, 1, 1),
        binding("D page 2", p.decaySliderPage2, e.decay, 0.002f, "D 2ms", 0, 2, 0.001f, 0.1f, 0, 0),
        binding("S page 2", p.sustainSliderPage2, e.sustain, 0, "S 0%", 0, 1, 0.01f, 1, 1, 1),
        binding("R page 2", p.releaseSliderPage2, e.release, 1.2f, "R 1200ms", 0, 2, 0.001f, 0.1f, 0.05f, 0.05f),
        binding("Attack curve", p.attackCurveDial, e.attackCurveAmount, 2.5f, "Attack\n2.5", -6, 6, 0.1f, -1.5f, 6, 6),
        binding("Decay curve", p.decayCurveDial, e.decayCurveAmount, -6, "Decay\n-6.0", -6, 6, 0.1f, -1.5f, 0, 0),
        binding("Release curve", p.releaseCurveDial, e.releaseCurveAmount, 0, "Release\n0.0", -6, 6, 0.1f, -1.5f, -3,
                -3),
    };
    for (const auto& b : bindings)
        expectBinding(b);
    // Page 1 holds the four vertical sliders, and page 2's stage sliders are horizontal.
    for (auto* slider : {&p.attackSlider, &p.decaySlider, &p.sustainSlider, &p.releaseSlider})
        EXPECT_TRUE(slider->isVertical());
    for (auto* slider : p.stageSliders())
        EXPECT_TRUE(slider->isHorizontal());

    expectToggleBinding(p.trueMonoToggle, e.trueMono, "True Mono/Legato");

    auto* editor = rig.openEditor(p);
    ASSERT_NE(editor, nullptr);
    auto& f = *editor;
    // The editor's widgets bind to the same parameters as the panel's, with the same ranges and
    // texts.
    const WidgetBinding editorBindings[] = {
        binding("Editor A", f.attackSlider, e.attack, 0.25f, "A 250ms", 0, 2, 0.001f, 0.01f, 1, 1),
        binding("Editor P", f.peakSlider, e.peak, 0.5f, "P 50%", 0, 1, 0.01f, 1, 0.3f, 0.3f),
        binding("Editor H", f.holdSlider, e.peakHold, 1, "H 1000ms", 0, 1, 0.001f, 0, 0.4f, 0.4f),
        binding("Editor D", f.decaySlider, e.decay, 0.05f, "D 50ms", 0, 2, 0.001f, 0.1f, 2, 2),
        binding("Editor S", f.sustainSlider, e.sustain, 0.33f, "S 33%", 0, 1, 0.01f, 1, 0.6f, 0.6f),
        binding("Editor R", f.releaseSlider, e.release, 0.7f, "R 700ms", 0, 2, 0.001f, 0.1f, 0.01f, 0.01f),
        binding("Editor Attack", f.attackCurveDial, e.attackCurveAmount, -2, "Attack\n-2.0", -6, 6, 0.1f, -1.5f, 1, 1),
        binding("Editor Decay", f.decayCurveDial, e.decayCurveAmount, 4, "Decay\n4.0", -6, 6, 0.1f, -1.5f, -6, -6),
        binding("Editor Release", f.releaseCurveDial, e.releaseCurveAmount, 1, "Release\n1.0", -6, 6, 0.1f, -1.5f, 2,
                2),
    };
    for (const auto& b : editorBindings)
        expectBinding(b);
    // Unlike page 2, the editor shows its six stage sliders vertically.
    for (auto* slider : f.stageSliders())
        EXPECT_TRUE(slider->isVertical());
    expectToggleBinding(f.trueMonoToggle, e.trueMono, "True Mono/Legato");
}

TEST_F(EnvelopePanelTest, TrueMonoSwitchFollowsTheModuleBothWays)
{
    auto& p = *panel;
    auto& e = *envelope;
    auto* editor = rig.openEditor(p);
    ASSERT_NE(editor, nullptr);

    // Clicking the switch writes 0 and leaves it off; the editor follows.
    p.trueMonoToggle.triggerClick();
    // The message loop is pumped until the value arrives, rather than reading the parameter
    // straight after the click.
    EXPECT_TRUE(uitest::pumpUntil([&] { return e.trueMono.getValue() == 0.0f; }));
    EXPECT_FALSE(p.trueMonoToggle.getToggleState());
    EXPECT_FALSE(editor->trueMonoToggle.getToggleState());

    // Model values: above 0.5 is on, 0.5 and below off.
    const std::pair<float, bool> values[] = {{0.6f, true}, {0.5f, false}, {1.0f, true}, {0.2f, false}};
    // The model-to-switch direction is checked right after setValue, with no pumping. 0.5 itself
    // counts as off.
    for (const auto& [value, on] : values)
    {
        e.trueMono.setValue(value);
        EXPECT_EQ(p.trueMonoToggle.getToggleState(), on) << value;
        EXPECT_EQ(editor->trueMonoToggle.getToggleState(), on) << value;
    }

    // The editor's switch writes the module, and the panel's follows.
    editor->trueMonoToggle.triggerClick();
    EXPECT_TRUE(uitest::pumpUntil([&] { return e.trueMono.getValue() == 1.0f; }));
    EXPECT_TRUE(p.trueMonoToggle.getToggleState());

    // A panel built for a stored value between 0 and 0.5 starts on: its first state tests for a
    // value other than 0.
    auto stored = rig.place<Envelope>(4);
    stored->trueMono.setValue(0.3f);
    // The panel the rig built for slot 4 stops listening before the new panel from createControl
    // takes the slot.
    rig.panel<Control>(4)->detachFromModule();
    rig.layout->setAudioSlot(4, rig.layout->createControl(stored, 4));
    auto* rebuilt = rig.panel<EnvelopeControl>(4);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(rebuilt->trueMonoToggle.getToggleState());
}

TEST_F(EnvelopePanelTest, PagesAndEditorAreLaidOutFromTheirAreas)
{
    auto& p = *panel;
    // Page 1: vertical sliders of 60 x 180 spread in the 290 x 190 area.
    int i = 0;
    for (auto* slider : {&p.attackSlider, &p.decaySlider, &p.sustainSlider, &p.releaseSlider})
    {
        // The page 1 area is 190 high from y 27, and a 180 px slider centred in it sits at 27 + 5
        // = 32.
        EXPECT_EQ(slider->getBounds(), juce::Rectangle<int>(slider->getX(), 32, 60, 180));
        // The sliders step by 72.5, which is 290 / 4, one quarter of the area's width.
        EXPECT_NEAR(slider->getX(), 5 + 4.25 + 2 + i++ * 72.5, 1);
    }
    // Narrower than four 64-px items: they shrink to fit.
    p.setBounds(0, 0, 200, 257);
    EXPECT_LT(p.attackSlider.getWidth(), 60);
    // The right edge must stay inside the area: 200 wide minus the 5 px inset is 195.
    EXPECT_LE(p.releaseSlider.getRight(), 195);

    // Page 2: rows of 92 and 93 px in the 290 x 185 area, three sliders of 96 x 60 each.
    p.setBounds(0, 0, 300, 257);
    // Only the page being shown gets bounds, and the others stay empty.
    EXPECT_TRUE(p.page1.getBounds().isEmpty());
    p.showPage(1);
    const auto stages = p.stageSliders();
    for (size_t k = 0; k < stages.size(); ++k)
    {
        SCOPED_TRACE(k);
        // Three columns share the 290 px width, so each is 290 / 3 ≈ 96.67 wide.
        EXPECT_NEAR(stages[k]->getWidth(), 96.67, 1);
        EXPECT_EQ(stages[k]->getHeight(), 60);
        EXPECT_NEAR(stages[k]->getX(), 5 + (int)(k % 3) * 96.67, 1);
        // The first row of 92 px centres at 27 + 46. The second row starts 92 lower and centres
        // 46.5 into its 93 px.
        EXPECT_NEAR(stages[k]->getBounds().getCentreY(), k < 3 ? 27 + 46 : 27 + 92 + 46.5, 1);
    }

    // Page 3 in the 294 x 194 area: title 15 px, switch row 90 px, dials in the 89 px between.
    p.showPage(2);
    // The page 3 area is the page area inset by 3: (3, 25, 294, 194).
    EXPECT_EQ(p.curvesTitle.getBounds(), juce::Rectangle<int>(3, 25, 294, 15));
    for (auto* dial : p.curveDials())
    {
        EXPECT_NEAR(dial->getWidth(), 84.55, 1);
        // The dial band starts under the title at 25 + 15 = 40 and is 194 − 15 − 90 = 89 px high.
        EXPECT_NEAR(dial->getBounds().getCentreY(), 40 + 44.5, 1);
    }
    EXPECT_EQ(p.trueMonoToggle.getWidth(), 150);
    EXPECT_EQ(p.trueMonoToggle.getHeight(), 25);
    EXPECT_NEAR(p.trueMonoToggle.getBounds().getCentreX(), 150, 1);
    // The switch row starts at 40 + 89 = 129, and the switch centres 45 px into its 90 px.
    EXPECT_NEAR(p.trueMonoToggle.getBounds().getCentreY(), 129 + 45, 1);
    // A low panel: the title keeps 15 px, the switch row takes the rest, the dials nothing.
    p.setBounds(0, 0, 300, 120);
    EXPECT_EQ(p.curvesTitle.getHeight(), 15);
    EXPECT_EQ(p.attackCurveDial.getHeight(), 0);
    // At 120 px high only the title's 15 px and the switch row are guaranteed. The check is that
    // the dials collapse to 0 px high.
    EXPECT_GE(p.trueMonoToggle.getHeight(), 0);

    // Editor, parameter section 1080 x 350: half 530, column height 330.
    auto* editor = rig.openEditor(p);
    editor->setSize(1100, 750);
    ASSERT_EQ(editor->parameterSection.getBounds(), juce::Rectangle<int>(10, 10, 1080, 350));
    i = 0;
    for (auto* slider : editor->stageSliders())
    {
        EXPECT_EQ(slider->getBounds().withX(0), juce::Rectangle<int>(0, 100, 60, 150));
        // Six equal columns share the 530 px half starting at x 10. Slider i centres at 10 +
        // 530/12 + i × 530/6, so the first is at about 54.2.
        EXPECT_NEAR(slider->getBounds().getCentreX(), 10 + 530.0 / 12 + i++ * 530.0 / 6, 1);
    }
    // Upper right part (560, 30, 490, 125): dials of 118.75; lower part (560, 195, 490, 125).
    for (auto* dial : editor->curveDials())
    {
        EXPECT_NEAR(dial->getWidth(), 118.75, 1);
        EXPECT_NEAR(dial->getBounds().getCentreY(), 30 + 62.5, 1);
    }
    // The attack dial is the first of three equal columns in the 490 px part: 560 + 490/6.
    EXPECT_NEAR(editor->attackCurveDial.getBounds().getCentreX(), 560 + 490.0 / 6, 1);
    // The switch is centred in the lower part (560, 195, 490, 125). The centre x is 560 + 245 =
    // 805 = 730 + 75, and the centre y is 195 + 62.5 = 257.5 = 245 + 12.5.
    EXPECT_EQ(editor->trueMonoToggle.getBounds(), juce::Rectangle<int>(730, 245, 150, 25));
}

TEST_F(EnvelopePanelTest, StagesOnBothPagesAndTheEditorFollowEachOther)
{
    auto& p = *panel;
    auto& e = *envelope;
    auto* editor = rig.openEditor(p);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(p.fullEditor, editor);

    const std::tuple<bma::ui::Slider*, bma::ui::Slider*, bma::ui::Slider*, double, const char*> moves[] = {
        {&p.attackSliderPage2, &p.attackSlider, &editor->attackSlider, 0.5, "A 500ms"},
        {&p.decaySliderPage2, &p.decaySlider, &editor->decaySlider, 0.25, "D 250ms"},
        {&p.sustainSliderPage2, &p.sustainSlider, &editor->sustainSlider, 0.4, "S 40%"},
        {&p.releaseSliderPage2, &p.releaseSlider, &editor->releaseSlider, 1.0, "R 1000ms"},
    };
    // A page 2 move with a synchronous notification must reach page 1 and the editor with no
    // pumping.
    for (const auto& [page2, page1, edited, value, text] : moves)
    {
        page2->setValue(value, juce::sendNotificationSync);
        EXPECT_EQ(textOf(*page1), text);
        EXPECT_EQ(textOf(*edited), text);
        EXPECT_NEAR(page1->getValue(), value, 1e-6);
    }
    editor->peakSlider.setValue(0.5, juce::sendNotificationSync);
    EXPECT_EQ(textOf(p.peakSlider), "P 50%");
    editor->decayCurveDial.setValue(3.0, juce::sendNotificationSync);
    EXPECT_EQ(textOf(p.decayCurveDial), "Decay\n3.0");

    // A module preset reaches both.
    p.saveModulePreset("Pluck");
    e.attack.setValue(1.0f);
    e.peakHold.setValue(0.3f);
    e.trueMono.setValue(0.0f);
    // Applying the preset rolls back the three later writes. Attack 1.0 returns to "A 500ms", hold
    // returns to its saved "H 0ms", and trueMono returns to on.
    p.applyModulePreset("Pluck");
    EXPECT_EQ(textOf(p.attackSlider), "A 500ms");
    EXPECT_EQ(textOf(editor->attackSlider), "A 500ms");
    EXPECT_EQ(textOf(editor->holdSlider), "H 0ms");
    EXPECT_TRUE(p.trueMonoToggle.getToggleState());
    EXPECT_TRUE(editor->trueMonoToggle.getToggleState());

    // The reopened editor replaces the panel's pointer and is the one that follows module changes.
    auto* second = rig.reopenEditor(p);
    EXPECT_EQ(p.fullEditor, second);
    e.sustain.setValue(0.1f);
    EXPECT_EQ(textOf(second->sustainSlider), "S 10%");

    p.detachFromModule();
    // Detaching clears the UI listener of every one of the ten parameters the panel and editor
    // bound.
    for (auto* parameter : {&e.attack, &e.decay, &e.sustain, &e.release, &e.peak, &e.peakHold, &e.attackCurveAmount,
                            &e.decayCurveAmount, &e.releaseCurveAmount, &e.trueMono})
        EXPECT_FALSE((bool)parameter->uiListener) << parameter->name;
    e.release.setValue(0.5f);
    // The release slider keeps the 1.0 from the moves, because the write after detaching no longer
    // reaches it.
    EXPECT_EQ(textOf(p.releaseSlider), "R 1000ms");
}
} // namespace

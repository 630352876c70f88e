// The compressor's panel and full editor: bindings and texts, the three pages' and the editor's
// layout, and panel and editor kept in step.
#include "ui/panels/CompressorControl.h"
#include "modules/Compressor.h"
#include "ui/editors/CompressorFullControls.h"
#include "ui/panels/BoundsNear.h"
#include "ui/panels/ModulePanelRig.h"

#include <gtest/gtest.h>

namespace
{
// Member initialisers run in declaration order, so the rig exists before the compressor is placed
// in slot 1, and the panel reference is taken only once that slot holds the module.
struct CompressorPanel
{
    ModulePanelRig rig;
    std::shared_ptr<Compressor> compressor = rig.place<Compressor>(1);
    CompressorControl& panel = *rig.panel<CompressorControl>(1);
};

// The value widgets of one side, bound as the user and the module see them.
std::vector<WidgetBinding> valueBindings(CompressorWidgets& w, Compressor& c)
{
    // Each case pairs a stored value with the text the widget should show for it. Threshold and
    // knee are linear gains shown in dB: 0.12589 reads −18.0 dB, and the floor 0.001 reads 20 ×
    // log10(0.001) = −60.0 dB. The times are stored in seconds and shown in ms, so 0.05 reads
    // 50ms. Threshold and knee are each checked at a default value and again at the low end of
    // their range.
    return {
        binding("input gain", w.inputGainSlider, c.input_gain, -2.5f, "Input Gain: -2.5 dB", -10, 10, 0.1f, 0, 4, 4),
        binding("makeup gain", w.makeupGainSlider, c.makeup_gain, 12, "Makeup Gain: 12.0 dB", -3, 20, 0.1f, 0, -3, -3),
        binding("threshold", w.thresholdDial, c.threshold, 0.12589f, "Threshold\n-18.0 dB", 0.001f, 1, 0.001f, 0.12589f,
                1, 1),
        binding("threshold floor", w.thresholdDial, c.threshold, 0.001f, "Threshold\n-60.0 dB", 0.001f, 1, 0.001f,
                0.12589f, 0.5f, 0.5f),
        binding("ratio", w.ratioDial, c.ratio, 2, "Ratio\n2.0:1", 0, 20, 0.01f, 2, 0, 1.01f),
        binding("knee", w.kneeDial, c.knee, 0.50119f, "Knee\n-6.0 dB", 0.25119f, 1, 0.0001f, 0.50119f, 1, 1),
        binding("knee floor", w.kneeDial, c.knee, 0.25119f, "Knee\n-12.0 dB", 0.25119f, 1, 0.0001f, 0.50119f, 1, 1),
        binding("attack", w.attackDial, c.attack, 0.05f, "Attack\n50ms", 0, 500, 1, 0.05f, 500, 0.5f),
        binding("release", w.releaseDial, c.release, 0.25f, "Release\n250ms", 0, 1000, 1, 0.1f, 0, 0.01f),
        binding("gd attack", w.gdAttackDial, c.gain_detection_attack, 0.05f, "GD Attack\n50ms", 0, 500, 1, 0.05f, 0, 0),
        binding("gd release", w.gdReleaseDial, c.gain_detection_release, 1, "GD Release\n1000ms", 0, 1000, 1, 0.1f,
                1000, 1),
    };
}

TEST(CompressorControl, DefaultsReadAsOnThePanelsPages)
{
    CompressorPanel p;
    const std::pair<juce::Slider*, const char*> texts[] = {
        {&p.panel.thresholdDial, "Threshold\n-18.0 dB"},
        {&p.panel.ratioDial, "Ratio\n2.0:1"},
        {&p.panel.kneeDial, "Knee\n-6.0 dB"},
        {&p.panel.makeupGainSlider, "Makeup Gain: 0.0 dB"},
        {&p.panel.attackDial, "Attack\n50ms"},
        {&p.panel.releaseDial, "Release\n100ms"},
        {&p.panel.gdAttackDial, "GD Attack\n50ms"},
        {&p.panel.gdReleaseDial, "GD Release\n100ms"},
        {&p.panel.inputGainSlider, "Input Gain: 0.0 dB"},
    };
    // A Dial gives its text through getValueText and a Slider through its value label, so the cast
    // picks the reader for each widget.
    for (const auto& [widget, text] : texts)
    {
        auto* dial = dynamic_cast<bma::ui::Dial*>(widget);
        EXPECT_EQ(dial != nullptr ? dial->getValueText() : dynamic_cast<bma::ui::Slider*>(widget)->valueLabel.getText(),
                  text);
    }
    EXPECT_FALSE(p.panel.sidechainToggle.getToggleState());
    // The selector offers three modes, with Max first and selected by default.
    EXPECT_EQ(p.panel.levelDetectionModeSelector.titleLabel.getText(), "Stereo Level Detection Mode");
    auto& box = p.panel.levelDetectionModeSelector.box;
    ASSERT_EQ(box.getNumItems(), 3);
    EXPECT_EQ(box.getItemText(0), "Max");
    EXPECT_EQ(box.getItemText(1), "RMS");
    EXPECT_EQ(box.getItemText(2), "Mean");
    EXPECT_EQ(box.getText(), "Max");
    // A mode index beyond the three reads "UNKNOWN".
    EXPECT_EQ(levelDetectionModeName(3), "UNKNOWN");
}

TEST(CompressorControl, WidgetsAreBoundOnPanelAndEditor)
{
    CompressorPanel p;
    auto* editor = p.rig.openEditor(p.panel);
    ASSERT_NE(editor, nullptr);
    // Panel and editor both derive from CompressorWidgets, so the same binding list checks each
    // side against the one shared module.
    for (CompressorWidgets* side : {(CompressorWidgets*)&p.panel, (CompressorWidgets*)editor})
    {
        for (const auto& b : valueBindings(*side, *p.compressor))
            expectBinding(b);
        expectToggleBinding(side->sidechainToggle, p.compressor->sidechain, "Sidechain");
        // Item ID 2 lands as mode 1.0, so an item's ID is one above the stored mode.
        side->levelDetectionModeSelector.box.setSelectedId(2, juce::sendNotificationSync);
        EXPECT_EQ(p.compressor->stereo_level_mode.getValue(), 1.0f);
    }
}

TEST(CompressorControl, ModelChangesReachPanelAndEditorWithoutWritingBack)
{
    CompressorPanel p;
    auto* editor = p.rig.openEditor(p.panel);
    ASSERT_NE(editor, nullptr);
    auto& c = *p.compressor;

    // The mode shows on both sides. A value of 1.5 reads as RMS (index 1), so the fraction is
    // dropped, and the model keeps 1.5 because showing a value writes nothing back.
    c.stereo_level_mode.setValue(2.0f);
    EXPECT_EQ(p.panel.levelDetectionModeSelector.box.getText(), "Mean");
    EXPECT_EQ(editor->levelDetectionModeSelector.box.getText(), "Mean");
    c.stereo_level_mode.setValue(1.5f);
    EXPECT_EQ(p.panel.levelDetectionModeSelector.box.getText(), "RMS");
    EXPECT_EQ(c.stereo_level_mode.getValue(), 1.5f);

    // Sidechain shows on only above 0.5: 0.5 leaves it off and 0.51 turns it on.
    c.sidechain.setValue(0.5f);
    EXPECT_FALSE(p.panel.sidechainToggle.getToggleState());
    c.sidechain.setValue(0.51f);
    EXPECT_TRUE(p.panel.sidechainToggle.getToggleState());
    EXPECT_TRUE(editor->sidechainToggle.getToggleState());
    EXPECT_EQ(c.sidechain.getValue(), 0.51f);

    // 0.2503 s rounds to 250ms on both sides, while the stored value stays 0.2503.
    c.release.setValue(0.2503f);
    EXPECT_EQ(p.panel.releaseDial.getValueText(), "Release\n250ms");
    EXPECT_EQ(editor->releaseDial.getValueText(), "Release\n250ms");
    EXPECT_EQ(c.release.getValue(), 0.2503f);

    // Edits on one side show on the other.
    editor->thresholdDial.setValue(1.0, juce::sendNotificationSync);
    // Threshold 1.0 is full scale: 20 × log10(1) = 0.0 dB.
    EXPECT_EQ(p.panel.thresholdDial.getValueText(), "Threshold\n0.0 dB");
    p.panel.makeupGainSlider.setValue(6.0, juce::sendNotificationSync);
    EXPECT_EQ(editor->makeupGainSlider.valueLabel.getText(), "Makeup Gain: 6.0 dB");

    // Detached, the panel no longer follows; its widgets still write.
    p.panel.detachFromModule();
    // After detaching, a ratio of 10 does not reach the dial, which still reads the default 2.0:1.
    // Moving the knee dial still sets the module, within 1e-4.
    c.ratio.setValue(10.0f);
    EXPECT_EQ(p.panel.ratioDial.getValueText(), "Ratio\n2.0:1");
    p.panel.kneeDial.setValue(0.5, juce::sendNotificationSync);
    EXPECT_NEAR(c.knee.getValue(), 0.5f, 1e-4f);
}

TEST(CompressorControl, EachPageLaysOutItsOwnWidgets)
{
    CompressorPanel p;
    auto& panel = p.panel;
    // A 300 x 200 page area at (0, 22): widgets are placed by its numbers inside the page.
    panel.setBounds(0, 0, 300, 257);
    // 257 − 22 − 200 leaves 35 px below the page for the lower bar and the strip.
    ASSERT_EQ(panel.pageArea, juce::Rectangle<int>(0, 22, 300, 200));

    // Page 1: dials in the upper half of (5, 27, 290, 190), the makeup slider centred below.
    EXPECT_EQ(panel.page0.getBounds(), panel.pageArea);
    for (auto* dial : {&panel.thresholdDial, (bma::ui::Dial*)&panel.ratioDial, &panel.kneeDial})
    {
        EXPECT_NEAR(dial->getWidth(), 90.25, 1.0); // 0.95 x 95
        // A centre of 27 + 47 puts each dial in the upper 95 px of the 190-px inner area.
        EXPECT_NEAR(dial->getBounds().getCentreY(), 27 + 95 / 2, 1);
    }
    // The lower half runs from y 122 to 217, so a 60-px slider centred in it starts at 122 + (95 −
    // 60) / 2 = 139.5.
    EXPECT_BOUNDS_NEAR(panel.makeupGainSlider, 5, 139.5, 290, 60);

    // Only the current page is laid out.
    const auto firstPage = panel.thresholdDial.getBounds();
    // Page 2 is shown before the resize, so only it is laid out at 400 × 357, and the threshold
    // dial keeps its 300 × 257 bounds.
    panel.showPage(1);
    panel.setBounds(0, 0, 400, 357);
    EXPECT_EQ(panel.thresholdDial.getBounds(), firstPage);

    // Page 2: attack and release over the two detector times, the lowest 20 px free.
    panel.setBounds(0, 0, 300, 257);
    // The 170 px left above the free 20 px split into two rows of 85. Attack centres at 27 + 42,
    // and the detector attack one row lower. Each dial is 0.95 × 85 = 80.75 wide.
    EXPECT_NEAR(panel.attackDial.getBounds().getCentreY(), 27 + 85 / 2, 1);
    EXPECT_NEAR(panel.gdAttackDial.getBounds().getCentreY(), 27 + 85 + 85 / 2, 1);
    EXPECT_NEAR(panel.gdReleaseDial.getWidth(), 80.75, 1.0);
    EXPECT_LT(panel.attackDial.getX(), panel.releaseDial.getX());

    // Page 3: B = (10, 32, 280, 170) in three rows of 56, 56 and 58.
    panel.showPage(2);
    // Input gain fills the first 56-px row at y 32. The 150 × 25 toggle is centred in the second
    // row, which runs from 88 to 144: x = 10 + (280 − 150) / 2 = 75 and y = 88 + (56 − 25) / 2 =
    // 103.5. The selector fills the 58-px row from 144.
    EXPECT_EQ(panel.inputGainSlider.getBounds(), juce::Rectangle<int>(10, 32, 280, 56));
    EXPECT_BOUNDS_NEAR(panel.sidechainToggle, 75, 103.5, 150, 25);
    EXPECT_EQ(panel.levelDetectionModeSelector.getBounds(), juce::Rectangle<int>(10, 144, 280, 58));
}

TEST(CompressorControl, EditorLaysOutThreeColumns)
{
    CompressorPanel p;
    auto* editor = p.rig.openEditor(p.panel);
    ASSERT_NE(editor, nullptr);
    editor->setSize(1100, 750);
    // The editor's parameter section sits 10 px in from the editor's left and top and is 400 high.
    ASSERT_EQ(editor->parameterSection.getBounds(), juce::Rectangle<int>(10, 10, 1080, 400));

    // Columns of 353 from x 10, each 323 x 350 after the 15-px inset; the left one in rows of 87,
    // 87, 87 and 89.
    EXPECT_BOUNDS_NEAR(editor->inputGainSlider, 36.5, 38.5, 300, 60);
    // Each 300 × 60 slider is centred in its 323 × 87 cell: x = 25 + (323 − 300) / 2 = 36.5 and y
    // = 25 + (87 − 60) / 2 = 38.5. The makeup row starts 87 px lower, so its slider is at y 125.5.
    EXPECT_BOUNDS_NEAR(editor->makeupGainSlider, 36.5, 125.5, 300, 60);
    // The selector fills the third row at y 25 + 174 = 199. The toggle is centred in the last,
    // 89-px row from 286: x = 25 + 86.5 = 111.5 and y = 286 + 32 = 318.
    EXPECT_EQ(editor->levelDetectionModeSelector.getBounds(), juce::Rectangle<int>(25, 199, 323, 87));
    EXPECT_BOUNDS_NEAR(editor->sidechainToggle, 111.5, 318, 150, 25);

    // Middle column (378, 25, 323, 350): Threshold and Ratio over Knee, each row 175 high.
    EXPECT_NEAR(editor->thresholdDial.getWidth(), 161.5, 1.0);
    // Knee sits alone in the lower row, centred at x 378 + 161.
    EXPECT_NEAR(editor->kneeDial.getBounds().getCentreX(), 378 + 323 / 2, 1);
    EXPECT_NEAR(editor->kneeDial.getBounds().getCentreY(), 25 + 175 + 175 / 2, 1);
    // Right column (731, 25, 323, 350).
    EXPECT_GE(editor->attackDial.getX(), 731);
    EXPECT_LE(editor->releaseDial.getRight(), 731 + 323);
    EXPECT_NEAR(editor->gdReleaseDial.getBounds().getCentreY(), 25 + 175 + 175 / 2, 1);
}
} // namespace

// The stereo LFO's panel and full editor: bindings, linked channel pairs, the rate composites'
// modes and tempo, layouts, and how panel, editor and module keep each other in step.
#include "ui/panels/StereoLFOControl.h"
#include "modules/StereoLFO.h"
#include "ui/editors/StereoLFOFullControls.h"
#include "ui/panels/ModulePanelRig.h"

#include <gtest/gtest.h>

namespace
{
// Fixture that puts a stereo LFO into a rig and keeps its panel at 250 x 300. SetUp places a
// free-running module, and tests may call place again for more.
class StereoLFOPanelTest : public ::testing::Test
{
  protected:
    void SetUp() override { place(); }

    // Places a module (with the given sync flags) and takes its panel.
    void place(bool syncedLeft = false, bool syncedRight = false)
    {
        // Each call raises slot, so a later placement gets a new slot and module id. The fixture's
        // lfo and panel then point at the newest module, while earlier ones stay in the rig.
        auto module = std::make_shared<StereoLFO>();
        module->tempoSyncedL = syncedLeft;
        module->tempoSyncedR = syncedRight;
        module->id = ++slot;
        rig.processor->registry.addComponent(module);
        rig.layout->setAudioSlot(slot, rig.layout->createControl(module, slot));
        lfo = module;
        panel = rig.panel<StereoLFOControl>(slot);
        ASSERT_NE(panel, nullptr);
        // Bounds of 250 x 300 give the content rectangle (5, 27, 240, 233) that the page layout
        // test measures against.
        panel->setBounds(0, 0, 250, 300);
    }

    // Which dial of each rate composite shows: 0 the frequency, 1 the division.
    static std::array<int, 3> shownModes(FreqTempoSyncDial& both, FreqTempoSyncDial& left, FreqTempoSyncDial& right)
    {
        std::array<int, 3> modes{};
        int i = 0;
        for (auto* dial : {&both, &left, &right})
        {
            // Exactly one of the two dials must be visible; the test fails if both show or neither
            // does.
            EXPECT_NE(dial->freqDial.isVisible(), dial->syncDial.isVisible());
            modes[(size_t)i++] = dial->syncDial.isVisible() ? 1 : 0;
        }
        return modes;
    }

    std::array<int, 3> panelModes() { return shownModes(panel->rateDial, panel->rateLeftDial, panel->rateRightDial); }
    std::array<int, 3> editorModes(StereoLFOFullControls& e)
    {
        return shownModes(e.rateDial, e.rateLeftDial, e.rateRightDial);
    }

    ModulePanelRig rig;
    int slot = 0;
    std::shared_ptr<StereoLFO> lfo;
    StereoLFOControl* panel = nullptr;
};

// Each binding ties a widget to a module parameter and checks its text, range, step and default.
// On the panel, phase is reached only through the linked dial, which is tested elsewhere.
TEST_F(StereoLFOPanelTest, WidgetsAreBoundWithTheirRangesTextsAndDefaults)
{
    auto& p = *panel;
    auto& m = *lfo;
    // Rate dials step in exponential positions: position 0 is 0.01 Hz, the last 20 Hz.
    const WidgetBinding panelBindings[] = {
        binding("Level", p.levelSlider, m.level, 0.25f, "Level: 25%", 0, 1, 0.01f, 1, 0.5f, 0.5f),
        binding("Wave", p.waveSlider, m.wave_type, 5, "Wave: S&H", 0, 6, 1, 0, 6, 6),
        binding("Rate L", p.rateLeftDial.freqDial, m.frequency_l, 12.5f, "Freq\n12.5Hz", 0, 20, 0.001f, 1, 0, 0.01f),
        binding("Rate R", p.rateRightDial.freqDial, m.frequency_r, 3, "Freq\n3.00Hz", 0, 20, 0.001f, 1, 20, 20),
        binding("PW L", p.pulseWidthLeftDial, m.pulse_width_l, 0.3f, "PW L\n30%", 0.05f, 0.95f, 0.01f, 0.5f, 0.9f,
                0.9f),
        binding("PW R", p.pulseWidthRightDial, m.pulse_width_r, 0.7f, "PW R\n70%", 0.05f, 0.95f, 0.01f, 0.5f, 0.2f,
                0.2f),
        binding("Ratio 1", p.ratioDials[0], m.env_ratio_stage_1, 3, "Ratio 1\n3", 0, 10, 1, 1, 10, 10),
        binding("Ratio 4", p.ratioDials[3], m.env_ratio_stage_4, 0, "Ratio 4\n0", 0, 10, 1, 1, 7, 7),
    };
    for (const auto& b : panelBindings)
        expectBinding(b);
    // Index 6 is the last wave and reads Envelope; index 7 lies past the range and falls back to
    // UNKNOWN.
    EXPECT_EQ(stereoLfoWaveText(6.0f), "Wave: Envelope");
    EXPECT_EQ(stereoLfoWaveText(7.0f), "Wave: UNKNOWN");

    auto* editor = rig.openEditor(p);
    ASSERT_NE(editor, nullptr);
    auto& e = *editor;
    // The editor adds widgets the panel lacks, such as the stage levels and curves and the
    // per-channel phases. Phase dials count in percent while the parameters hold fractions, so 0.3
    // reads 30%.
    const WidgetBinding editorBindings[] = {
        binding("Editor Level", e.levelSlider, m.level, 0.8f, "Level: 80%", 0, 1, 0.01f, 1, 0.3f, 0.3f),
        binding("Editor Wave", e.waveSlider, m.wave_type, 3, "Wave: Saw Down", 0, 6, 1, 0, 4, 4),
        binding("Editor Rate R", e.rateRightDial.freqDial, m.frequency_r, 7, "Freq\n7.00Hz", 0, 20, 0.001f, 1, 0,
                0.01f),
        binding("Editor PW L", e.pulseWidthLeftDial, m.pulse_width_l, 0.4f, "PW L\n40%", 0.05f, 0.95f, 0.01f, 0.05f,
                0.6f, 0.6f),
        binding("Editor Phase R", e.phaseRightDial, m.start_phase_r, 0.3f, "Phase R\n30%", 0, 100, 1, 0, 80, 0.8f),
        binding("Editor Ratio 2", e.ratioDials[1], m.env_ratio_stage_2, 6, "Ratio 2\n6", 0, 10, 1, 1, 0, 0),
        binding("Editor Level 1", e.levelSliders[0], m.env_level_stage_1, -0.5f, "Level 1\n-0.50", -1, 1, 0.01f, 1,
                0.25f, 0.25f),
        binding("Editor Level 2", e.levelSliders[1], m.env_level_stage_2, 0.5f, "Level 2\n0.50", -1, 1, 0.01f, -1, 1,
                1),
        binding("Editor Curve 1", e.curveDials[0], m.env_curve_stage_1, -2, "Curve 1\n-2", -6, 6, 1, 0, 3, 3),
        binding("Editor Curve 4", e.curveDials[3], m.env_curve_stage_4, 5, "Curve 4\n5", -6, 6, 1, 0, -6, -6),
    };
    for (const auto& b : editorBindings)
        expectBinding(b);

    // Each toggle, on panel and editor alike, is checked against its parameter and its label text.
    const std::tuple<juce::Button*, Parameter*, juce::String> toggles[] = {
        {&p.retriggerToggle, &m.retrigger, "Retrigger"},
        {&p.lockStereoToggle, &m.lock_stereo, "Lock Stereo"},
        {&e.retriggerToggle, &m.retrigger, "Retrigger"},
        {&e.lockStereoToggle, &m.lock_stereo, "Lock Stereo"},
    };
    for (const auto& [toggle, parameter, text] : toggles)
        expectToggleBinding(*toggle, *parameter, text);
}

// Linked dials show Desynced while their two channels differ, and writing or double-clicking them
// sets both channels.
TEST_F(StereoLFOPanelTest, LinkedWidgetsWriteBothChannelsAndShowDesyncedPairs)
{
    auto& p = *panel;
    auto& m = *lfo;
    auto* editor = rig.openEditor(p);
    ASSERT_NE(editor, nullptr);

    // With the left at 1 Hz and the right at 2 Hz, both labels of the linked rate read Desynced on
    // both sides, whichever dial is visible.
    m.frequency_l.setValue(1.0f);
    m.frequency_r.setValue(2.0f);
    for (auto* text : {&p.rateDial.freqDial.valueLabel, &p.rateDial.syncDial.valueLabel,
                       &editor->rateDial.freqDial.valueLabel, &editor->rateDial.syncDial.valueLabel})
        EXPECT_EQ(text->getText(), "Freq\nDesynced");
    EXPECT_EQ(textOf(p.rateLeftDial.freqDial), "Freq\n1.00Hz");
    EXPECT_EQ(textOf(p.rateRightDial.freqDial), "Freq\n2.00Hz");
    // Turning the linked frequency to its maximum writes 20 Hz to both channels, and the editor's
    // linked dial relabels as well.
    p.rateDial.freqDial.setValue(p.rateDial.freqDial.getMaximum(), juce::sendNotificationSync);
    EXPECT_EQ(m.frequency_l.getValue(), 20.0f);
    EXPECT_EQ(m.frequency_r.getValue(), 20.0f);
    EXPECT_EQ(textOf(p.rateDial.freqDial), "Freq\n20.0Hz");
    EXPECT_EQ(textOf(editor->rateDial.freqDial), "Freq\n20.0Hz");
    // A double-click resets asynchronously, so the test pumps messages until the right channel is
    // back at the 1 Hz default and then checks the left.
    p.rateDial.freqDial.mouseDoubleClick(uitest::mouseEvent(p.rateDial.freqDial, {}, {}, 2));
    ASSERT_TRUE(uitest::pumpUntil([&] { return std::abs(m.frequency_r.getValue() - 1.0f) < 1e-3f; }));
    EXPECT_NEAR(m.frequency_l.getValue(), 1.0f, 1e-3f);

    m.pulse_width_l.setValue(0.3f);
    m.pulse_width_r.setValue(0.7f);
    // A width of 0.3 against 0.7 desyncs the linked width dial on both sides at once.
    EXPECT_EQ(textOf(p.pulseWidthDial), "PW\nDesynced");
    EXPECT_EQ(textOf(editor->pulseWidthDial), "PW\nDesynced");
    // The panel's linked width dial returns both channels to its 0.5 default.
    p.pulseWidthDial.mouseDoubleClick(uitest::mouseEvent(p.pulseWidthDial, {}, {}, 2));
    ASSERT_TRUE(uitest::pumpUntil([&] { return m.pulse_width_r.getValue() == 0.5f; }));
    EXPECT_EQ(m.pulse_width_l.getValue(), 0.5f);
    EXPECT_EQ(textOf(p.pulseWidthDial), "PW\n50%");
    // The editor's linked dial has no double-click value: the lowest width.
    editor->pulseWidthDial.mouseDoubleClick(uitest::mouseEvent(editor->pulseWidthDial, {}, {}, 2));
    ASSERT_TRUE(uitest::pumpUntil([&] { return m.pulse_width_r.getValue() == 0.05f; }));
    EXPECT_EQ(m.pulse_width_l.getValue(), 0.05f);

    m.start_phase_l.setValue(0.1f);
    m.start_phase_r.setValue(0.9f);
    // The editor's linked phase relabels at once, but the panel's only after the message loop
    // runs.
    EXPECT_EQ(textOf(editor->phaseDial), "Phase\nDesynced");
    ASSERT_TRUE(uitest::pumpUntil([&] { return textOf(p.phaseDial) == "Phase\nDesynced"; }));
    // A value of 25 on the percent dial writes 0.25 to both start phases.
    p.phaseDial.setValue(25, juce::sendNotificationSync);
    EXPECT_EQ(m.start_phase_l.getValue(), 0.25f);
    EXPECT_EQ(m.start_phase_r.getValue(), 0.25f);
    ASSERT_TRUE(uitest::pumpPostedMessages()); // the editor's posted updates of the panel's dial come first
    p.phaseDial.mouseDoubleClick(uitest::mouseEvent(p.phaseDial, {}, {}, 2));
    ASSERT_TRUE(uitest::pumpUntil([&] { return m.start_phase_r.getValue() == 0.0f; }));
    EXPECT_EQ(m.start_phase_l.getValue(), 0.0f);
    // After being set to 50, the editor's own left phase dial also resets to 0 on a double-click.
    editor->phaseLeftDial.setValue(50, juce::sendNotificationSync);
    editor->phaseLeftDial.mouseDoubleClick(uitest::mouseEvent(editor->phaseLeftDial, {}, {}, 2));
    ASSERT_TRUE(uitest::pumpUntil([&] { return m.start_phase_l.getValue() == 0.0f; }));
}

TEST_F(StereoLFOPanelTest, RateCompositesStartInTheModesOfTheSyncFlags)
{
    using Modes = std::array<int, 3>;
    // SetUp's module has both flags clear, so all three panel composites show frequencies.
    EXPECT_EQ(panelModes(), (Modes{0, 0, 0}));

    place(true, true);
    EXPECT_EQ(panelModes(), (Modes{1, 1, 1}));
    // The linked rate takes mode 1 only when both channels are synced; with one flag set, as in
    // the next two cases, it stays at 0.
    EXPECT_EQ(panel->rateDial.mode, 1);
    EXPECT_EQ(editorModes(*rig.openEditor(*panel)), (Modes{1, 1, 1}));

    place(true, false);
    EXPECT_EQ(panelModes(), (Modes{0, 1, 0}));

    place(false, true);
    auto* editor = rig.openEditor(*panel);
    EXPECT_EQ(editorModes(*editor), (Modes{0, 0, 1}));
    // Opening the editor leaves the panel's modes matching the module's flags.
    EXPECT_EQ(panelModes(), (Modes{0, 0, 1}));
}

TEST_F(StereoLFOPanelTest, AModulePresetShowsItsSyncFlagsOnPanelAndEditor)
{
    using Modes = std::array<int, 3>;
    auto* editor = rig.openEditor(*panel);
    ASSERT_NE(editor, nullptr);
    const struct
    {
        const char* name;
        bool left, right;
        Modes modes;
    } presets[] = {{"Both", true, true, {1, 1, 1}},
                   {"Left", true, false, {0, 1, 0}},
                   {"Right", false, true, {0, 0, 1}},
                   {"Free", false, false, {0, 0, 0}}};
    // All presets are saved before any is applied, so each application must restore its own flag
    // pair.
    for (const auto& preset : presets)
    {
        lfo->tempoSyncedL = preset.left;
        lfo->tempoSyncedR = preset.right;
        panel->saveModulePreset(preset.name);
    }
    for (const auto& preset : presets)
    {
        panel->applyModulePreset(preset.name);
        EXPECT_EQ(panelModes(), preset.modes) << preset.name;
        EXPECT_EQ(editorModes(*editor), preset.modes) << preset.name;
        EXPECT_EQ(lfo->tempoSyncedL.load(), preset.left) << preset.name;
        EXPECT_EQ(lfo->tempoSyncedR.load(), preset.right) << preset.name;
    }
}

// A channel composite's right-click sets only that channel's flag. The linked composite's
// right-click sets both flags and, with the editor open, the modes of all six composites.
TEST_F(StereoLFOPanelTest, RightClicksSwitchModesOnBothSidesAndSetTheirFlags)
{
    using Modes = std::array<int, 3>;
    auto& p = *panel;
    auto& m = *lfo;

    // A channel's composite: its own flag; the linked composite keeps its mode.
    rightClick(p.rateLeftDial.freqDial);
    EXPECT_TRUE(m.tempoSyncedL.load());
    EXPECT_FALSE(m.tempoSyncedR.load());
    EXPECT_EQ(panelModes(), (Modes{0, 1, 0}));

    // Turning the linked rate moves the channel composites to its mode (the flags stay).
    p.rateDial.freqDial.setValue(5, juce::sendNotificationSync);
    EXPECT_EQ(panelModes(), (Modes{0, 0, 0}));

    // With the editor open, the linked composite moves all six and sets both flags.
    auto* editor = rig.openEditor(p);
    ASSERT_NE(editor, nullptr);
    // The linked composite's right-click sets both flags, since they differed after the channel
    // switch above.
    rightClick(p.rateDial.freqDial);
    EXPECT_TRUE(m.tempoSyncedL.load());
    EXPECT_TRUE(m.tempoSyncedR.load());
    EXPECT_EQ(panelModes(), (Modes{1, 1, 1}));
    EXPECT_EQ(editorModes(*editor), (Modes{1, 1, 1}));

    // The editor's channel composite reaches its twin on the panel, and only its own flag.
    rightClick(editor->rateLeftDial.syncDial);
    // The editor's left switch clears only the left flag; the linked composites keep mode 1.
    EXPECT_FALSE(m.tempoSyncedL.load());
    EXPECT_TRUE(m.tempoSyncedR.load());
    EXPECT_EQ(editorModes(*editor), (Modes{1, 0, 1}));
    EXPECT_EQ(panelModes(), (Modes{1, 0, 1}));

    // The editor's linked composite: both flags, all six.
    rightClick(editor->rateDial.syncDial);
    EXPECT_FALSE(m.tempoSyncedL.load());
    EXPECT_FALSE(m.tempoSyncedR.load());
    EXPECT_EQ(editorModes(*editor), (Modes{0, 0, 0}));
    EXPECT_EQ(panelModes(), (Modes{0, 0, 0}));
}

TEST_F(StereoLFOPanelTest, SyncedRatesFollowTheHostTempoThroughTheMessageThread)
{
    auto& p = *panel;
    auto& m = *lfo;
    rig.setHostTempo(120.0);
    auto* editor = rig.openEditor(p);
    // A right-click on the linked frequency dial syncs both channels before a division is chosen.
    rightClick(p.rateDial.freqDial);
    // "1/4" at 120 BPM: one beat of half a second, 2 Hz on both channels.
    p.rateDial.syncDial.setValue(8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(m.frequency_l.getValue(), 2.0f);
    EXPECT_FLOAT_EQ(m.frequency_r.getValue(), 2.0f);
    EXPECT_EQ(textOf(p.rateDial.syncDial), "Freq\n1/4");

    rig.setHostTempo(60.0);
    // Halving the tempo halves a synced rate: a quarter note at 60 BPM lasts one second, which is
    // 1 Hz. The module writes this during a render on another thread.
    rig.renderOffThread();
    EXPECT_FLOAT_EQ(m.frequency_l.getValue(), 1.0f);
    EXPECT_FLOAT_EQ(m.frequency_r.getValue(), 1.0f);
    // The parameter has changed, but the panel's left rate still reads 2.00Hz until messages are
    // pumped.
    EXPECT_EQ(textOf(p.rateLeftDial.freqDial), "Freq\n2.00Hz");
    // Pumps messages for up to 1000 ms until both channel dials show 1 Hz.
    ASSERT_TRUE(uitest::pumpUntil(
        [&] {
            return textOf(p.rateLeftDial.freqDial) == "Freq\n1.00Hz" &&
                   textOf(p.rateRightDial.freqDial) == "Freq\n1.00Hz";
        },
        1000));
    EXPECT_EQ(textOf(editor->rateDial.freqDial), "Freq\n1.00Hz");
    EXPECT_EQ(textOf(editor->rateRightDial.freqDial), "Freq\n1.00Hz");
    // Still a quarter note at the new tempo.
    EXPECT_EQ(textOf(p.rateDial.syncDial), "Freq\n1/4");

    // Freed again, the rates keep their value at the next tempo.
    rightClick(p.rateDial.syncDial);
    // A free rate no longer follows the tempo, so it stays at 1 Hz at 180 BPM.
    rig.setHostTempo(180.0);
    rig.renderOffThread();
    EXPECT_FLOAT_EQ(m.frequency_l.getValue(), 1.0f);
}

TEST_F(StereoLFOPanelTest, EditorStartPhaseListenersReachThePanelOnTheNextPass)
{
    auto& m = *lfo;
    auto* editor = rig.openEditor(*panel);
    ASSERT_NE(editor, nullptr);
    m.start_phase_r.setValue(0.4f);
    // The right phase at 40% against the left's 0 desyncs the editor's linked phase at once.
    EXPECT_EQ(textOf(editor->phaseRightDial), "Phase R\n40%");
    EXPECT_EQ(textOf(editor->phaseDial), "Phase\nDesynced");
    m.start_phase_l.setValue(0.4f);
    EXPECT_EQ(textOf(editor->phaseDial), "Phase\n40%");
    EXPECT_EQ(textOf(editor->phaseLeftDial), "Phase L\n40%");
    // The panel's linked phase still shows 0%, because its update arrives through a message the
    // editor posts.
    EXPECT_EQ(textOf(panel->phaseDial), "Phase\n0%");
    ASSERT_TRUE(uitest::pumpUntil([&] { return textOf(panel->phaseDial) == "Phase\n40%"; }));

    // An update posted by an editor that is gone by the time it runs does nothing.
    m.start_phase_l.setValue(0.7f);
    m.start_phase_r.setValue(0.7f);
    // Reopening replaces the editor before the updates it posted for 0.7 are handled.
    auto* second = rig.reopenEditor(*panel);
    uitest::pumpMessages(50);
    // After 50 ms of messages the panel still reads 40%, so the old editor's posted update was
    // dropped. The panel now refers to the new editor.
    EXPECT_EQ(textOf(panel->phaseDial), "Phase\n40%");
    EXPECT_EQ(panel->fullEditor, second);
    m.start_phase_l.setValue(0.2f);
    m.start_phase_r.setValue(0.2f);
    EXPECT_EQ(textOf(second->phaseDial), "Phase\n20%");
    // The new editor's posted updates reach the panel as the old one's did.
    ASSERT_TRUE(uitest::pumpUntil([&] { return textOf(panel->phaseDial) == "Phase\n20%"; }));
}

TEST_F(StereoLFOPanelTest, PanelAndEditorFollowEachOtherAndModulePresets)
{
    auto& p = *panel;
    auto& m = *lfo;
    auto* editor = rig.openEditor(p);
    ASSERT_NE(editor, nullptr);

    p.pulseWidthRightDial.setValue(0.8f, juce::sendNotificationSync);
    EXPECT_EQ(textOf(editor->pulseWidthRightDial), "PW R\n80%");
    // A right width of 0.8 against the left's default of 0.5 desyncs the editor's linked width.
    EXPECT_EQ(textOf(editor->pulseWidthDial), "PW\nDesynced");
    editor->ratioDials[2].setValue(9, juce::sendNotificationSync);
    EXPECT_EQ(textOf(p.ratioDials[2]), "Ratio 3\n9");
    editor->rateLeftDial.freqDial.setValue(0, juce::sendNotificationSync);
    // Position 0 of the rate dial is 0.01 Hz, and the linked rate then reads Desynced against the
    // right's 1 Hz.
    EXPECT_EQ(textOf(p.rateLeftDial.freqDial), "Freq\n0.01Hz");
    EXPECT_EQ(textOf(p.rateDial.freqDial), "Freq\nDesynced");

    // The preset is saved before the changes below, so applying it restores the wave, curve, level
    // and lock values it recorded and undoes those changes.
    p.saveModulePreset("Wobble");
    m.wave_type.setValue(6.0f);
    m.env_curve_stage_2.setValue(-4.0f);
    m.env_level_stage_3.setValue(-0.25f);
    m.lock_stereo.setValue(1.0f);
    p.applyModulePreset("Wobble");
    EXPECT_EQ(textOf(p.waveSlider), "Wave: Sine");
    EXPECT_EQ(textOf(editor->waveSlider), "Wave: Sine");
    EXPECT_EQ(textOf(editor->curveDials[1]), "Curve 2\n0");
    EXPECT_EQ(textOf(editor->levelSliders[2]), "Level 3\n1.00");
    EXPECT_FALSE(p.lockStereoToggle.getToggleState());
    EXPECT_FALSE(editor->lockStereoToggle.getToggleState());

    // Detached, no listener of the panel or the editor is left in the module.
    p.detachFromModule();
    // The second detach checks that detaching an already detached panel is harmless.
    p.detachFromModule();
    for (auto* parameter : {&m.level, &m.wave_type, &m.pulse_width_l, &m.pulse_width_r, &m.frequency_l, &m.frequency_r,
                            &m.start_phase_l, &m.start_phase_r, &m.retrigger, &m.lock_stereo, &m.env_ratio_stage_1,
                            &m.env_ratio_stage_4, &m.env_level_stage_1, &m.env_curve_stage_4})
        EXPECT_FALSE((bool)parameter->uiListener) << parameter->name;
    // With no listeners left, module changes no longer reach the panel: the toggle stays off and
    // the level keeps its 100% text.
    m.lock_stereo.setValue(1.0f);
    m.level.setValue(0.1f);
    EXPECT_FALSE(p.lockStereoToggle.getToggleState());
    EXPECT_EQ(textOf(p.levelSlider), "Level: 100%");
}

// Whether a component lies inside a rectangle of its parent, give or take a pixel of rounding.
void expectInside(const juce::Component& component, juce::Rectangle<int> cell, const char* name)
{
    // Widening the cell by 1 px on every side allows for rounding of fractional layout positions.
    EXPECT_TRUE(cell.expanded(1).contains(component.getBounds()))
        << name << " " << component.getBounds().toString() << " not in " << cell.toString();
}

TEST_F(StereoLFOPanelTest, PagesAreLaidOutFromTheContentRectangle)
{
    auto& p = *panel;
    // Content (5, 27, 240, 233): rows of 103 and 129, the upper one split 160 | 80.
    EXPECT_EQ(p.levelSlider.getBounds().withY(0), juce::Rectangle<int>(5, 0, 80, 60));
    EXPECT_EQ(p.waveSlider.getBounds().withY(0), juce::Rectangle<int>(85, 0, 80, 60));
    expectInside(p.levelSlider, {5, 27, 160, 103}, "level");
    for (auto* toggle : {&p.retriggerToggle, &p.lockStereoToggle})
    {
        EXPECT_EQ(toggle->getWidth(), 80);
        EXPECT_EQ(toggle->getHeight(), 25);
        expectInside(*toggle, {165, 27, 80, 103}, "toggle");
    }
    EXPECT_LT(p.retriggerToggle.getY(), p.lockStereoToggle.getY());
    // The three linked dials sit in columns of 80 across the 240-px lower row, which starts at y
    // 130.
    const int xs[] = {5, 85, 165};
    int i = 0;
    for (juce::Component* dial :
         {(juce::Component*)&p.rateDial.freqDial, (juce::Component*)&p.pulseWidthDial, (juce::Component*)&p.phaseDial})
    {
        EXPECT_EQ(dial->getX(), xs[i++]);
        EXPECT_EQ(dial->getWidth(), 80);
        expectInside(*dial, {5, 130, 240, 129}, "dial");
    }
    // The division dial shares the frequency dial's place, whichever one is visible.
    EXPECT_EQ(p.rateDial.syncDial.getBounds(), p.rateDial.freqDial.getBounds());

    // Page 2: two rows of (233 - 20) / 2 and the rest.
    p.showPage(1);
    // 213 / 2 = 106.5 splits into an upper row of 106 at y 27 and a lower row of 107 at y 133.
    expectInside(p.rateLeftDial.freqDial, {5, 27, 240, 106}, "rate L");
    expectInside(p.pulseWidthRightDial, {5, 133, 240, 107}, "PW R");
    // Channel rate dials are 0.95 × 106 ≈ 100.7 px wide.
    EXPECT_NEAR(p.rateRightDial.freqDial.getWidth(), 0.95 * 106, 1);
    EXPECT_EQ(p.rateLeftDial.syncDial.getBounds(), p.rateLeftDial.freqDial.getBounds());
    EXPECT_EQ(p.rateRightDial.syncDial.getBounds(), p.rateRightDial.freqDial.getBounds());

    p.showPage(2);
    expectInside(p.ratioDials[1], {5, 27, 240, 106}, "ratio 2");
    expectInside(p.ratioDials[2], {5, 133, 240, 107}, "ratio 3");
    // A content rectangle 20 px high leaves both rows empty.
    p.setBounds(0, 0, 250, 87);
    // With a panel height of 87 the content is 20 px, so each row gets (20 − 20) / 2 = 0 and every
    // ratio dial ends up 0 px high.
    EXPECT_EQ(p.pageArea.getHeight(), 30);
    for (auto& dial : p.ratioDials)
        EXPECT_EQ(dial.getHeight(), 0);
}

// The editor splits its parameter section into three columns: linked controls, channel controls
// and envelope stages.
TEST_F(StereoLFOPanelTest, EditorLaysOutThreeColumnsOfThreeRows)
{
    auto* editor = rig.openEditor(*panel);
    ASSERT_NE(editor, nullptr);
    auto& e = *editor;
    e.setSize(1100, 750);
    ASSERT_EQ(e.parameterSection.getBounds(), juce::Rectangle<int>(10, 10, 1080, 400));

    // Columns 353 wide at 10, 363 and 716; rows 126, 126 and 128 high from 10.
    const auto cell = [](int column, int row)
    { return juce::Rectangle<int>(10 + 353 * column, 10 + 126 * row, 353, row == 2 ? 128 : 126); };
    expectInside(e.levelSlider, cell(0, 0), "level");
    expectInside(e.waveSlider, cell(0, 0), "wave");
    // Level takes half of its 353-px column, 176.5 px.
    EXPECT_NEAR(e.levelSlider.getWidth(), 176.5, 1);
    EXPECT_EQ(e.levelSlider.getHeight(), 60);
    for (juce::Component* dial :
         {(juce::Component*)&e.rateDial.freqDial, (juce::Component*)&e.pulseWidthDial, (juce::Component*)&e.phaseDial})
    {
        expectInside(*dial, cell(0, 1), "linked dial");
        // The three linked dials share the middle row of column 0 equally, about 117.7 px each.
        EXPECT_NEAR(dial->getWidth(), 353.0 / 3.0, 1);
    }
    for (auto* toggle : {&e.retriggerToggle, &e.lockStereoToggle})
    {
        expectInside(*toggle, cell(0, 2), "toggle");
        EXPECT_EQ(toggle->getBounds().withPosition(0, 0), juce::Rectangle<int>(0, 0, 150, 25));
    }
    expectInside(e.rateLeftDial.freqDial, cell(1, 0), "rate L");
    expectInside(e.rateRightDial.freqDial, cell(1, 0), "rate R");
    expectInside(e.pulseWidthLeftDial, cell(1, 1), "PW L");
    expectInside(e.phaseRightDial, cell(1, 2), "phase R");
    // Two dials of 119.7 (0.95 x 126), 10 px apart, centred in the column.
    EXPECT_NEAR(e.rateRightDial.freqDial.getX() - e.rateLeftDial.freqDial.getRight(), 10, 1);
    // The margins on both sides are equal: (353 − 2 × 119.7 − 10) / 2 ≈ 51.8 px.
    EXPECT_NEAR(e.rateLeftDial.freqDial.getX() - 363, 363 + 353 - e.rateRightDial.freqDial.getRight(), 1);
    for (auto* dial : {&e.rateDial, &e.rateLeftDial, &e.rateRightDial})
        EXPECT_EQ(dial->syncDial.getBounds(), dial->freqDial.getBounds());
    // Column 2 holds the four envelope stages in each row: 60 x 126 level sliders on top, then
    // ratio dials, then curve dials each 353 / 4 ≈ 88.25 px wide.
    for (int i = 0; i < 4; ++i)
    {
        expectInside(e.levelSliders[(size_t)i], cell(2, 0), "stage level");
        EXPECT_EQ(e.levelSliders[(size_t)i].getBounds().withPosition(0, 0), juce::Rectangle<int>(0, 0, 60, 126));
        expectInside(e.ratioDials[(size_t)i], cell(2, 1), "ratio");
        expectInside(e.curveDials[(size_t)i], cell(2, 2), "curve");
        EXPECT_NEAR(e.curveDials[(size_t)i].getWidth(), 353.0 / 4.0, 1);
    }
}
} // namespace

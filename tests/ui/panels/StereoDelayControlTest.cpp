// The stereo delay's panel and full editor: bindings and texts, the linked and per-channel time
// composites against the module's tempo, the panel's and editor's modes in step, rescaled times
// reaching the widgets through the message thread, and layout.
#include "ui/panels/StereoDelayControl.h"
#include "modules/StereoDelay.h"
#include "ui/editors/StereoDelayFullControls.h"
#include "ui/panels/BoundsNear.h"
#include "ui/panels/ModulePanelRig.h"

#include <gtest/gtest.h>

namespace
{
// Fixture that owns a rig holding one stereo delay in audio slot 1. The module's sync flags are
// set before createControl builds its panel, so the panel's time composites start from whatever
// flags the constructor is given.
struct StereoDelayPanel
{
    explicit StereoDelayPanel(bool syncLeft = false, bool syncRight = false)
    {
        auto module = std::make_shared<StereoDelay>();
        module->tempoSyncedL = syncLeft;
        module->tempoSyncedR = syncRight;
        module->id = 1;
        // The module is registered before its panel is created, and its id of 1 matches the slot
        // that panel() later looks up.
        rig.processor->registry.addComponent(module);
        rig.layout->setAudioSlot(1, rig.layout->createControl(module, 1));
        // Kept so tests can read and write the module's parameters and flags directly, behind the
        // panel's back.
        delay = module;
    }

    StereoDelayControl& panel() { return *rig.panel<StereoDelayControl>(1); }

    ModulePanelRig rig;
    std::shared_ptr<StereoDelay> delay;
};

// Checks that a time composite reports the given mode and that only the matching dial is visible:
// mode 1 shows the division dial alone, mode 0 the millisecond dial alone.
void expectMode(TimeTempoSyncDial& time, int mode)
{
    EXPECT_EQ(time.mode, mode);
    EXPECT_EQ(time.syncDial.isVisible(), mode == 1);
    EXPECT_EQ(time.timeDial.isVisible(), mode == 0);
}

// The panel's texts come from the module's defaults: a wet gain of 0.5 reads -6.0 dB, since
// 20·log10(0.5) ≈ -6.02, and a time of 0.2 s reads 200.0ms.
TEST(StereoDelayControl, DefaultsAndTextsOnPanelAndEditor)
{
    StereoDelayPanel p;
    auto& panel = p.panel();
    EXPECT_EQ(textOf(panel.feedbackDial), "Feedback\n80%");
    EXPECT_EQ(textOf(panel.linkedTime.timeDial), "Time\n200.0ms");
    EXPECT_EQ(textOf(panel.dryDial), "Dry\n0.0 dB");
    EXPECT_EQ(textOf(panel.wetDial), "Wet\n-6.0 dB");
    EXPECT_EQ(textOf(panel.lpCutoffDial), "LP Cutoff\n5.0kHz");
    expectMode(panel.linkedTime, 0);
    expectMode(panel.leftTime, 0);
    expectMode(panel.rightTime, 0);

    auto* editor = p.rig.openEditor(panel);
    ASSERT_NE(editor, nullptr);
    auto& d = *p.delay;
    // Panel and editor both expose their widgets through StereoDelayWidgets, so each binding is
    // checked once per side against the same module parameter.
    for (StereoDelayWidgets* side : {(StereoDelayWidgets*)&panel, (StereoDelayWidgets*)editor})
    {
        // Wet at 0.0005 lies below the 0.001 that dry shows as -60.0 dB, and it reads -inf instead
        // of a decibel figure.
        expectBinding(binding("wet", side->wetDial, d.wetMix, 0.0005f, "Wet\n-inf", 0, 1, 0.01f, 0.5f, 0.1f, 0.1f));
        expectBinding(binding("dry", side->dryDial, d.dryMix, 0.001f, "Dry\n-60.0 dB", 0, 1, 0.01f, 1, 0.5f, 0.5f));
        // The cutoff text changes unit at 1 kHz: 999 shows whole hertz, and 1000 shows kilohertz
        // with one decimal.
        expectBinding(binding("cutoff below 1 kHz", side->lpCutoffDial, d.filterCutoff, 999, "LP Cutoff\n999Hz", 0,
                              20000, 1, 5000, 0, 20));
        expectBinding(binding("cutoff from 1 kHz", side->lpCutoffDial, d.filterCutoff, 1000, "LP Cutoff\n1.0kHz", 0,
                              20000, 1, 5000, 20000, 20000));
        expectBinding(binding("feedback l", side->feedbackLeftDial, d.feedbackL, 0.5f, "Feedback L\n50%", 0, 1, 0.01f,
                              0.8f, 0.3f, 0.3f));
        expectBinding(binding("feedback r", side->feedbackRightDial, d.feedbackR, 0.3f, "Feedback R\n30%", 0, 1, 0.01f,
                              0.8f, 0.6f, 0.6f));
        // The time dial counts milliseconds up to 5000, while the time parameters hold seconds; a
        // parameter of 0.3 reads 300.0ms further down.
        EXPECT_EQ(side->linkedTime.timeDial.getMaximum(), 5000.0);
        EXPECT_EQ(side->leftTime.timeDial.offset, 1.0f);
    }
    // The panel's linked feedback returns to its default on a double-click; the editor's has none.
    EXPECT_EQ(panel.feedbackDial.getDefaultValue(), 0.8f);
    EXPECT_EQ(editor->feedbackDial.getDefaultValue(), 0.0f);
}

// A linked dial reads Desynced while its two channel parameters differ, and writing it sets both
// channels to one value.
TEST(StereoDelayControl, LinkedFeedbackAndTimeShowDesyncedChannels)
{
    StereoDelayPanel p;
    auto& panel = p.panel();
    auto* editor = p.rig.openEditor(panel);
    ASSERT_NE(editor, nullptr);

    // A left feedback of 0.5 against the right's default of 0.8 leaves the pair unequal.
    panel.feedbackLeftDial.setValue(0.5, juce::sendNotificationSync);
    EXPECT_EQ(textOf(panel.feedbackDial), "Feedback\nDesynced");
    EXPECT_EQ(textOf(editor->feedbackDial), "Feedback\nDesynced");
    editor->feedbackDial.setValue(0.6, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(p.delay->feedbackL.getValue(), 0.6f);
    EXPECT_FLOAT_EQ(p.delay->feedbackR.getValue(), 0.6f);
    EXPECT_EQ(textOf(panel.feedbackDial), "Feedback\n60%");
    EXPECT_EQ(textOf(panel.feedbackRightDial), "Feedback R\n60%");

    // Only the right channel changes: the linked dial relabels from the right listener too.
    p.delay->feedbackR.setValue(0.2f);
    EXPECT_EQ(textOf(panel.feedbackDial), "Feedback\nDesynced");

    // A left time of 0.3 s against the right's default of 0.2 s desyncs both dials of each linked
    // composite, the hidden one included.
    p.delay->timeL.setValue(0.3f);
    for (auto* time : {&panel.linkedTime, &editor->linkedTime})
    {
        EXPECT_EQ(textOf(time->timeDial), "Time\nDesynced");
        EXPECT_EQ(textOf(time->syncDial), "Time\nDesynced");
    }
    EXPECT_EQ(textOf(panel.leftTime.timeDial), "Time\n300.0ms");
    EXPECT_EQ(textOf(editor->leftTime.timeDial), "Time\n300.0ms");

    // Turning the linked time writes both channels.
    panel.linkedTime.timeDial.setValue(0.0, juce::sendNotificationSync);
    // Dial position 0 lands on the 1 ms lower end, which is written to both channels as 0.001 s.
    EXPECT_FLOAT_EQ(p.delay->timeL.getValue(), 0.001f);
    EXPECT_FLOAT_EQ(p.delay->timeR.getValue(), 0.001f);
    EXPECT_EQ(textOf(panel.linkedTime.timeDial), "Time\n1.00ms");
    EXPECT_EQ(textOf(editor->rightTime.timeDial), "Time\n1.00ms");
}

// At 120 BPM a beat lasts 500 ms. A 1/16 is then 125 ms, its dotted form 187.5 ms, a 1/8 250 ms
// and a 1/4 500 ms.
TEST(StereoDelayControl, RightClicksSwitchTheChannelsTempoSync)
{
    StereoDelayPanel p;
    p.rig.setHostTempo(120.0);
    auto& panel = p.panel();

    // The linked Time switches both channels and both channel composites.
    rightClick(panel.linkedTime.timeDial);
    EXPECT_TRUE(p.delay->tempoSyncedL.load());
    EXPECT_TRUE(p.delay->tempoSyncedR.load());
    for (auto* time : {&panel.linkedTime, &panel.leftTime, &panel.rightTime})
        expectMode(*time, 1);
    // Switching writes no time: 200 ms is nearest to 1/16. (187.5 ms), marked.
    EXPECT_FLOAT_EQ(p.delay->timeL.getValue(), 0.2f);
    EXPECT_EQ(textOf(panel.linkedTime.syncDial), "Time\n1/16.*");

    panel.linkedTime.syncDial.setValue(5.0, juce::sendNotificationSync); // 1/8
    // A 1/8 at 120 BPM is half of a 500 ms beat, so both channels get 0.25 s. It is an exact
    // match, so no composite adds the star.
    EXPECT_FLOAT_EQ(p.delay->timeL.getValue(), 0.25f);
    EXPECT_FLOAT_EQ(p.delay->timeR.getValue(), 0.25f);
    for (auto* time : {&panel.linkedTime, &panel.leftTime, &panel.rightTime})
        EXPECT_EQ(textOf(time->syncDial), "Time\n1/8");

    // Time R alone goes back to milliseconds; Time keeps its division dial.
    rightClick(panel.rightTime.syncDial);
    EXPECT_TRUE(p.delay->tempoSyncedL.load());
    EXPECT_FALSE(p.delay->tempoSyncedR.load());
    expectMode(panel.rightTime, 0);
    expectMode(panel.linkedTime, 1);

    // Turning Time's division puts Time R back on its division dial, but not the right flag.
    panel.linkedTime.syncDial.setValue(8.0, juce::sendNotificationSync); // 1/4
    // A 1/4 at 120 BPM is one whole beat, 0.5 s.
    EXPECT_FLOAT_EQ(p.delay->timeR.getValue(), 0.5f);
    expectMode(panel.rightTime, 1);
    EXPECT_FALSE(p.delay->tempoSyncedR.load());

    // A right click on the linked division dial frees both channels again.
    rightClick(panel.linkedTime.syncDial);
    EXPECT_FALSE(p.delay->tempoSyncedL.load());
    for (auto* time : {&panel.linkedTime, &panel.leftTime, &panel.rightTime})
        expectMode(*time, 0);
}

// At 90 BPM a beat lasts 666.7 ms, so a 1/8 is 333.3 ms and its dotted form is 500 ms, the 0.5 s
// checked below.
TEST(StereoDelayControl, DivisionsFollowTheHostTempoAndClampToFiveSeconds)
{
    StereoDelayPanel p(true, true);
    p.rig.setHostTempo(90.0);
    auto& panel = p.panel();
    expectMode(panel.linkedTime, 1);

    panel.leftTime.syncDial.setValue(7.0, juce::sendNotificationSync); // 1/8. at 90 BPM
    EXPECT_FLOAT_EQ(p.delay->timeL.getValue(), 0.5f);
    EXPECT_EQ(textOf(panel.leftTime.syncDial), "Time\n1/8.");
    // Only the left channel moved, so the linked composite reads Desynced.
    EXPECT_EQ(textOf(panel.linkedTime.syncDial), "Time\nDesynced");

    p.rig.setHostTempo(60.0);
    panel.linkedTime.syncDial.setValue(15.0, juce::sendNotificationSync); // 2/1 = 8 s, clamped
    // At 60 BPM a 2/1 spans eight one-second beats. The 8 s is clamped to 5 s, and the text names
    // the nearest division, 1/1 at 4 s, starred as inexact.
    EXPECT_FLOAT_EQ(p.delay->timeL.getValue(), 5.0f);
    EXPECT_EQ(textOf(panel.linkedTime.syncDial), "Time\n1/1*");
}

TEST(StereoDelayControl, CompositesStartFromTheFlagsOnPanelAndEditor)
{
    StereoDelayPanel p(true, false);
    auto& panel = p.panel();
    // With only the left flag set, the linked composite stays in mode 0; it takes mode 1 only when
    // both channels are synced.
    expectMode(panel.linkedTime, 0);
    expectMode(panel.leftTime, 1);
    expectMode(panel.rightTime, 0);

    auto* editor = p.rig.openEditor(panel);
    ASSERT_NE(editor, nullptr);
    expectMode(editor->linkedTime, 0);
    expectMode(editor->leftTime, 1);
    expectMode(editor->rightTime, 0);
    // The editor places a composite's two dials directly in its parameter section.
    EXPECT_EQ(editor->leftTime.syncDial.getParentComponent(), &editor->parameterSection);
    EXPECT_EQ(editor->leftTime.timeDial.getParentComponent(), &editor->parameterSection);
}

// The editor reads the flags when it is created and pushes their modes onto the panel's
// composites, even though the panel was built with other flags.
TEST(StereoDelayControl, OpeningTheEditorPutsThePanelsCompositesInTheModesOfTheFlags)
{
    StereoDelayPanel p(false, true);
    auto& panel = p.panel();
    // The flags changed behind the panel: the editor shows them and brings the panel along.
    p.delay->tempoSyncedL = true;
    p.delay->tempoSyncedR = false;
    auto* editor = p.rig.openEditor(panel);
    ASSERT_NE(editor, nullptr);
    for (StereoDelayWidgets* side : {(StereoDelayWidgets*)&panel, (StereoDelayWidgets*)editor})
    {
        expectMode(side->linkedTime, 0);
        expectMode(side->leftTime, 1);
        expectMode(side->rightTime, 0);
    }

    p.delay->tempoSyncedR = true;
    // With both flags now set, the reopened editor switches all six composites to mode 1, the
    // linked ones included.
    editor = p.rig.reopenEditor(panel);
    for (StereoDelayWidgets* side : {(StereoDelayWidgets*)&panel, (StereoDelayWidgets*)editor})
        for (auto* time : {&side->linkedTime, &side->leftTime, &side->rightTime})
            expectMode(*time, 1);
    EXPECT_TRUE(p.delay->tempoSyncedL.load());
    EXPECT_TRUE(p.delay->tempoSyncedR.load());
}

TEST(StereoDelayControl, AModulePresetShowsItsSyncFlagsOnPanelAndEditor)
{
    StereoDelayPanel p;
    auto& panel = p.panel();
    auto* editor = p.rig.openEditor(panel);
    ASSERT_NE(editor, nullptr);
    // Each preset records one combination of flags. The linked composite is expected in mode 1
    // only for "Both".
    const struct
    {
        const char* name;
        bool left, right;
        int linked;
    } presets[] = {
        {"Both", true, true, 1}, {"Left", true, false, 0}, {"Right", false, true, 0}, {"Free", false, false, 0}};
    // All four presets are saved before any is applied, so each application must restore its own
    // flags and not just the last ones written.
    for (const auto& preset : presets)
    {
        p.delay->tempoSyncedL = preset.left;
        p.delay->tempoSyncedR = preset.right;
        panel.saveModulePreset(preset.name);
    }
    for (const auto& preset : presets)
    {
        SCOPED_TRACE(preset.name);
        panel.applyModulePreset(preset.name);
        for (StereoDelayWidgets* side : {(StereoDelayWidgets*)&panel, (StereoDelayWidgets*)editor})
        {
            expectMode(side->linkedTime, preset.linked);
            expectMode(side->leftTime, preset.left ? 1 : 0);
            expectMode(side->rightTime, preset.right ? 1 : 0);
        }
        EXPECT_EQ(p.delay->tempoSyncedL.load(), preset.left);
        EXPECT_EQ(p.delay->tempoSyncedR.load(), preset.right);
    }
}

// Mode switches made on either side must reach the other, and a channel switch must reach only
// that channel's twin.
TEST(StereoDelayControl, ModesFollowBetweenPanelAndEditor)
{
    StereoDelayPanel p;
    auto& panel = p.panel();
    auto* editor = p.rig.openEditor(panel);
    ASSERT_NE(editor, nullptr);

    // From the editor: its linked Time switches both flags, the panel's three composites and its own.
    rightClick(editor->linkedTime.timeDial);
    EXPECT_TRUE(p.delay->tempoSyncedL.load());
    EXPECT_TRUE(p.delay->tempoSyncedR.load());
    for (auto* time : {&panel.linkedTime, &panel.leftTime, &panel.rightTime, &editor->linkedTime, &editor->leftTime,
                       &editor->rightTime})
        expectMode(*time, 1);

    // A channel switched on the panel reaches only its twin in the editor.
    rightClick(panel.leftTime.syncDial);
    EXPECT_FALSE(p.delay->tempoSyncedL.load());
    expectMode(editor->leftTime, 0);
    expectMode(editor->rightTime, 1);
    // The editor's linked composite keeps mode 1 even though only the right channel is still
    // synced.
    expectMode(editor->linkedTime, 1);

    // And from the editor back to the panel.
    rightClick(editor->rightTime.syncDial);
    EXPECT_FALSE(p.delay->tempoSyncedR.load());
    expectMode(panel.rightTime, 0);
    expectMode(panel.linkedTime, 1);

    // The linked Time switched on the panel reaches the editor's three composites.
    rightClick(panel.linkedTime.syncDial);
    for (auto* time : {&editor->linkedTime, &editor->leftTime, &editor->rightTime})
        expectMode(*time, 0);

    // Values turned in the editor show on the panel.
    editor->rightTime.timeDial.setValue(5000.0, juce::sendNotificationSync);
    // 5000 ms is the top of the dial's range, 5 s. The panel shows it as 5.00s, and its linked
    // time reads Desynced against the free left channel.
    EXPECT_FLOAT_EQ(p.delay->timeR.getValue(), 5.0f);
    EXPECT_EQ(textOf(panel.rightTime.timeDial), "Time\n5.00s");
    EXPECT_EQ(textOf(panel.linkedTime.timeDial), "Time\nDesynced");
}

// The audio thread only marks rescaled times; the poller's pass on the message thread carries them
// to the widgets.
TEST(StereoDelayControl, TimesRescaledOnTheAudioThreadReachTheWidgetsOnTheMessageThread)
{
    StereoDelayPanel p(true, true);
    p.rig.setHostTempo(120.0);
    auto& panel = p.panel();
    auto* editor = p.rig.openEditor(panel);
    ASSERT_NE(editor, nullptr);
    panel.linkedTime.syncDial.setValue(5.0, juce::sendNotificationSync); // 1/8 = 250 ms
    // A first render at 120 BPM settles the synced times before the tempo changes.
    p.rig.renderOffThread();

    // The host halves the tempo: the module doubles both synced times on the audio thread.
    p.rig.setHostTempo(60.0);
    p.rig.renderOffThread();
    // Halving the tempo from 120 to 60 BPM doubles each beat, so the 1/8 division grows from 250
    // ms to 500 ms.
    EXPECT_FLOAT_EQ(p.delay->timeL.getValue(), 0.5f);
    EXPECT_FLOAT_EQ(p.delay->timeR.getValue(), 0.5f);
    // The audio thread only marked the change: the widgets still show the old time.
    EXPECT_EQ(textOf(panel.leftTime.timeDial), "Time\n250.0ms");

    // pollNow runs the poller's pass at once and reaches every composite on panel and editor
    // without waiting for a timer.
    ParameterUiPoller::pollNow();
    for (auto* time : {&panel.linkedTime, &panel.leftTime, &panel.rightTime, &editor->linkedTime, &editor->leftTime,
                       &editor->rightTime})
    {
        EXPECT_EQ(textOf(time->timeDial), "Time\n500.0ms");
        EXPECT_EQ(textOf(time->syncDial), "Time\n1/8");
    }

    // A detached panel is no longer reached: the poller visits nothing of it.
    panel.detachFromModule();
    p.rig.setHostTempo(120.0);
    p.rig.renderOffThread();
    ParameterUiPoller::pollNow();
    // The module still rescales on its own, back to 0.25 s at 120 BPM, while the detached panel
    // keeps showing 500.0ms.
    EXPECT_FLOAT_EQ(p.delay->timeL.getValue(), 0.25f);
    EXPECT_EQ(textOf(panel.leftTime.timeDial), "Time\n500.0ms");
}

TEST(StereoDelayControl, PagesLayOutTheirDialsAndDivisionDialsTakeTheTimeDialsPlace)
{
    StereoDelayPanel p(false, true);
    auto& panel = p.panel();
    // Page area 300 x 200: A = (5, 27, 290, 190), rows of 85, dials of 80.75.
    panel.setBounds(0, 0, 300, 257);
    // The 290-px width splits into two columns of 145, and dials are 0.95 × 85 = 80.75 square.
    // Centred, that gives spare = 32.125 and top = 29.125.
    const double side = 80.75;
    const double spare = (145 - side) / 2;
    const double top = 27 + (85 - side) / 2;
    EXPECT_BOUNDS_NEAR(panel.feedbackDial, 5 + spare, top, side, side);
    EXPECT_BOUNDS_NEAR(panel.linkedTime.timeDial, 150 + spare, top, side, side);
    // The division dial shares the time dial's bounds, so whichever one is visible takes the same
    // place.
    EXPECT_EQ(panel.linkedTime.syncDial.getBounds(), panel.linkedTime.timeDial.getBounds());
    EXPECT_BOUNDS_NEAR(panel.wetDial, 150 + spare, top + 85, side, side);

    panel.showPage(1);
    EXPECT_BOUNDS_NEAR(panel.feedbackRightDial, 150 + spare, top, side, side);
    EXPECT_BOUNDS_NEAR(panel.leftTime.timeDial, 5 + spare, top + 85, side, side);
    EXPECT_EQ(panel.rightTime.syncDial.getBounds(), panel.rightTime.timeDial.getBounds());
    // The right channel, synced by the fixture, shows its division dial on page 1.
    EXPECT_TRUE(panel.rightTime.syncDial.isVisible());

    panel.showPage(2);
    // Page 2 holds only the cutoff, 0.95 × 190 = 180.5 square and centred at x = 5 + 54.75, y = 27
    // + 4.75.
    EXPECT_BOUNDS_NEAR(panel.lpCutoffDial, 5 + (290 - 180.5) / 2, 27 + (190 - 180.5) / 2, 180.5, 180.5);
}

TEST(StereoDelayControl, EditorLaysOutTwoCentredRows)
{
    StereoDelayPanel p(true, true);
    auto* editor = p.rig.openEditor(p.panel());
    ASSERT_NE(editor, nullptr);
    editor->setSize(1100, 750);
    ASSERT_EQ(editor->parameterSection.getBounds(), juce::Rectangle<int>(10, 10, 1080, 350));

    // Rows of 155 at y 10 and 165; dials of 147.25 with 2-px margins, each row centred.
    const double side = 147.25;
    // Each cell is 147.25 + 4 = 151.25 px wide. Five of them use 756.25 of the 1060 px, leaving
    // 151.875 on each side, so the upper row starts at 10 + 151.875 + 2 = 163.875. The four-dial
    // lower row starts at 239.5.
    const double upperLeft = 10 + (1060 - 5 * (side + 4)) / 2 + 2;
    const double lowerLeft = 10 + (1060 - 4 * (side + 4)) / 2 + 2;
    const double top = 10 + (155 - side) / 2;
    EXPECT_BOUNDS_NEAR(editor->feedbackDial, upperLeft, top, side, side);
    // The cutoff is the fifth dial of the upper row, four cells to the right of feedback.
    EXPECT_BOUNDS_NEAR(editor->lpCutoffDial, upperLeft + 4 * (side + 4), top, side, side);
    EXPECT_BOUNDS_NEAR(editor->feedbackLeftDial, lowerLeft, top + 155, side, side);
    // Time R is the fourth dial of the lower row.
    EXPECT_BOUNDS_NEAR(editor->rightTime.timeDial, lowerLeft + 3 * (side + 4), top + 155, side, side);
    for (auto* time : {&editor->linkedTime, &editor->leftTime, &editor->rightTime})
        EXPECT_EQ(time->syncDial.getBounds(), time->timeDial.getBounds());
}
} // namespace

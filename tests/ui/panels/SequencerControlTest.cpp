/*
 * Checks the Sequencer's panel and full editor against the module's parameters: value texts, edits
 * written back to the module, module changes shown in the widgets, and the same parameter moving
 * both views. The fixture gives each test a fresh MidiPanelRig with one Sequencer. openEditor
 * builds a full editor the test owns, at the 1500 x 750 size the editor layout checks assume. Step
 * indicators are set from another thread and must appear only after the message thread polls them.
 * The layout checks trace pixel bounds through the weight and even-column split helpers.
 */
#include "ui/panels/SequencerControl.h"
#include "modules/Sequencer.h"
#include "ui/editors/SequencerFullControls.h"

#include "MidiPanelRig.h"

#include <thread>

namespace
{
struct SequencerControlTest : public ::testing::Test
{
    MidiPanelRig rig;
    // Declared after rig, so member initialisation order makes the rig exist before the module is
    // added to it.
    std::shared_ptr<Sequencer> module = rig.add<Sequencer>(9);

    std::unique_ptr<SequencerFullControls> openEditor(SequencerControl& panel)
    {
        // createFullControls hands back a raw pointer. Wrapping it makes the test own and delete
        // the editor.
        std::unique_ptr<SequencerFullControls> editor(dynamic_cast<SequencerFullControls*>(panel.createFullControls()));
        editor->setSize(1500, 750);
        return editor;
    }

    // Sets a value as the audio thread does: from another thread.
    static void setOffThread(Parameter& parameter, float value)
    {
        // join() returns only after the write, so a test can check the widget right after this
        // call, before any message is pumped.
        std::thread([&parameter, value] { parameter.setValue(value); }).join();
    }
};
} // namespace

TEST(SequencerTexts, StartModeNames)
{
    EXPECT_EQ(sequencerStartModeName(0), "Absolute");
    EXPECT_EQ(sequencerStartModeName(1), "Relative");
    EXPECT_EQ(sequencerStartModeName(2), "Note On");
    // Any index past the three start modes, such as 3, gives "UNKNOWN".
    EXPECT_EQ(sequencerStartModeName(3), "UNKNOWN");
}

TEST_F(SequencerControlTest, StepWidgetsShowAndEditTheirSteps)
{
    // Note values count semitones from C, so 11 shows "B", and choosing "F#/Gb" below stores 6.
    module->notes[4].setValue(11.0f);
    module->octaves[1].setValue(7.0f);
    auto panel = rig.panelFor<SequencerControl>(module);

    EXPECT_EQ(panel->velocityDials[2]->getValueText(), "Vel\n89"); // 0.7 x 127 = 88.9
    EXPECT_EQ(panel->noteSelectors[4].box.getText(), "B");
    EXPECT_EQ(panel->octaveDials[1]->getValueText(), "Oct\n7");
    EXPECT_EQ(panel->stepsDial.getValueText(), "Steps\n16");

    // The dial shows 0 to 127 while the parameter stores 0 to 1, so 127 stores 1.0.
    panel->velocityDials[2]->setValue(127.0, juce::sendNotificationSync);
    EXPECT_EQ(module->velocities[2].getValue(), 1.0f);
    choose(panel->noteSelectors[4].box, "F#/Gb");
    EXPECT_EQ(module->notes[4].getValue(), 6.0f);
    choose(panel->startModeSelector.box, "Note On");
    EXPECT_EQ(module->startMode.getValue(), 2.0f);
    panel->octaveDials[0]->setValue(9.0, juce::sendNotificationSync);
    EXPECT_EQ(module->octaves[0].getValue(), 9.0f);
    panel->stepsDial.setValue(5.0, juce::sendNotificationSync);
    EXPECT_EQ(module->steps.getValue(), 5.0f);

    // Writes on the message thread reach the dial and its text at once, with no pumping.
    module->steps.setValue(8.0f);
    EXPECT_EQ(panel->stepsDial.getValue(), 8.0);
    EXPECT_EQ(panel->stepsDial.getValueText(), "Steps\n8");
    module->startMode.setValue(1.0f);
    EXPECT_EQ(panel->startModeSelector.box.getText(), "Relative");
}

// A double-click on a step dial, in the panel or the editor, returns the step to its default.
TEST_F(SequencerControlTest, DoubleClickGivesTheParametersDefault)
{
    auto panel = rig.panelFor<SequencerControl>(module);
    auto editor = openEditor(*panel);
    struct Case
    {
        bma::ui::Dial* dial;
        Parameter* parameter;
        float moved;
        juce::String shown;
    };
    // Each case names the default text the dial must come back to: 16 steps, octave 4, velocity 89
    // and CC amount 0.
    for (const auto& c : {Case{&panel->stepsDial, &module->steps, 3.0f, "Steps\n16"},
                          Case{panel->octaveDials[2].get(), &module->octaves[2], 9.0f, "Oct\n4"},
                          Case{panel->velocityDials[2].get(), &module->velocities[2], 0.0f, "Vel\n89"},
                          Case{editor->velocityDials[3].get(), &module->velocities[3], 0.0f, "Vel\n89"},
                          Case{editor->ccAmountDials[3].get(), &module->ccAmounts[3], 1.0f, "CC\n0"}})
    {
        // Moves the parameter off its default first, so the reset makes a visible change.
        c.parameter->setValue(c.moved);
        // The last argument is the click count, so the dial receives a double-click.
        c.dial->mouseDoubleClick(uitest::mouseEvent(*c.dial, {5.0f, 5.0f}, {}, 2));
        ASSERT_TRUE(uitest::pumpUntil([&] { return c.dial->getValueText() == c.shown; })) << c.shown;
        // Allows half a MIDI step (0.5 / 127), since the default is restored through a dial
        // working in whole 0 to 127 units.
        EXPECT_NEAR(c.parameter->getValue(), c.parameter->defaultValue, 0.5f / 127.0f) << c.shown;
    }
}

// The panel's and the editor's velocity and controller dials show 0..127 and store 0..1: every
// whole value written by a dial comes back as the same value, in a fresh panel too.
TEST_F(SequencerControlTest, MidiUnitDialsRoundTripEveryValue)
{
    auto panel = rig.panelFor<SequencerControl>(module);
    auto editor = openEditor(*panel);

    for (int k = 0; k <= 127; ++k)
    {
        panel->velocityDials[0]->setValue(k, juce::sendNotificationSync);
        // The stored value equals k / 127 exactly. For example, k = 64 stores 64/127, with no
        // rounding drift.
        ASSERT_EQ(module->velocities[0].getValue(), (float)k / 127.0f);
        ASSERT_EQ(editor->velocityDials[0]->getValue(), k);
        ASSERT_EQ(editor->velocityDials[0]->getValueText(), "Vel\n" + juce::String(k));

        editor->ccAmountDials[0]->setValue(k, juce::sendNotificationSync);
        ASSERT_EQ(module->ccAmounts[0].getValue(), (float)k / 127.0f);
        ASSERT_EQ(editor->ccAmountDials[0]->getValueText(), "CC\n" + juce::String(k));

        editor->velocityDials[1]->setValue(k, juce::sendNotificationSync);
        // The editor dial writes the shared parameter and the panel dial reads it back as the same
        // whole value.
        ASSERT_EQ(panel->velocityDials[1]->getValue(), k);
    }
    module->velocities[5].setValue(64.0f / 127.0f);
    module->ccAmounts[5].setValue(1.0f);
    // A new editor reads the parameters when it is built: 64/127 shows 64, and 1.0 shows CC 127.
    auto fresh = openEditor(*panel);
    EXPECT_EQ(fresh->velocityDials[5]->getValue(), 64.0);
    EXPECT_EQ(fresh->ccAmountDials[5]->getValueText(), "CC\n127");
    EXPECT_EQ(fresh->velocityDials[5]->getValueText(), "Vel\n64");
}

TEST_F(SequencerControlTest, EditorBindsEveryStepWidget)
{
    auto panel = rig.panelFor<SequencerControl>(module);
    auto editor = openEditor(*panel);

    auto& ccBox = editor->ccTypeSelectors[3].box;
    // Item ids run one above controller numbers, so id 1 is controller 0 and id 128 stores 127.
    ASSERT_EQ(ccBox.getNumItems(), 128);
    EXPECT_EQ(ccBox.getItemId(0), 1);
    EXPECT_EQ(ccBox.getText(), "Mod Wheel (1)");
    module->ccTypes[3].setValue(74.0f);
    EXPECT_EQ(ccBox.getText(), "SC5 (Cutoff) (74)");
    module->ccTypes[3].setValue(3.0f);
    // An unnamed controller shows only "Undefined", with no number.
    EXPECT_EQ(ccBox.getText(), "Undefined");
    ccBox.setSelectedId(128, juce::sendNotificationSync);
    EXPECT_EQ(module->ccTypes[3].getValue(), 127.0f);

    editor->lengthDials[2]->setValue(4.0, juce::sendNotificationSync);
    EXPECT_EQ(module->lengths[2].getValue(), 4.0f);
    module->lengths[2].setValue(16.0f);
    EXPECT_EQ(editor->lengthDials[2]->getValueText(), "Len\n16");

    choose(editor->noteSelectors[6].box, "A");
    // Panel and editor bind the same parameters, so a choice in the editor shows in the panel.
    EXPECT_EQ(panel->noteSelectors[6].box.getText(), "A");
    editor->octaveDials[6]->setValue(2.0, juce::sendNotificationSync);
    EXPECT_EQ(panel->octaveDials[6]->getValue(), 2.0);
    editor->stepsDial.setValue(3.0, juce::sendNotificationSync);
    EXPECT_EQ(panel->stepsDial.getValue(), 3.0);
    choose(editor->startModeSelector.box, "Relative");
    EXPECT_EQ(panel->startModeSelector.box.getText(), "Relative");

    // Sequencers start bypassed: Bypass starts on, and a click makes the module play.
    EXPECT_TRUE(editor->bypassButton.getToggleState());
    // A click turns bypass off, storing 0.
    click(editor->bypassButton);
    EXPECT_EQ(module->bypass.getValue(), 0.0f);
}

// The audio thread only marks an indicator as changed; the message thread's poll shows it in the
// panel and the editor. After removal nothing reaches the panel any more.
TEST_F(SequencerControlTest, IndicatorsFollowTheAudioThreadThroughTheMessageThread)
{
    auto panel = rig.panelFor<SequencerControl>(module);
    auto editor = openEditor(*panel);
    auto& lit = panel->stepIndicators[2];

    setOffThread(module->indicators[2], 1.0f);
    // The write only marks the indicator as changed. The widget is updated later by the poll on
    // the message thread.
    EXPECT_FALSE(lit.getToggleState()); // nothing touched the widget on the setting thread
    ASSERT_TRUE(uitest::pumpUntil([&] { return lit.getToggleState(); }));
    EXPECT_TRUE(editor->stepIndicators[2].getToggleState());
    EXPECT_FALSE(panel->stepIndicators[3].getToggleState());

    setOffThread(module->indicators[2], 0.0f);
    ASSERT_TRUE(uitest::pumpUntil([&] { return !lit.getToggleState(); }));
    EXPECT_FALSE(editor->stepIndicators[2].getToggleState());

    // After delete the panel no longer hears the module, so a later indicator change must not
    // light it.
    click(panel->lowerBar.deleteButton);
    setOffThread(module->indicators[2], 1.0f);
    // Pumps for three poll intervals, time in which a poll would deliver the change if anything
    // still listened.
    uitest::pumpMessages(3 * ParameterUiPoller::intervalMs);
    EXPECT_FALSE(lit.getToggleState());
}

TEST_F(SequencerControlTest, IndicatorsTakeNoClicks)
{
    auto panel = rig.panelFor<SequencerControl>(module);
    auto editor = openEditor(*panel);
    for (auto* indicator : {&panel->stepIndicators[0], &editor->stepIndicators[15]})
    {
        // Indicators carry a property asking for top and bottom borders only.
        EXPECT_TRUE((bool)indicator->getProperties()["topBottomBorderOnly"]);
        auto* parent = indicator->getParentComponent();
        const auto centre = indicator->getBounds().getCentre();
        // The parent's hit test at the indicator's centre does not return the indicator, so clicks
        // are not taken by it.
        EXPECT_NE(parent->getComponentAt(centre), indicator);
    }
    // Editor indicators sit directly in the editor, not inside the parameter section.
    EXPECT_EQ(editor->stepIndicators[0].getParentComponent(), editor.get());
}

TEST_F(SequencerControlTest, PanelLayout)
{
    // Content 1330 x 300: columns of 100, 30 and 1200, reduced by 3; steps 74 wide from 5 px in.
    auto panel = rig.panelFor<SequencerControl>(module, 1330, 344);
    ASSERT_EQ(panel->contentBounds, juce::Rectangle<int>(0, 22, 1330, 300));

    // First column 100 wide, reduced by 3 to x 3, width 94. Start mode takes the lower half of the
    // 294-high column: 147 tall from y 25 + 147.
    EXPECT_EQ(panel->startModeSelector.getBounds(), juce::Rectangle<int>(3, 25 + 147, 94, 147));
    EXPECT_TRUE(juce::Rectangle<int>(3, 25, 94, 147).contains(panel->stepsDial.getBounds()));

    // 130 is the first two columns (100 + 30), plus the 3 px reduction and a 5 px inset, so step 0
    // starts at x 138.
    const int firstStep = 130 + 3 + 5;
    for (size_t i : {0u, 1u, 15u})
    {
        // Steps sit 74 apart: step 15 starts at 138 + 1110 = 1248. Each widget is inset 2 px per
        // side, giving width 70.
        const int x = firstStep + 74 * (int)i;
        EXPECT_EQ(panel->stepIndicators[i].getBounds(), juce::Rectangle<int>(x + 2, 25, 70, 10));
        // Rows of 98 and 196 over the 294-high step column, each reduced by 2.
        EXPECT_EQ(panel->noteSelectors[i].getBounds(), juce::Rectangle<int>(x + 2, 27, 70, 94));
        // The 196-high dial row is halved, giving the octave dial the upper 98 and the velocity
        // dial the lower. Each half is reduced by 2.
        EXPECT_TRUE(juce::Rectangle<int>(x + 2, 125, 70, 96).contains(panel->octaveDials[i]->getBounds()));
        EXPECT_TRUE(juce::Rectangle<int>(x + 2, 221, 70, 96).contains(panel->velocityDials[i]->getBounds()));
        // Checks the octave dial takes the full 70 px column width.
        EXPECT_EQ(panel->octaveDials[i]->getWidth(), 70);
    }
}

TEST(SequencerLayoutSplits, WeightsAndEvenColumns)
{
    // A step column 300 high: light strip 10, note row 100 and dial area 200 before the inset.
    const auto rows = splitRowsByWeights({0, 0, 74, 300}, {4, 8}, 2);
    // Weights 4 and 8 give 300 × 4/12 = 100 and 200. A 2 px inset per side leaves 96 and 196 high,
    // and 70 of the 74 wide.
    EXPECT_EQ(rows[0], juce::Rectangle<int>(2, 2, 70, 96));
    EXPECT_EQ(rows[1], juce::Rectangle<int>(2, 102, 70, 196));

    // Weights total 133: 1330 × 10/133 = 100 and 1330 × 3/133 = 30, each minus 6 for the inset.
    // The third column starts at 130 + 3 with 1200 − 6 = 1194.
    const auto columns = splitColumnsByWeights({0, 0, 1330, 300}, {10, 3, 120}, 3);
    EXPECT_EQ(columns[0].getWidth(), 94);
    EXPECT_EQ(columns[1].getWidth(), 24);
    EXPECT_EQ(columns[2], juce::Rectangle<int>(133, 3, 1194, 294));

    // 1450 / 16 gives 90 px columns (1440 in all). The leftover 10 px is split, so the first
    // column starts 5 px in, at 20.
    const auto even = splitEvenColumns({15, 141, 1450, 494}, 16);
    EXPECT_EQ(even[0], juce::Rectangle<int>(20, 141, 90, 494));
    EXPECT_EQ(even[15].getRight(), 20 + 16 * 90);

    // A 3 × 3 area with a 5 px inset yields empty rectangles rather than negative sizes.
    const auto tiny = splitRowsByWeights({0, 0, 3, 3}, {5, 20}, 5);
    EXPECT_TRUE(tiny[0].isEmpty());
    EXPECT_TRUE(tiny[1].isEmpty());
}

TEST_F(SequencerControlTest, EditorLayout)
{
    auto panel = rig.panelFor<SequencerControl>(module);
    auto editor = openEditor(*panel);
    // Inset 10 px from the 1500 × 750 editor: 1480 wide and 650 high.
    ASSERT_EQ(editor->parameterSection.getBounds(), juce::Rectangle<int>(10, 10, 1480, 650));

    // The top band is split in two: start mode on the right half from x 740, the steps dial inside
    // the left half.
    EXPECT_EQ(editor->startModeSelector.getBounds(), juce::Rectangle<int>(740, 15, 725, 116));
    EXPECT_TRUE(juce::Rectangle<int>(15, 15, 725, 116).contains(editor->stepsDial.getBounds()));

    for (size_t i : {0u, 15u})
    {
        // Editor step columns are 90 wide from x 20, as from splitEvenColumns over 16 steps.
        const int x = 20 + 90 * (int)i;
        EXPECT_EQ(editor->stepIndicators[i].getBounds(), juce::Rectangle<int>(x + 2 + 11, 143, 86, 15));
        EXPECT_EQ(editor->noteSelectors[i].getBounds(), juce::Rectangle<int>(x + 2, 162, 86, 91));
        EXPECT_EQ(editor->ccTypeSelectors[i].getBounds(), juce::Rectangle<int>(x + 2, 542, 86, 91));
        // Four dial rows of 70 stack from y 257: octave, velocity, length, CC amount. The CC type
        // selector follows at 542.
        int top = 257;
        for (auto* dial : {editor->octaveDials[i].get(), editor->velocityDials[i].get(), editor->lengthDials[i].get(),
                           editor->ccAmountDials[i].get()})
        {
            // Dials keep their own aspect, so the width is only near 66.5 and the height is
            // checked by containment.
            EXPECT_NEAR(dial->getWidth(), 66.5, 1.0);
            EXPECT_TRUE(juce::Rectangle<int>(x + 2, top, 86, 70).contains(dial->getBounds()));
            top += 70;
        }
    }
}

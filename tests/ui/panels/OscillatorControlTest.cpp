// The oscillator's panel and full editor: bindings, layouts, the frequency modes with the tempo,
// and how panel, editor and module keep each other in step.
#include "ui/panels/OscillatorControl.h"
#include "modules/Oscillator.h"
#include "ui/editors/OscillatorFullControls.h"
#include "ui/panels/ModulePanelRig.h"

#include <gtest/gtest.h>

namespace
{
// Oscillator in slot 3 via place, so the processor registers it and the grid makes its panel. 250
// x 300 is the size the layout tests' numbers derive from.
class OscillatorPanelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        osc = rig.place<Oscillator>(3);
        panel = rig.panel<OscillatorControl>(3);
        ASSERT_NE(panel, nullptr);
        panel->setBounds(0, 0, 250, 300);
    }

    // The rig is declared first, so it is destroyed after the raw panel pointer that points into
    // its grid.
    ModulePanelRig rig;
    std::shared_ptr<Oscillator> osc;
    OscillatorControl* panel = nullptr;
};

TEST_F(OscillatorPanelTest, WidgetsAreBoundWithTheirRangesTextsAndDefaults)
{
    auto& p = *panel;
    auto& o = *osc;
    // Exponential dials step in positions; their last position stands for the maximum.
    const WidgetBinding panelBindings[] = {
        binding("Level p1", p.levelSliders[0], o.level, 0.37f, "Level: 37%", 0, 1, 0.01f, 0, 0.5f, 0.5f),
        binding("Level p3", p.levelSliders[1], o.level, 0.42f, "Level: 42%", 0, 1, 0.01f, 0, 0.25f, 0.25f),
        binding("Wave p1", p.waveSliders[0], o.waveType, 3, "Wave: Saw", 0, 4, 1, 0, 4, 4),
        binding("Wave p2", p.waveSliders[1], o.waveType, 1, "Wave: Triangle", 0, 4, 1, 0, 2, 2),
        binding("Wave p3", p.waveSliders[2], o.waveType, 4, "Wave: Noise", 0, 4, 1, 0, 2, 2),
        binding("Oct", p.octaveDial, o.octave, -2, "Oct\n-2", -5, 5, 1, 0, 3, 3),
        binding("Semi", p.semitoneDial, o.semitone, 7, "Semi\n7", -11, 11, 1, 0, -11, -11),
        binding("Detune", p.detuneDial, o.detune, -13, "Detune\n-13", -50, 50, 1, 0, 50, 50),
        binding("PW", p.pulseWidthDial, o.pulseWidth, 0.3f, "PW\n30%", 0.05f, 0.95f, 0.01f, 0.5f, 0.8f, 0.8f),
        binding("Pan", p.panDial, o.panValue, 45, "Pan\n45", -90, 90, 1, 0, -90, -90),
        binding("Portamento", p.portamentoDial, o.portamentoTime, 0.25f, "Portamento\n0.250s", 0, 2, 0.001f, 0, 2, 2),
        binding("Freq", p.frequencyDial.freqDial, o.fixedFrequencyValue, 123.4f, "Freq\n123.4Hz", 0, 20000, 1, 440,
                20000, 20000),
        binding("Phase", p.startPhaseDial, o.startPhase, 0.25f, "Phase\n25%", 0, 100, 1, 0, 40, 0.4f),
    };
    // For "Phase": model 0.25 shows "Phase\n25%" on a dial of 0 to 100. Setting the dial to 40
    // writes 0.4, so the dial works in percent of a fraction.
    for (const auto& b : panelBindings)
        expectBinding(b);

    // The editor's widgets show model changes through the panel's listeners.
    auto* editor = rig.openEditor(p);
    ASSERT_NE(editor, nullptr);
    auto& e = *editor;
    // The editor's labels differ from the panel's ("Pulse Width", "Start Phase"). A model value of
    // 9, above the 0 to 4 range, still shows "Wave: Noise".
    const WidgetBinding editorBindings[] = {
        binding("Editor Level", e.levelSlider, o.level, 0.37f, "Level: 37%", 0, 1, 0.01f, 0, 0.5f, 0.5f),
        binding("Editor Wave", e.waveSlider, o.waveType, 9, "Wave: Noise", 0, 4, 1, 0, 2, 2),
        binding("Editor Oct", e.octaveDial, o.octave, 5, "Oct\n5", -5, 5, 1, 0, -5, -5),
        binding("Editor Semi", e.semitoneDial, o.semitone, -3, "Semi\n-3", -11, 11, 1, 0, 11, 11),
        binding("Editor Detune", e.detuneDial, o.detune, 20, "Detune\n20", -50, 50, 1, 0, -50, -50),
        binding("Editor PW", e.pulseWidthDial, o.pulseWidth, 0.6f, "Pulse Width\n60%", 0.05f, 0.95f, 0.01f, 0.5f, 0.05f,
                0.05f),
        binding("Editor Pan", e.panDial, o.panValue, -30, "Pan\n-30", -90, 90, 1, 0, 90, 90),
        binding("Editor Portamento short", e.portamentoDial, o.portamentoTime, 0.009f, "Portamento\n0.009s", 0, 2,
                0.001f, 0, 2, 2),
        binding("Editor Portamento", e.portamentoDial, o.portamentoTime, 0.01f, "Portamento\n0.01s", 0, 2, 0.001f, 0, 2,
                2),
        binding("Editor Freq", e.frequencyDial.freqDial, o.fixedFrequencyValue, 2500, "Freq\n2500Hz", 0, 20000, 1, 440,
                20000, 20000),
        binding("Editor Start Phase", e.startPhaseDial, o.startPhase, 0.5f, "Start Phase\n50%", 0, 100, 1, 0, 10, 0.1f),
    };
    // The two portamento rows pin the text formats on either side of 0.01 s: "0.009s" and "0.01s".
    for (const auto& b : editorBindings)
        expectBinding(b);

    // A waveform outside the known ones; the portamento type only in the editor.
    o.waveType.setValue(4.0f);
    // The text function itself gives "UNKNOWN" for a wave number it does not know, such as 7.
    EXPECT_EQ(oscillatorWaveText(7.0f), "Wave: UNKNOWN");
    EXPECT_EQ(e.portamentoTypeSelector.title, "Portamento Type");
    EXPECT_EQ(e.portamentoTypeSelector.box.getItemText(0), "All");
    EXPECT_EQ(e.portamentoTypeSelector.box.getItemText(1), "Legato");
    // Item ids are one more than the index, so id 2 ("Legato") writes 1.
    e.portamentoTypeSelector.box.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(o.portamentoType.getValue(), 1.0f);

    // Toggles write 1 or 0 and follow the model, panel and editor alike.
    const std::tuple<juce::Button*, Parameter*, juce::String> toggles[] = {
        {&p.stereoModeToggle, &o.stereoMode, "Stereo"},
        {&p.fixedFrequencyToggle, &o.fixedFrequency, "Fixed"},
        {&p.retriggerToggle, &o.retrigger, "Retrigger"},
        {&e.stereoModeToggle, &o.stereoMode, "Stereo Mode"},
        {&e.fixedFrequencyToggle, &o.fixedFrequency, "Fixed Frequency"},
        {&e.retriggerToggle, &o.retrigger, "Retrigger"},
    };
    for (const auto& [toggle, parameter, text] : toggles)
        expectToggleBinding(*toggle, *parameter, text);
}

TEST_F(OscillatorPanelTest, PagesAreLaidOutFromThePageArea)
{
    auto& p = *panel;
    // For a 250 x 300 panel, the page area starts below a 22 px top bar and is 243 high.
    EXPECT_EQ(p.pageArea, juce::Rectangle<int>(0, 22, 250, 243));
    EXPECT_EQ(p.page0.getBounds(), p.pageArea);
    EXPECT_EQ(p.levelSliders[0].getBounds(), juce::Rectangle<int>(7, 29, 116, 66));
    EXPECT_EQ(p.waveSliders[0].getBounds(), juce::Rectangle<int>(127, 29, 116, 66));
    // Dial row (5, 97, 240, 163): three squares of side 80, no room between them.
    const int dialXs[] = {5, 85, 165};
    int i = 0;
    for (auto* dial : {&p.octaveDial, &p.semitoneDial, &p.detuneDial})
    {
        EXPECT_EQ(dial->getWidth(), 80);
        EXPECT_EQ(dial->getHeight(), 80);
        EXPECT_EQ(dial->getX(), dialXs[i++]);
        // The dials are centred in the row: 97 + 163 / 2 = 178 in integer maths, give or take 1.
        EXPECT_NEAR(dial->getBounds().getCentreY(), 97 + 163 / 2, 1);
    }

    // Page 2 places its level and wave sliders at the same bounds as page 0.
    p.showPage(2);
    EXPECT_EQ(p.page2.getBounds(), p.pageArea);
    EXPECT_EQ(p.levelSliders[1].getBounds(), juce::Rectangle<int>(7, 29, 116, 66));
    EXPECT_EQ(p.waveSliders[2].getBounds(), juce::Rectangle<int>(127, 29, 116, 66));
    // The toggle row (5, 100, 240, 25): two toggles of 120 with no room around them.
    EXPECT_EQ(p.fixedFrequencyToggle.getBounds(), juce::Rectangle<int>(5, 100, 120, 25));
    EXPECT_EQ(p.retriggerToggle.getBounds(), juce::Rectangle<int>(125, 100, 120, 25));
    // The Hz, sync and note dials share one rectangle. The frequency mode decides which of them is
    // visible.
    for (juce::Component* dial :
         {(juce::Component*)&p.frequencyDial.freqDial, (juce::Component*)&p.frequencyDial.syncDial,
          (juce::Component*)&p.frequencyDial.noteDial})
        EXPECT_EQ(dial->getBounds(), juce::Rectangle<int>(7, 127, 116, 116));
    EXPECT_EQ(p.startPhaseDial.getBounds(), juce::Rectangle<int>(127, 127, 116, 116));

    // Page 2, narrower than the slider's share: the Wave slider gets no width, the toggle keeps
    // its size.
    p.showPage(1);
    // At 150 px wide, the toggle keeps its 150 px width and hangs left to x -9, so its right edge
    // sits at 141.
    p.setBounds(0, 0, 150, 300);
    EXPECT_EQ(p.waveSliders[1].getWidth(), 0);
    EXPECT_EQ(p.stereoModeToggle.getBounds(), juce::Rectangle<int>(140 - 149, 22 + 5 + 24, 150, 22));
    p.setBounds(0, 0, 250, 300);
    // At 250 px the wave slider is 240 - 158 = 82 wide. The toggle's right edge is 241, still 9 px
    // in from the panel's edge.
    EXPECT_EQ(p.waveSliders[1].getBounds(), juce::Rectangle<int>(7, 29, 240 - 158, 66));
    EXPECT_EQ(p.stereoModeToggle.getBounds(), juce::Rectangle<int>(91, 51, 150, 22));
}

TEST_F(OscillatorPanelTest, FullEditorLaysOutThreeRows)
{
    auto* editor = rig.openEditor(*panel);
    ASSERT_NE(editor, nullptr);
    auto& e = *editor;
    // With 1100 x 750, the parameter section is the editor less a 10 px margin on every side.
    e.setSize(1100, 750);
    ASSERT_EQ(e.parameterSection.getBounds(), juce::Rectangle<int>(10, 10, 1080, 350));

    // Row 1: two 300 x 60 sliders centred with 10 px on each side.
    EXPECT_EQ(e.levelSlider.getBounds(), juce::Rectangle<int>(230, 10, 300, 60));
    EXPECT_EQ(e.waveSlider.getBounds(), juce::Rectangle<int>(550, 10, 300, 60));
    // Row 2: the groups start at 23, 417 and 811 (each dial 2 px in), at y 70, 130 high.
    EXPECT_EQ(e.octaveDial.getX(), 25);
    EXPECT_EQ(e.pulseWidthDial.getX(), 419);
    EXPECT_EQ(e.frequencyDial.freqDial.getX(), 813);
    for (auto* dial : {&e.octaveDial, &e.pulseWidthDial, &e.startPhaseDial})
    {
        EXPECT_GE(dial->getY(), 70);
        EXPECT_LE(dial->getBottom(), 200);
    }
    // The start-phase dial must end within 246 px of the third group's start.
    EXPECT_LE(e.startPhaseDial.getRight(), 811 + 246);
    EXPECT_EQ(e.frequencyDial.syncDial.getBounds(), e.frequencyDial.freqDial.getBounds());
    EXPECT_EQ(e.frequencyDial.noteDial.getBounds(), e.frequencyDial.freqDial.getBounds());
    // Row 3 at y 200, 140 high: the toggles centred in the left 530, the selector the right 530.
    for (auto* toggle : {&e.stereoModeToggle, &e.fixedFrequencyToggle, &e.retriggerToggle})
        EXPECT_EQ(toggle->getBounds().withX(0).withY(0), juce::Rectangle<int>(0, 0, 150, 25));
    // The toggle row is centred vertically at 200 + 140 / 2 = 270.
    EXPECT_EQ(e.stereoModeToggle.getX(), 30);
    EXPECT_NEAR(e.stereoModeToggle.getBounds().getCentreY(), 270, 1);
    // The selector starts 10 px past the toggles' 530 and ends at 1070.
    EXPECT_EQ(e.portamentoTypeSelector.getBounds(), juce::Rectangle<int>(540, 200, 530, 140));
}

TEST_F(OscillatorPanelTest, FrequencyModesCycleAndFollowTheHostTempo)
{
    auto& dial = panel->frequencyDial;
    // setHostTempo also turns on useHostBpm, so synced modes follow this tempo.
    rig.setHostTempo(120.0);
    EXPECT_EQ(dial.mode, 0);
    EXPECT_TRUE(dial.freqDial.isVisible());

    // A right-click moves the mode from 0 to 1 and sets the module's sync flag.
    rightClick(dial.freqDial);
    EXPECT_EQ(dial.mode, 1);
    EXPECT_TRUE(osc->fixedFreqTempoSynced.load());
    EXPECT_TRUE(dial.syncDial.isVisible());
    EXPECT_FALSE(dial.freqDial.isVisible());

    // "1/4" is one beat: 2 Hz at 120 BPM.
    dial.syncDial.setValue(8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(osc->fixedFrequencyValue.getValue(), 2.0f);
    EXPECT_EQ(textOf(dial.syncDial), "Freq\n1/4");

    // A new host tempo rescales the frequency on the audio thread; the widgets learn of it on
    // the message thread only.
    auto* editor = rig.openEditor(*panel);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->frequencyDial.mode, 1);
    rig.setHostTempo(90.0);
    // The rescale happens in processBlock on a joined thread. At 90 BPM, 1/4 gives 90 / 60 = 1.5
    // Hz, which the model holds at once.
    rig.renderOffThread();
    EXPECT_FLOAT_EQ(osc->fixedFrequencyValue.getValue(), 1.5f);
    // The Hz dial still shows the old 2.00 Hz until the message loop runs. Its text is kept even
    // while it is hidden.
    EXPECT_EQ(textOf(dial.freqDial), "Freq\n2.00Hz");
    ASSERT_TRUE(uitest::pumpUntil([&] { return textOf(dial.freqDial) == "Freq\n1.50Hz"; }));
    EXPECT_EQ(textOf(editor->frequencyDial.freqDial), "Freq\n1.50Hz");
    // The division itself stays 1/4; only the frequency it stands for changes.
    EXPECT_EQ(textOf(dial.syncDial), "Freq\n1/4");

    // On into the note view, which clears the flag, and back to Hz.
    rightClick(dial.syncDial);
    EXPECT_EQ(dial.mode, 2);
    EXPECT_FALSE(osc->fixedFreqTempoSynced.load());
    EXPECT_TRUE(dial.noteDial.isVisible());
    EXPECT_EQ(editor->frequencyDial.mode, 2);
    EXPECT_TRUE(editor->frequencyDial.noteDial.isVisible());
    // Note 69 writes 440 Hz, the standard MIDI tuning for A4.
    dial.noteDial.setValue(69, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(osc->fixedFrequencyValue.getValue(), 440.0f);
    // A third right-click wraps from note view back to Hz, with the flag still clear.
    rightClick(dial.noteDial);
    EXPECT_EQ(dial.mode, 0);
    EXPECT_FALSE(osc->fixedFreqTempoSynced.load());
    EXPECT_TRUE(dial.freqDial.isVisible());

    // Unsynced, a tempo change leaves the frequency alone.
    rig.setHostTempo(150.0);
    rig.renderOffThread();
    EXPECT_FLOAT_EQ(osc->fixedFrequencyValue.getValue(), 440.0f);
}

TEST_F(OscillatorPanelTest, ASyncedModuleOpensOnTheDivisionDialAndTheEditorFollowsThePanelsMode)
{
    // The flag is set before createControl, so the panel is built from synced state and opens on
    // the division dial.
    auto synced = std::make_shared<Oscillator>();
    synced->fixedFreqTempoSynced = true;
    synced->id = 4;
    rig.processor->registry.addComponent(synced);
    rig.layout->setAudioSlot(4, rig.layout->createControl(synced, 4));
    auto* syncedPanel = rig.panel<OscillatorControl>(4);
    ASSERT_NE(syncedPanel, nullptr);
    EXPECT_EQ(syncedPanel->frequencyDial.mode, 1);
    EXPECT_TRUE(syncedPanel->frequencyDial.syncDial.isVisible());
    auto* syncedEditor = rig.openEditor(*syncedPanel);
    EXPECT_EQ(syncedEditor->frequencyDial.mode, 1);
    EXPECT_TRUE(syncedEditor->frequencyDial.syncDial.isVisible());
    EXPECT_FALSE(syncedEditor->frequencyDial.freqDial.isVisible());

    // An editor opened while the panel shows notes shows notes; a right-click in the editor
    // moves both on and writes the flag once.
    panel->frequencyDial.setMode(2, nullptr);
    auto* editor = rig.openEditor(*panel);
    EXPECT_EQ(editor->frequencyDial.mode, 2);
    EXPECT_TRUE(editor->frequencyDial.noteDial.isVisible());
    // A right-click in the editor moves the mode from 2 to 0 on the editor and the panel alike.
    rightClick(editor->frequencyDial.noteDial);
    EXPECT_EQ(editor->frequencyDial.mode, 0);
    EXPECT_EQ(panel->frequencyDial.mode, 0);
    EXPECT_TRUE(panel->frequencyDial.freqDial.isVisible());
    EXPECT_FALSE(panel->frequencyDial.noteDial.isVisible());
    // The next right-click, 0 to 1, writes the module's sync flag.
    rightClick(editor->frequencyDial.freqDial);
    EXPECT_EQ(panel->frequencyDial.mode, 1);
    EXPECT_TRUE(osc->fixedFreqTempoSynced.load());
}

TEST_F(OscillatorPanelTest, AModulePresetShowsItsSyncFlagOnPanelAndEditor)
{
    auto* editor = rig.openEditor(*panel);
    ASSERT_NE(editor, nullptr);
    osc->fixedFreqTempoSynced = true;
    // The two presets differ only in the sync flag.
    panel->saveModulePreset("Synced");
    osc->fixedFreqTempoSynced = false;
    panel->saveModulePreset("Free");

    // Applying the synced preset puts both the panel and the editor in mode 1.
    panel->applyModulePreset("Synced");
    for (auto* dial : {&panel->frequencyDial, &editor->frequencyDial})
    {
        EXPECT_EQ(dial->mode, 1);
        EXPECT_TRUE(dial->syncDial.isVisible());
        EXPECT_FALSE(dial->freqDial.isVisible());
    }
    // Applying the free preset clears the flag and returns both to mode 0 from mode 1.
    panel->applyModulePreset("Free");
    EXPECT_FALSE(osc->fixedFreqTempoSynced.load());
    for (auto* dial : {&panel->frequencyDial, &editor->frequencyDial})
    {
        EXPECT_EQ(dial->mode, 0);
        EXPECT_TRUE(dial->freqDial.isVisible());
    }

    // A free frequency shown as a note stays a note.
    panel->frequencyDial.setMode(2, nullptr);
    // The note view stays when the preset is unsynced, on both the panel and the editor.
    panel->applyModulePreset("Free");
    EXPECT_EQ(panel->frequencyDial.mode, 2);
    EXPECT_EQ(editor->frequencyDial.mode, 2);
}

TEST_F(OscillatorPanelTest, PanelEditorAndModuleFollowEachOther)
{
    auto* editor = rig.openEditor(*panel);
    ASSERT_NE(editor, nullptr);
    // The panel keeps the open editor as its fullControls.
    EXPECT_EQ(panel->fullControls, editor);

    // Panel to editor and editor to panel.
    panel->octaveDial.setValue(2, juce::sendNotificationSync);
    EXPECT_EQ(textOf(editor->octaveDial), "Oct\n2");
    // One write from the editor updates each of the panel's wave sliders on every page to
    // "Square".
    editor->waveSlider.setValue(2, juce::sendNotificationSync);
    for (auto& slider : panel->waveSliders)
        EXPECT_EQ(textOf(slider), "Wave: Square");
    editor->fixedFrequencyToggle.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return panel->fixedFrequencyToggle.getToggleState(); }));

    // The editor took the start-phase listener over: its dial at once, the panel's on the next
    // pass of the message loop.
    editor->startPhaseDial.setValue(30, juce::sendNotificationSync);
    // The editor's 30 writes 0.3: the dial is in percent.
    EXPECT_FLOAT_EQ(osc->startPhase.getValue(), 0.3f);
    osc->startPhase.setValue(0.6f);
    EXPECT_EQ(textOf(editor->startPhaseDial), "Start Phase\n60%");
    // Right after the model write, the panel still shows its old text.
    EXPECT_EQ(textOf(panel->startPhaseDial), "Phase\n0%");
    ASSERT_TRUE(uitest::pumpUntil([&] { return textOf(panel->startPhaseDial) == "Phase\n60%"; }));

    // A module preset reaches both, the portamento type included.
    panel->saveModulePreset("Bright");
    osc->detune.setValue(-40.0f);
    osc->portamentoType.setValue(1.0f);
    osc->fixedFrequencyValue.setValue(1000.0f);
    // Writing the model at once sets the selector to id 2, which is type 1.
    EXPECT_EQ(editor->portamentoTypeSelector.box.getSelectedId(), 2);
    panel->applyModulePreset("Bright");
    EXPECT_EQ(osc->detune.getValue(), 0.0f);
    EXPECT_EQ(textOf(panel->detuneDial), "Detune\n0");
    EXPECT_EQ(textOf(editor->detuneDial), "Detune\n0");
    // After apply, the selector shows id 1, which is type 0.
    EXPECT_EQ(editor->portamentoTypeSelector.box.getSelectedId(), 1);
    EXPECT_EQ(textOf(panel->frequencyDial.freqDial), "Freq\n440.0Hz");
    EXPECT_EQ(textOf(editor->frequencyDial.freqDial), "Freq\n440.0Hz");

    // Reopening builds a new editor; the old one, destroyed, leaves the new one registered.
    auto* second = rig.reopenEditor(*panel);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(panel->fullEditor, second);
    EXPECT_EQ(panel->fullControls, second);
    // Destroying the old editor did not clear the panel's connections callback.
    EXPECT_TRUE(panel->connectionsChangedCallback != nullptr);
    osc->semitone.setValue(5.0f);
    EXPECT_EQ(textOf(second->semitoneDial), "Semi\n5");
    osc->startPhase.setValue(0.2f);
    EXPECT_EQ(textOf(second->startPhaseDial), "Start Phase\n20%");
}

TEST_F(OscillatorPanelTest, DetachEmptiesEveryListenerItSet)
{
    // The editor is opened first, so the detach also has to clear the listeners it set.
    rig.openEditor(*panel);

    // Detach is called twice: a second call must leave the same state as the first.
    panel->detachFromModule();
    panel->detachFromModule();
    EXPECT_FALSE(*panel->alive);
    for (auto* parameter : {&osc->level, &osc->waveType, &osc->octave, &osc->semitone, &osc->detune, &osc->pulseWidth,
                            &osc->panValue, &osc->portamentoTime, &osc->fixedFrequencyValue, &osc->startPhase,
                            &osc->stereoMode, &osc->fixedFrequency, &osc->retrigger, &osc->portamentoType})
        EXPECT_FALSE((bool)parameter->uiListener) << parameter->name;

    // These writes come after the detach. The panel keeps its earlier texts, 0% and 440.0 Hz,
    // because nothing updates it any more.
    osc->level.setValue(0.9f);
    osc->fixedFrequencyValue.setValue(50.0f);
    // The module's own listeners stay.
    EXPECT_TRUE((bool)osc->panValue.listener);
    EXPECT_TRUE((bool)osc->portamentoTime.listener);
    EXPECT_EQ(textOf(panel->levelSliders[0]), "Level: 0%");
    EXPECT_EQ(textOf(panel->frequencyDial.freqDial), "Freq\n440.0Hz");
}
} // namespace

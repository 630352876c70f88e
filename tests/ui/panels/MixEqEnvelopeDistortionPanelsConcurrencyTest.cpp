// The mixer, equaliser, envelope and clip distortion panels are opened, edited and closed while
// the audio thread renders the modules they edit. Run under ThreadSanitizer (tsan.sh) it must
// report nothing; in the normal build it must not crash.
#include "modules/ClipDistortion.h"
#include "modules/EQ5.h"
#include "modules/Envelope.h"
#include "modules/Mixer.h"
#include "ui/editors/ClipDistortionFullControls.h"
#include "ui/editors/EQ5FullControls.h"
#include "ui/editors/EnvelopeFullControls.h"
#include "ui/editors/MixerFullControls.h"
#include "ui/panels/ClipDistortionControl.h"
#include "ui/panels/EQ5Control.h"
#include "ui/panels/EnvelopeControl.h"
#include "ui/panels/MixerControl.h"
#include "ui/panels/ModulePanelRig.h"
#include "ui/panels/PanelStress.h"

#include <gtest/gtest.h>


namespace
{
// Moves the panel's and its editor's widgets as a user would.
void edit(MixerControl& panel, int round)
{
    // The slider index is round mod 4 and the value is (round mod 10) / 10. Round 4 sets slider 0
    // to 0.4.
    panel.levelSliders()[(size_t)round % 4]->setValue((round % 10) / 10.0, juce::sendNotificationSync);
    panel.panDial3.setValue(round % 90, juce::sendNotificationSync);
    // The editor's widgets are edited only while an editor is open, because fullEditor is null
    // otherwise.
    if (auto* editor = panel.fullEditor)
        editor->panDials()[(size_t)round % 4]->setValue(-(round % 90), juce::sendNotificationSync);
}

void edit(EQ5Control& panel, int round)
{
    // The cutoff is (round x 997) mod 20000, so round 1 gives 997.
    panel.hpCutoffDialPage2.setValue((round * 997) % 20000, juce::sendNotificationSync);
    panel.midGainDial.setValue(round % 19, juce::sendNotificationSync);
    if (auto* editor = panel.fullEditor)
        editor->midQDial.setValue(round % 20, juce::sendNotificationSync);
}

void edit(EnvelopeControl& panel, int round)
{
    panel.attackSlider.setValue((round % 20) / 100.0, juce::sendNotificationSync);
    // Each call flips the true-mono toggle.
    panel.trueMonoToggle.triggerClick();
    if (auto* editor = panel.fullEditor)
    {
        editor->releaseSlider.setValue((round % 10) / 10.0, juce::sendNotificationSync);
        editor->decayCurveDial.setValue(round % 6, juce::sendNotificationSync);
    }
}

void edit(ClipDistortionControl& panel, int round)
{
    panel.gainDial.setValue(1 + round % 49, juce::sendNotificationSync);
    // Mode ids cycle through 1 to 3 with the round.
    panel.modeSelector.box.setSelectedId(1 + round % 3, juce::sendNotificationSync);
    if (auto* editor = panel.fullEditor)
    {
        editor->positionSelector.box.setSelectedId(1 + round % 2, juce::sendNotificationSync);
        editor->cutoffDial.setValue((round * 331) % 20000, juce::sendNotificationSync);
    }
}

// Adapts the shared ::openEditCloseOnce to these panels. It passes no module setup and routes each
// step to the edit overload for the panel type.
template <typename Module, typename Panel> void openEditCloseOnce(ModulePanelRig& rig, int slot, int round)
{
    ::openEditCloseOnce<Module, Panel>(
        rig, slot, round, [](Module&) {}, [](Panel& panel, int step) { edit(panel, step); });
}

TEST(ModulePanelsConcurrency, MixerEqEnvelopeAndDistortionPanelsComeAndGoWhileAudioRenders)
{
    ModulePanelRig rig;
    // Feeds the processor blocks repeatedly while the rounds run, with a note-on every 8th block
    // and all-notes-off four blocks later.
    RepeatedAudioCallbacks audio(*rig.processor, ModulePanelRig::blockSize,
                                 [](int block, juce::MidiBuffer& midi)
                                 {
                                     // Notes keep the envelopes running.
                                     if (block % 8 == 0)
                                         midi.addEvent(juce::MidiMessage::noteOn(1, 60 + block % 12, 0.8f), 0);
                                     if (block % 8 == 4)
                                         midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
                                 });

    constexpr int rounds = 12;
    for (int round = 0; round < rounds; ++round)
    {
        // The four panel types take turns, so over 12 rounds each one opens, is edited and closes
        // three times.
        switch (round % 4)
        {
        case 0:
            openEditCloseOnce<Mixer, MixerControl>(rig, 1, round);
            break;
        case 1:
            openEditCloseOnce<EQ5, EQ5Control>(rig, 2, round);
            break;
        case 2:
            openEditCloseOnce<Envelope, EnvelopeControl>(rig, 3, round);
            break;
        default:
            openEditCloseOnce<ClipDistortion, ClipDistortionControl>(rig, 4, round);
            break;
        }
    }
    // Audio is stopped before the count is read. More than 20 blocks shows that rendering kept
    // running alongside the rounds.
    audio.stop();
    EXPECT_GT(audio.blocks(), 20);
}
} // namespace

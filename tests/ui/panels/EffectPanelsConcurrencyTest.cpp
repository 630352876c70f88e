// The reverb, chorus, phaser and flanger panels are opened, edited and closed while the audio
// thread renders them: their rate pairs switch the modules between free and tempo-synced rates and
// change divisions that the audio thread reads every sample, while the BPM setting changes. Run
// under ThreadSanitizer (tsan.sh) it must report nothing; in the normal build it must not crash.
#include "modules/Chorus.h"
#include "modules/DigitalReverb.h"
#include "modules/Flanger.h"
#include "modules/Phaser.h"
#include "ui/editors/DigitalReverbFullControls.h"
#include "ui/editors/ModulationEffectFullControls.h"
#include "ui/panels/ChorusControl.h"
#include "ui/panels/DigitalReverbControl.h"
#include "ui/panels/FlangerControl.h"
#include "ui/panels/ModulePanelRig.h"
#include "ui/panels/PanelStress.h"
#include "ui/panels/PhaserControl.h"

#include <gtest/gtest.h>


namespace
{
// Switches the rate pair's mode from whichever side and turns its visible dial.
void edit(RatePair& pair, int round)
{
    rightClick(pair.syncDial.isVisible() ? (juce::Component&)pair.syncDial : (juce::Component&)pair.rateDial);
    if (pair.syncDial.isVisible())
        pair.syncDial.setValue(round % 16, juce::sendNotificationSync);
    else
        pair.rateDial.setValue((round * 7) % 10, juce::sendNotificationSync);
}

void edit(ModulationEffectControl& panel, int round)
{
    edit(panel.ratePair, round);
    panel.retriggerToggle.triggerClick();
    if (auto* editor = panel.fullEditor)
    {
        edit(editor->ratePair, round + 1);
        editor->effectDials.front().dial->setValue((round % 10) / 10.0, juce::sendNotificationSync);
    }
}

void edit(DigitalReverbControl& panel, int round)
{
    panel.dials.timeDial.setValue(0.05 + round % 20, juce::sendNotificationSync);
    panel.dials.diffuserTimeDials[(size_t)round % 8]->setValue(round % 30, juce::sendNotificationSync);
    if (auto* editor = panel.fullEditor)
    {
        editor->lpCutoffDial.setValue((round * 997) % 20000, juce::sendNotificationSync);
        editor->modulateToggle.triggerClick();
    }
}

template <typename Module, typename Panel> void openEditCloseOnce(ModulePanelRig& rig, int slot, int round)
{
    ::openEditCloseOnce<Module, Panel>(
        rig, slot, round, [](Module&) {}, [](Panel& panel, int step) { edit(panel, step); });
}

TEST(EffectPanelsConcurrency, EffectPanelsComeAndGoWhileAudioRenders)
{
    ModulePanelRig rig;
    // Effects that stay, tempo-synced, so every sample reads their tempo fields.
    auto chorus = rig.place<Chorus>(10);
    chorus->tempo.tempoSynced = true;
    auto flanger = rig.place<Flanger>(11);

    RepeatedAudioCallbacks audio(*rig.processor, ModulePanelRig::blockSize);

    auto* stayingFlanger = rig.panel<FlangerControl>(11);
    ASSERT_NE(stayingFlanger, nullptr);
    constexpr int rounds = 12;
    for (int round = 0; round < rounds; ++round)
    {
        rig.processor->synth.bpm = 80.0 + 10.0 * round;
        edit(*stayingFlanger, round);
        switch (round % 4)
        {
        case 0:
            openEditCloseOnce<DigitalReverb, DigitalReverbControl>(rig, 1, round);
            break;
        case 1:
            openEditCloseOnce<Chorus, ChorusControl>(rig, 2, round);
            break;
        case 2:
            openEditCloseOnce<Phaser, PhaserControl>(rig, 3, round);
            break;
        default:
            openEditCloseOnce<Flanger, FlangerControl>(rig, 4, round);
            break;
        }
        // Every round overlaps rendering, however slowly the audio thread runs (ThreadSanitizer).
        for (const auto before = audio.blocks(); audio.blocks() == before;)
            std::this_thread::yield();
    }
    audio.stop();

    // The panel that stayed shows the mode its module runs in.
    stayingFlanger->resized();
    EXPECT_EQ(stayingFlanger->ratePair.syncDial.isVisible(), flanger->tempo.isSynced());
}
} // namespace

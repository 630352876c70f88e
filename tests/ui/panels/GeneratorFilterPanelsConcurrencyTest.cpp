// The oscillator, filter and stereo LFO panels are opened, edited and closed while the audio
// thread renders and a host keeps changing the tempo, so the synced frequencies are rewritten on
// the audio thread all the time. Run under ThreadSanitizer (tsan.sh) it must report nothing; in
// the normal build it must not crash.
#include "modules/BiquadFilter.h"
#include "modules/Oscillator.h"
#include "modules/StateVariableFilter.h"
#include "modules/StereoLFO.h"
#include "ui/editors/FilterFullControls.h"
#include "ui/editors/OscillatorFullControls.h"
#include "ui/editors/StereoLFOFullControls.h"
#include "ui/panels/BiquadFilterControl.h"
#include "ui/panels/ModulePanelRig.h"
#include "ui/panels/OscillatorControl.h"
#include "ui/panels/PanelStress.h"
#include "ui/panels/StateVariableFilterControl.h"
#include "ui/panels/StereoLFOControl.h"

#include <gtest/gtest.h>

namespace
{
// Turns the panel's and its editor's widgets and switches their modes, as a user would.
void edit(OscillatorControl& panel, int round)
{
    auto* editor = panel.fullEditor;
    rightClick(panel.frequencyDial.mode == 0   ? (juce::Component&)panel.frequencyDial.freqDial
               : panel.frequencyDial.mode == 1 ? (juce::Component&)panel.frequencyDial.syncDial
                                               : (juce::Component&)panel.frequencyDial.noteDial);
    panel.frequencyDial.syncDial.setValue(round % 16, juce::sendNotificationSync);
    panel.startPhaseDial.setValue(round % 100, juce::sendNotificationSync);
    if (editor != nullptr)
    {
        editor->frequencyDial.setMode(1, [&panel](bool on) { panel.oscillator->fixedFreqTempoSynced = on; });
        editor->startPhaseDial.setValue((round * 7) % 100, juce::sendNotificationSync);
        editor->levelSlider.setValue((round % 10) / 10.0, juce::sendNotificationSync);
    }
}

void edit(StereoLFOControl& panel, int round)
{
    rightClick(panel.rateDial.mode == 0 ? (juce::Component&)panel.rateDial.freqDial
                                        : (juce::Component&)panel.rateDial.syncDial);
    rightClick(panel.rateLeftDial.mode == 0 ? (juce::Component&)panel.rateLeftDial.freqDial
                                            : (juce::Component&)panel.rateLeftDial.syncDial);
    panel.rateDial.syncDial.setValue(round % 16, juce::sendNotificationSync);
    panel.phaseDial.setValue(round % 100, juce::sendNotificationSync);
    if (auto* editor = panel.fullEditor)
    {
        rightClick(editor->rateRightDial.mode == 0 ? (juce::Component&)editor->rateRightDial.freqDial
                                                   : (juce::Component&)editor->rateRightDial.syncDial);
        editor->phaseLeftDial.setValue((round * 3) % 100, juce::sendNotificationSync);
        editor->curveDials[0].setValue(round % 6, juce::sendNotificationSync);
    }
}

void edit(FilterControl& panel, int round)
{
    panel.cutoffDial.setValue((round * 997) % 20000, juce::sendNotificationSync);
    panel.modeSelector.box.setSelectedId(1 + round % 8, juce::sendNotificationSync);
    if (auto* editor = panel.fullEditor)
        editor->orderDial.setValue(1 + round % 4, juce::sendNotificationSync);
}

template <typename Module, typename Panel> void openEditCloseOnce(ModulePanelRig& rig, int slot, int round)
{
    ::openEditCloseOnce<Module, Panel>(
        rig, slot, round,
        [round](Module& module)
        {
            if constexpr (std::is_same_v<Module, Oscillator>)
                module.fixedFreqTempoSynced = true;
            if constexpr (std::is_same_v<Module, StereoLFO>)
            {
                module.tempoSyncedL = true;
                module.tempoSyncedR = round % 2 == 0;
            }
        },
        [](Panel& panel, int step) { edit(panel, step); });
}

TEST(ModulePanelsConcurrency, OscillatorFilterAndLfoPanelsComeAndGoWhileAudioRenders)
{
    ModulePanelRig rig;
    rig.setHostTempo(120.0);
    // A synced oscillator and LFO that stay, so every block rescales something.
    auto osc = rig.place<Oscillator>(10);
    osc->fixedFreqTempoSynced = true;
    auto lfo = rig.place<StereoLFO>(11);
    lfo->tempoSyncedL = true;
    lfo->tempoSyncedR = true;

    RepeatedAudioCallbacks audio(*rig.processor, ModulePanelRig::blockSize, sweepHostTempo(*rig.processor));

    // A fixed number of rounds: each opens real windows, which takes its time on a busy machine.
    constexpr int rounds = 12;
    for (int round = 0; round < rounds; ++round)
    {
        switch (round % 4)
        {
        case 0:
            openEditCloseOnce<Oscillator, OscillatorControl>(rig, 1, round);
            break;
        case 1:
            openEditCloseOnce<StereoLFO, StereoLFOControl>(rig, 2, round);
            break;
        case 2:
            openEditCloseOnce<StateVariableFilter, StateVariableFilterControl>(rig, 3, round);
            break;
        default:
            openEditCloseOnce<BiquadFilter, BiquadFilterControl>(rig, 4, round);
            break;
        }
    }
    audio.stop();

    EXPECT_GT(audio.blocks(), 50);
    // The panels that stayed show the rescaled frequencies once the poller has run; on a busy
    // machine its timer can take several intervals to come round.
    ASSERT_TRUE(uitest::pumpUntil([&] { return !osc->fixedFrequencyValue.hasPendingUiChange(); }, 10000));
    auto* oscPanel = rig.panel<OscillatorControl>(10);
    ASSERT_NE(oscPanel, nullptr);
    const auto shown = textOf(oscPanel->frequencyDial.freqDial);
    oscPanel->frequencyDial.refreshFromModel();
    EXPECT_EQ(textOf(oscPanel->frequencyDial.freqDial), shown);
}
} // namespace

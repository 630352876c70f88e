// The DC generator, amplifier, binary converter, compressor, level detector and stereo delay
// panels are opened, edited and closed while the audio thread renders and a host keeps changing
// the tempo, so the delay's synced times are rewritten on the audio thread all the time. Run under
// ThreadSanitizer (tsan.sh) it must report nothing; in the normal build it must not crash.
#include "modules/Amplifier.h"
#include "modules/BinaryConverter.h"
#include "modules/Compressor.h"
#include "modules/DCGenerator.h"
#include "modules/LevelDetector.h"
#include "modules/StereoDelay.h"
#include "ui/editors/CompressorFullControls.h"
#include "ui/editors/LevelDetectorFullControls.h"
#include "ui/editors/LevelFullControls.h"
#include "ui/editors/StereoDelayFullControls.h"
#include "ui/panels/AmplifierControl.h"
#include "ui/panels/BinaryConverterControl.h"
#include "ui/panels/CompressorControl.h"
#include "ui/panels/DCGeneratorControl.h"
#include "ui/panels/LevelDetectorControl.h"
#include "ui/panels/PanelStress.h"
#include "ui/panels/StereoDelayControl.h"

#include <gtest/gtest.h>

namespace
{
juce::Component& visibleDial(TimeTempoSyncDial& time)
{
    return time.mode == 0 ? (juce::Component&)time.timeDial : (juce::Component&)time.syncDial;
}

// Turns the panel's and its editor's widgets and switches the delay's modes, as a user would.
void edit(StereoDelayControl& panel, int round)
{
    rightClick(visibleDial(panel.linkedTime));
    rightClick(visibleDial(panel.leftTime));
    panel.linkedTime.syncDial.setValue(round % 16, juce::sendNotificationSync);
    panel.feedbackDial.setValue((round % 10) / 10.0, juce::sendNotificationSync);
    if (auto* editor = panel.fullEditor)
    {
        rightClick(visibleDial(editor->rightTime));
        editor->rightTime.timeDial.setValue((round * 37) % 5000, juce::sendNotificationSync);
        editor->wetDial.setValue((round % 7) / 7.0, juce::sendNotificationSync);
    }
}

void edit(CompressorControl& panel, int round)
{
    panel.thresholdDial.setValue(0.001 + (round % 10) / 10.0, juce::sendNotificationSync);
    panel.sidechainToggle.triggerClick();
    if (auto* editor = panel.fullEditor)
    {
        editor->levelDetectionModeSelector.box.setSelectedId(1 + round % 3, juce::sendNotificationSync);
        editor->releaseDial.setValue((round * 97) % 1000, juce::sendNotificationSync);
    }
}

void edit(LevelDetectorControl& panel, int round)
{
    panel.attackDial.setValue((round * 41) % 500, juce::sendNotificationSync);
    if (auto* editor = panel.fullEditor)
        editor->inputGainSlider.setValue(round % 20 - 10, juce::sendNotificationSync);
}

void edit(LevelControl& panel, int round)
{
    panel.dial.setValue((round % 10) / 10.0, juce::sendNotificationSync);
    if (auto* editor = panel.fullEditor)
        editor->dial.setValue((round % 5) / 5.0, juce::sendNotificationSync);
}

template <typename Module, typename Panel> void stressOnce(ModulePanelRig& rig, int slot, int round)
{
    openEditCloseOnce<Module, Panel>(
        rig, slot, round,
        [round](Module& module)
        {
            if constexpr (std::is_same_v<Module, StereoDelay>)
            {
                module.tempoSyncedL = true;
                module.tempoSyncedR = round % 2 == 0;
            }
        },
        [](Panel& panel, int step) { edit(panel, step); });
}

TEST(ModulePanelsConcurrency, DynamicsDelayAndLevelPanelsComeAndGoWhileAudioRenders)
{
    ModulePanelRig rig;
    rig.setHostTempo(120.0);
    // A synced delay that stays, so every tempo change rescales its times on the audio thread.
    auto delay = rig.place<StereoDelay>(10);
    delay->tempoSyncedL = true;
    delay->tempoSyncedR = true;
    rig.processor->registry.connect(*delay, rig.processor->synth.mainOut);

    RepeatedAudioCallbacks audio(*rig.processor, ModulePanelRig::blockSize, sweepHostTempo(*rig.processor));

    constexpr int rounds = 12;
    for (int round = 0; round < rounds; ++round)
    {
        switch (round % 6)
        {
        case 0:
            stressOnce<StereoDelay, StereoDelayControl>(rig, 1, round);
            break;
        case 1:
            stressOnce<Compressor, CompressorControl>(rig, 2, round);
            break;
        case 2:
            stressOnce<LevelDetector, LevelDetectorControl>(rig, 3, round);
            break;
        case 3:
            stressOnce<DCGenerator, DCGeneratorControl>(rig, 4, round);
            break;
        case 4:
            stressOnce<Amplifier, AmplifierControl>(rig, 5, round);
            break;
        default:
            stressOnce<BinaryConverter, BinaryConverterControl>(rig, 6, round);
            break;
        }
    }
    audio.stop();

    EXPECT_GT(audio.blocks(), 20);
    // The delay that stayed shows its rescaled times once the poller has run; on a busy machine
    // its timer can take several intervals to come round.
    ASSERT_TRUE(
        uitest::pumpUntil([&] { return !delay->timeL.hasPendingUiChange() && !delay->timeR.hasPendingUiChange(); }));
    auto* delayPanel = rig.panel<StereoDelayControl>(10);
    ASSERT_NE(delayPanel, nullptr);
    const auto shown = textOf(delayPanel->leftTime.syncDial);
    delayPanel->leftTime.refreshFromModel();
    EXPECT_EQ(textOf(delayPanel->leftTime.syncDial), shown);
}
} // namespace

#include "modules/Sequencer.h"
#include "ui/editors/SequencerFullControls.h"
#include "ui/panels/SequencerControl.h"

#include "MidiPanelRig.h"

#include <atomic>
#include <chrono>
#include <thread>

// The sequencer plays on the audio thread, setting its step indicators, while the message thread
// builds its panel and editor, edits steps and channels, shows the indicators and removes the
// module again. Under ThreadSanitizer (tsan.sh) none of it may race.
TEST(SequencerPanelConcurrency, PanelsComeAndGoWhileTheSequencerPlays)
{
    MidiPanelRig rig;
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            while (!stop.load())
                rig.renderer.render(512);
        });

    bool sawStepLit = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round)
    {
        auto module = rig.add<Sequencer>(1 + round % 15);
        module->bypass.setValue(0.0f);
        auto panel = rig.panelFor<SequencerControl>(module);
        std::unique_ptr<juce::Component> editor(panel->createFullControls());
        editor->setSize(1500, 750);

        for (size_t i = 0; i < SequencerControl::numSteps; ++i)
        {
            panel->velocityDials[i]->setValue((round * 7 + (int)i) % 128, juce::sendNotificationSync);
            panel->octaveDials[i]->setValue((round + (int)i) % 10, juce::sendNotificationSync);
        }
        click(*panel->topBar.channelButtons[round % 16]);
        panel->topBar.outChannelBox.setSelectedId(1 + round % 17, juce::sendNotificationSync);
        click(panel->topBar.powerButton);
        click(panel->topBar.powerButton);

        uitest::pumpMessages(2 * ParameterUiPoller::intervalMs);
        for (const auto& indicator : panel->stepIndicators)
            sawStepLit = sawStepLit || indicator.getToggleState();

        if (round % 2 == 0)
        {
            click(panel->lowerBar.deleteButton);
            editor.reset();
        }
        else
        {
            editor.reset();
            panel->detachFromModule();
            rig.registry().removeMidiComponent(module);
        }
        panel.reset();
    }

    stop = true;
    audio.join();
    EXPECT_TRUE(sawStepLit);
}

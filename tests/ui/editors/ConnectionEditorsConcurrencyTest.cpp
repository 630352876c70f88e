/*
 * Builds a DC source feeding an amplifier that drives the main output, and places both panels in
 * the layout grid. A second thread renders blocks of 64 samples with controller messages, while
 * the test thread rebuilds and edits the source's connection list and the amplifier's MIDI editor
 * for 1.5 seconds. Both threads share the rig and two atomics: one stops the renderer, the other
 * records whether every sample stayed finite.
 */
#include "support/UiTestSupport.h"
#include "ui/editors/ConnectionEditorRig.h"
#include "ui/editors/MidiConnectionsView.h"
#include "ui/editors/SingleMidiConnectionView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

// The connection editors edit scales, delete connections, add, rescale and delete routes and
// poll MIDI learn on the message thread while the audio thread renders with controller traffic.
// Under ThreadSanitizer (scripts/tsan.sh) it must report nothing; otherwise it must not crash and
// the output must stay finite.
TEST(ConnectionEditorsConcurrency, EditsWhileRendering)
{
    ConnectionEditorRig rig;
    auto source = rig.add(1);
    auto amp = rig.add<Amplifier>(2);
    source->level.setValue(0.1f);
    rig.connect(*source, *amp, 0);
    rig.connectToMainOut(*amp);
    auto sourcePanel = rig.placePanel(source);
    auto ampPanel = rig.placePanel(amp);
    MidiConnectionsView midi(ampPanel.get());
    midi.setVisible(true);

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::thread audio(
        [&]
        {
            int n = 0;
            while (!stop.load())
            {
                juce::MidiBuffer controllers;
                // Cycles controller numbers 20 to 22 on channel 1, with values 0 to 127.
                controllers.addEvent(juce::MidiMessage::controllerEvent(1, 20 + n % 3, n % 128), 0);
                for (float v : rig.renderer.render(64, controllers).left)
                    finite = finite && std::isfinite(v);
                ++n;
            }
        });

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int step = 0; std::chrono::steady_clock::now() < end; ++step)
    {
        auto& list = sourcePanel->connectionsView;
        list.rebuildConnectionsLayout();
        // Reconnects when earlier deletes have emptied the list, and on every seventh step,
        // alternating between inputs 0 and 1.
        if (list.getNumRows() == 0 || step % 7 == 0)
            rig.connect(*source, *amp, static_cast<size_t>(step % 2));
        list.rebuildConnectionsLayout();
        if (auto* row = list.getRow(0))
        {
            row->scaleSlider.setValue(static_cast<double>(step % 200), juce::sendNotificationSync);
            row->invertButton.setToggleState(step % 2 == 0, juce::sendNotificationSync);
            if (step % 5 == 0)
                row->onDelete();
        }

        if (step % 4 == 0)
            midi.midiSourceMenuChosen((5 + step % 10) * 1000 + 1);
        midi.rebuildConnectionsLayout();
        if (auto* route = dynamic_cast<SingleMidiConnectionView*>(midi.container.getChildComponent(0)))
        {
            route->scaleSlider.setValue(static_cast<double>(step % 150), juce::sendNotificationSync);
            if (step % 3 == 0)
                route->deleteButton.triggerClick();
        }
        // Learning is only started when none is running, so each start follows the end of the
        // previous one.
        if (!midi.learning)
            midi.midiLearnMenuChosen(1 + step % 2);
        // Lets queued asynchronous updates run before the next round of edits.
        uitest::pumpMessages(5);
    }
    stop = true;
    // stop is set first, so the render loop ends and join returns.
    audio.join();
    EXPECT_TRUE(finite.load());
}

/*
 * Runs a render thread that feeds the processor 64-sample stereo blocks, each with a note-on and a
 * note-off, while the message thread spends three seconds making random edits through the grid and
 * the settings window. The render thread and the message thread share three atomics. The stop flag
 * ends the render loop. The finite flag records any non-finite sample on channel 0. The block
 * counter proves rendering actually ran. The edits are chosen by a fixed-seed generator over slots
 * 1 to 60, and messages are pumped after each edit so queued work runs between them.
 */
#include "EditorFixture.h"
#include "ui/editor/SettingsWindow.h"

#include <atomic>
#include <random>
#include <thread>

// The grid and the settings window edit the patch while the processor renders: modules made
// from menus, pasted, moved and removed, resets asked for, tempo and keytrack changed, grids
// rebuilt. Under ThreadSanitizer (tsan.sh) nothing may be reported; in the normal build the
// output stays finite.
namespace
{
class GridConcurrency : public EditorFixture
{
};

TEST_F(GridConcurrency, EditsWhileRendering)
{
    auto& grid = makeLayout();
    bma::ui::SettingsWindow settings(processor->synth, false);
    // Prepared before the render thread starts, at the same 64-sample block size that the thread's
    // buffer uses.
    processor->prepareToPlay(48000.0, 64);

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 64);
            juce::MidiBuffer midi;
            int n = 0;
            while (!stop.load())
            {
                midi.clear();
                // Pitches cycle through 60 to 71. The note-off at sample 32 is six steps ahead:
                // block 0 plays 60 and releases 66, and block 6 plays 66 and releases 60, so notes
                // overlap for six blocks.
                midi.addEvent(juce::MidiMessage::noteOn(1, 60 + (n % 12), (juce::uint8)100), 0);
                midi.addEvent(juce::MidiMessage::noteOff(1, 60 + ((n + 6) % 12)), 32);
                buffer.clear();
                processor->processBlock(buffer, midi);
                // Only channel 0 is checked for non-finite samples.
                for (int i = 0; i < 64; ++i)
                    if (!std::isfinite(buffer.getSample(0, i)))
                        finite = false;
                ++n;
                blocks.fetch_add(1);
            }
        });

    // A fixed seed gives the same sequence of choices each run, though how many edits fit in three
    // seconds varies.
    std::mt19937 rng(7);
    // Slots 1 to 60, the audio grid's slot numbers.
    auto randomSlot = [&rng] { return 1 + (int)(rng() % 60); };
    const auto end = juce::Time::getMillisecondCounter() + 3000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        const int slot = randomSlot();
        // Values 0 and 1 both create a module, so creation is chosen twice as often as each other
        // edit.
        switch (rng() % 7)
        {
        case 0:
        case 1:
            if (auto* empty = emptySlotAt(slot))
                chooseAnyModule(*empty, rng);
            break;
        case 2:
            if (auto* panel = controlAt(slot))
            {
                // Copies a panel's module to the clipboard, then pastes it into a second random
                // slot if that slot is empty.
                grid.clipboard = panel->module->toValueTree();
                if (auto* empty = emptySlotAt(randomSlot()))
                    menuAction(empty->componentMenu, "PASTE")();
            }
            break;
        case 3:
            if (auto* panel = controlAt(slot))
                movePanel(*panel, randomSlot());
            break;
        case 4:
            if (auto* panel = controlAt(slot))
                Control::removeFromGrid(panel);
            break;
        case 5:
            // Lower-case 'r' is the reset key, so this asks for a module reset while blocks are
            // rendering.
            grid.keyPressed(juce::KeyPress('r', {}, 'r'));
            // Tempo falls between 60 and 259, and keytrack between 0 and 127.
            settings.bpmSlider.slider.setValue(60.0 + (double)(rng() % 200), juce::sendNotificationSync);
            settings.keytrackSlider.slider.setValue((double)(rng() % 128), juce::sendNotificationSync);
            break;
        default:
            // Empties both grids, then builds them again from the patch.
            grid.clearPanels();
            grid.rebuildAudioGrid();
            grid.rebuildMidiGrid();
            break;
        }
        uitest::pumpMessages(1);
    }

    // The flag is set before the join so the loop can exit. Resources are released only after the
    // render thread has finished.
    stop = true;
    audio.join();
    processor->releaseResources();
    // At least one block must have rendered, or the finite check would prove nothing.
    EXPECT_GT(blocks.load(), 0);
    EXPECT_TRUE(finite.load());
}
} // namespace

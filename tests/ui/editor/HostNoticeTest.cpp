#include "EditorFixture.h"
#include "ui/browser/BrowserTestSupport.h"
#include "ui/editor/SettingsWindow.h"
#include "ui/kit/Dial.h"
#include "ui/panels/ConnectMenu.h"

#include "modules/StereoDelay.h"

#include <atomic>
#include <thread>

// A host learns from the plug-in when its saved state changed (JUCE's VST3 wrapper turns the
// notice into the standard "the state changed" call), so an edit made in the editor is saved with
// the song. Each edit the user makes is told once, on the message thread; opening the editor, a
// state the host restores itself and plain rendering are never told, nor is anything in the
// standalone program, which saves its state itself.
namespace
{
// What a host hears of the processor: the notices that its state changed.
struct HostListener : public juce::AudioProcessorListener
{
    std::atomic<int> stateChanges{0};
    std::atomic<bool> offMessageThread{false};

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (!juce::MessageManager::existsAndIsCurrentThread())
            offMessageThread = true;
        if (details.nonParameterStateChanged)
            ++stateChanges;
    }
};

class HostNotice : public EditorFixture
{
  protected:
    HostListener host;

    void SetUp() override { listenTo(makeProcessor(juce::AudioProcessor::wrapperType_VST3, MORVANE_TEST_RESOURCES)); }

    void TearDown() override
    {
        EditorFixture::TearDown();
        processor->removeListener(&host);
    }

    void listenTo(std::unique_ptr<AudioPluginAudioProcessor> p)
    {
        if (processor != nullptr)
            processor->removeListener(&host);
        processor = std::move(p);
        processor->addListener(&host);
    }

    // The notices heard for what `action` does, once the plug-in has been quiet for longer than it
    // gathers a burst of edits into one (half a second).
    int noticesAfter(const std::function<void()>& action, bool expectNotice = true)
    {
        uitest::pumpPostedMessages(2);
        host.stateChanges = 0;
        action();
        if (expectNotice)
            uitest::pumpUntil([this] { return host.stateChanges.load() > 0; }, 10000);
        uitest::pumpMessages(1200);
        return host.stateChanges.load();
    }

    int firstEmptySlot()
    {
        for (int slot = 1; slot <= 60; ++slot)
            if (emptySlotAt(slot) != nullptr)
                return slot;
        return -1;
    }

    static bma::ui::Dial* firstDialIn(juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* dial = dynamic_cast<bma::ui::Dial*>(child))
                return dial;
            if (auto* inner = firstDialIn(*child))
                return inner;
        }
        return nullptr;
    }

    // Moves the dial by `steps` steps, as a drag does.
    static void turn(bma::ui::Dial& dial, int steps)
    {
        const double step = juce::jmax(dial.getInterval(), (dial.getMaximum() - dial.getMinimum()) / 200.0);
        const double direction = dial.getValue() + steps * step <= dial.getMaximum() ? 1.0 : -1.0;
        dial.setValue(dial.getValue() + direction * steps * step, juce::sendNotificationSync);
    }
};

TEST_F(HostNotice, EachEditThroughTheEditorIsToldOnce)
{
    makeLayout().presetBrowser.updateFromProcessor();
    const int slot = firstEmptySlot();
    ASSERT_GT(slot, 0);
    bma::ui::SettingsWindow settings(processor->synth, false);
    // The host's tempo is no saved setting: switching to the program's own tempo tells nothing.
    EXPECT_EQ(noticesAfter([&] { settings.hostSyncToggle.triggerClick(); }, false), 0);
    ASSERT_FALSE(processor->synth.useHostBpm.load());

    const struct
    {
        const char* what;
        std::function<void()> edit;
    } edits[] = {
        {"a module chosen from an empty slot's menu",
         [&] { menuAction(emptySlotAt(slot)->componentMenu, "Oscillator")(); }},
        {"a dial of its panel turned", [&] { turn(*firstDialIn(*controlAt(slot)), 3); }},
        {"its voice mode chosen",
         [&] { controlAt(slot)->lowerBar.voiceModeBox.setSelectedId(3, juce::sendNotificationSync); }},
        {"one of its receive channels switched off", [&] { controlAt(slot)->setReceiveChannel(5, false); }},
        {"its output connected to the main output",
         [&] { connectToMainOut(processor->registry, *controlAt(slot)->module); }},
        {"the master volume moved",
         [&] { layout->presetBrowser.volumeSlider.slider.setValue(0.6, juce::sendNotificationSync); }},
        {"the tempo set in the settings",
         [&] { settings.bpmSlider.slider.setValue(97.0, juce::sendNotificationSync); }},
        {"the keytrack centre set in the settings",
         [&] { settings.keytrackSlider.slider.setValue(70.0, juce::sendNotificationSync); }},
        {"the module removed", [&] { Control::removeFromGrid(controlAt(slot)); }},
        {"the next preset loaded", [&] { layout->presetBrowser.nextPreset(); }},
        // The saved state names the current preset.
        {"the patch saved as a user preset",
         [&] { layout->presetBrowser.savePreset("Mine", "User", "Custom", nullptr); }},
        {"the current preset renamed in the preset bar",
         [&]
         {
             layout->presetBrowser.editButton.onClick();
             auto* editor = layout->presetBrowser.dialogs.newest();
             ASSERT_NE(editor, nullptr);
             editor->getTextEditor("presetName")->setText("Mine Renamed");
             ASSERT_TRUE(browsertest::answer(editor, 1));
         }},
    };
    for (const auto& [what, edit] : edits)
    {
        SCOPED_TRACE(what);
        juce::MemoryBlock before;
        processor->getStateInformation(before);
        const int heard = noticesAfter(edit);
        juce::MemoryBlock after;
        processor->getStateInformation(after);
        ASSERT_NE(after, before) << "the edit changed nothing";
        EXPECT_EQ(heard, 1);
    }
    EXPECT_FALSE(host.offMessageThread.load());
}

// A host may close the editor at any moment, and JUCE may then run the plug-in's messages on a
// thread of its own, not the host's: an edit the host has not yet heard of is told as the editor
// closes, on the thread that closes it, and nothing is told later.
TEST_F(HostNotice, AnEditNotYetToldIsToldAsTheEditorClosesAndNothingLater)
{
    const auto nextPreset = [this] { layout->presetBrowser.nextPreset(); };
    const auto nextPresetTold = [&]
    {
        const int before = host.stateChanges;
        nextPreset();
        ASSERT_TRUE(uitest::pumpUntil([&] { return host.stateChanges.load() > before; }, 10000));
    };
    const struct
    {
        const char* what;
        std::function<void()> beforeClosing;
        int told;
    } cases[] = {
        {"an edit made just before", nextPreset, 1},
        {"a second edit after the first was told",
         [&]
         {
             nextPresetTold();
             nextPreset();
         },
         2},
        {"a burst already told", nextPresetTold, 1},
    };
    for (const auto& [what, beforeClosing, told] : cases)
    {
        SCOPED_TRACE(what);
        makeLayout();
        uitest::pumpPostedMessages(2);
        host.stateChanges = 0;
        beforeClosing();
        layout = nullptr;
        EXPECT_EQ(host.stateChanges.load(), told) << "as the editor closes";
        uitest::pumpMessages(1200);
        EXPECT_EQ(host.stateChanges.load(), told) << "later";
    }
    const PresetLocation elsewhere("User", "Custom", "Made Without An Editor");
    EXPECT_EQ(noticesAfter([&] { processor->setCurrentPreset(elsewhere); }, false), 0) << "an edit with no editor open";
}

TEST_F(HostNotice, ADragIsToldOnceAtItsStartAndOnceAfterItsEnd)
{
    makeLayout();
    const int slot = firstEmptySlot();
    ASSERT_GT(slot, 0);
    menuAction(emptySlotAt(slot)->componentMenu, "Envelope")();
    auto* dial = firstDialIn(*controlAt(slot));
    ASSERT_NE(dial, nullptr);

    const int heard = noticesAfter(
        [&]
        {
            for (int step = 0; step < 40; ++step)
            {
                turn(*dial, 1);
                uitest::pumpMessages(10);
            }
        });
    EXPECT_GE(heard, 1);
    EXPECT_LE(heard, 2);
}

TEST_F(HostNotice, OpeningTheEditorRestoringAndRenderingAreNoEdits)
{
    // A panel of every module type, and values the audio thread changes by itself: a delay
    // synced to the tempo and the master pan, which controller 10 sets.
    PresetData().apply(&processor->registry, &processor->synth);
    int slot = 0;
    for (const auto& type : audioModuleTypeNames())
        addModule(type, ++slot);
    slot = 0;
    for (const auto& type : midiModuleTypeNames())
    {
        auto module = createMidiComponent(&processor->synth, type);
        module->id = ++slot;
        processor->registry.addMidiComponent(module);
    }
    auto delay = std::dynamic_pointer_cast<StereoDelay>(addModule("StereoDelay", 31));
    ASSERT_NE(delay, nullptr);
    delay->tempoSyncedL = true;
    processor->registry.connect(*delay, processor->synth.mainOut);
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);

    EXPECT_EQ(noticesAfter(
                  [&]
                  {
                      makeLayout().presetBrowser.updateFromProcessor();
                      layout->setSize(1500, 900);
                      layout->switchGrid();
                  },
                  false),
              0)
        << "opening the editor, resizing it and showing the MIDI grid";
    EXPECT_EQ(noticesAfter([&] { processor->setStateInformation(saved.getData(), (int)saved.getSize()); }, false), 0)
        << "a state restored on the message thread with the editor open";

    const auto empty = [&]
    {
        auto p = makeProcessor();
        PresetData().apply(&p->registry, &p->synth);
        juce::MemoryBlock block;
        p->getStateInformation(block);
        return block;
    }();
    EXPECT_EQ(noticesAfter(
                  [&]
                  {
                      std::thread hostThread(
                          [&] { processor->setStateInformation(empty.getData(), (int)empty.getSize()); });
                      hostThread.join();
                      uitest::pumpUntil([&] { return processor->registry.components.empty(); });
                  },
                  false),
              0)
        << "a state restored on a host's thread, applied later on the message thread";
    processor->setStateInformation(saved.getData(), (int)saved.getSize());
    EXPECT_EQ(noticesAfter([&] { layout = nullptr; }, false), 0) << "closing the editor";

    delay = std::dynamic_pointer_cast<StereoDelay>(processor->registry.findComponent(31));
    ASSERT_NE(delay, nullptr);
    const float timeBefore = delay->timeL.getValue();
    const auto render = [&](double hostTempo)
    {
        processor->synth.hostBpm = hostTempo;
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 10, (int)(hostTempo / 2)), 0);
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 8);
        for (int block = 0; block < 4; ++block)
        {
            buffer.clear();
            processor->processBlock(buffer, midi);
            midi.clear();
        }
    };
    processor->prepareToPlay(44100.0, 256);
    // Some hosts render on their message thread; most on a thread of their own.
    EXPECT_EQ(noticesAfter([&] { render(90.0); }, false), 0) << "rendering on the message thread";
    EXPECT_EQ(noticesAfter(
                  [&]
                  {
                      std::thread audio([&] { render(150.0); });
                      audio.join();
                  },
                  false),
              0)
        << "rendering on a thread of its own";
    processor->releaseResources();
    EXPECT_NE(delay->timeL.getValue(), timeBefore) << "the tempo moved the synced delay time";
    EXPECT_NE(processor->synth.masterPan.getValue(), 0.0f) << "controller 10 moved the pan";
}

TEST_F(HostNotice, TheStandaloneProgramTellsNothing)
{
    listenTo(makeProcessor(juce::AudioProcessor::wrapperType_Standalone));
    makeLayout();
    const int slot = firstEmptySlot();
    ASSERT_GT(slot, 0);
    const auto modules = processor->registry.components.size();
    EXPECT_EQ(noticesAfter([&] { menuAction(emptySlotAt(slot)->componentMenu, "Oscillator")(); }, false), 0);
    EXPECT_EQ(processor->registry.components.size(), modules + 1);
}
} // namespace

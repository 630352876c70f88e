#include "EditorFixture.h"
#include "engine/PluginState.h"
#include "presets/PresetNavigation.h"
#include "ui/panels/ConnectMenu.h"

#include <atomic>
#include <mutex>
#include <random>
#include <set>
#include <thread>

// A host restores and takes the plug-in's state while its editor is open: from the message thread
// (loading the host's own preset of the plug-in, an undo, a reopened session) and from a thread of
// its own (autosave, undo snapshots), while the user edits and audio runs.
namespace
{
// What is wrong with a state block as a host would store it: empty when it is a whole patch, with
// one module per id inside the grid and connections only between modules it holds.
std::string faultsOf(const juce::MemoryBlock& block)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    if (xml == nullptr)
        return "not a state block";
    const auto state = PluginState::fromValueTree(juce::ValueTree::fromXml(*xml));
    if (!state || !state->patch)
        return "no patch";

    std::set<int> ids;
    for (const auto& module : state->patch->components)
    {
        const int id = module["id"];
        if (id < 1 || id > 60 || !ids.insert(id).second)
            return "audio module id " + std::to_string(id) + " outside the grid or taken twice";
    }
    std::set<int> midiIds;
    for (const auto& module : state->patch->midiComponents)
        if (!midiIds.insert(static_cast<int>(module["id"])).second)
            return "MIDI module id taken twice";
    for (const auto& c : state->patch->connections)
        if (ids.count(c.sourceId) == 0 || (c.destinationId != -1 && ids.count(c.destinationId) == 0))
            return "connection " + std::to_string(c.sourceId) + " -> " + std::to_string(c.destinationId) +
                   " names a module the patch does not hold";
    return {};
}

class EditorState : public EditorFixture
{
  protected:
    // A processor that installs the factory library, so there are presets to load.
    std::unique_ptr<AudioPluginAudioProcessor> makeProcessorWithFactoryPresets()
    {
        return makeProcessor(juce::AudioProcessor::wrapperType_VST3, MORVANE_TEST_RESOURCES);
    }

    // The state of another session: a mixer in slot 5 feeding a chorus in slot 9, under its own name.
    juce::MemoryBlock otherSessionState()
    {
        auto other = makeProcessor();
        // Whatever start-up preset the home's libraries gave it goes first.
        PresetData().apply(&other->registry, &other->synth);
        auto mixer = createSynthComponent(&other->synth, "Mixer");
        mixer->id = 5;
        other->registry.addComponent(mixer);
        auto chorus = createSynthComponent(&other->synth, "Chorus");
        chorus->id = 9;
        other->registry.addComponent(chorus);
        other->registry.connect(*mixer, chorus->inputs[0]);
        other->registry.connect(*chorus, other->synth.mainOut);
        other->setCurrentPreset(PresetLocation("User", "Session", "Other"));
        juce::MemoryBlock block;
        other->getStateInformation(block);
        return block;
    }

    // Whether every slot shows the module the registry holds for it, and nothing else.
    bool gridShowsThePatch()
    {
        for (int slot = 1; slot <= MainLayout::numAudioSlots; ++slot)
        {
            const auto module = processor->registry.findComponent(slot);
            auto* panel = controlAt(slot);
            if (module == nullptr ? panel != nullptr || emptySlotAt(slot) == nullptr
                                  : panel == nullptr || panel->module != module)
                return false;
        }
        return true;
    }

    juce::MemoryBlock takeState()
    {
        juce::MemoryBlock block;
        processor->getStateInformation(block);
        return block;
    }
};

TEST_F(EditorState, ARestoredStateReplacesThePanelsAndThePresetName)
{
    addModule("Oscillator", 1);
    addModule("Envelope", 5);
    auto& grid = makeLayout();
    const auto other = otherSessionState();

    processor->setStateInformation(other.getData(), static_cast<int>(other.getSize()));

    EXPECT_TRUE(gridShowsThePatch());
    ASSERT_NE(controlAt(5), nullptr);
    EXPECT_EQ(controlAt(5)->module->name, "Mixer");
    EXPECT_NE(controlAt(9), nullptr);
    EXPECT_EQ(emptySlotAt(1) != nullptr, true) << "the old oscillator's panel is gone";
    EXPECT_EQ(grid.presetBrowser.presetButton.getButtonText(), "Other (User/Session)");
    uitest::saveArtefact(uitest::snapshot(grid), "editor-restored-state.png");

    // Editing afterwards reaches only the restored patch: a module made in a slot that is empty
    // now, connected and then one restored module removed.
    menuAction(emptySlotAt(1)->componentMenu, "Oscillator")();
    auto made = processor->registry.findComponent(1);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(connectToModuleInput(processor->registry, *made, processor->registry.findComponent(9), 0), nullptr);
    Control::removeFromGrid(controlAt(5));

    EXPECT_EQ(faultsOf(takeState()), "");
    EXPECT_EQ(processor->registry.components.size(), 2u);
    EXPECT_TRUE(gridShowsThePatch());
}

TEST_F(EditorState, AStateRestoredOnAHostThreadReachesTheEditorOnTheMessageThread)
{
    addModule("Oscillator", 1);
    auto& grid = makeLayout();
    const auto other = otherSessionState();

    std::thread host([&] { processor->setStateInformation(other.getData(), static_cast<int>(other.getSize())); });
    host.join();

    // Taken before the message thread has shown it, the state is already the restored one.
    const auto taken = takeState();
    const auto xml = juce::AudioProcessor::getXmlFromBinary(taken.getData(), static_cast<int>(taken.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("currentPreset"), "User|Session|Other");
    EXPECT_EQ(faultsOf(taken), "");
    EXPECT_TRUE(taken.matches(other.getData(), other.getSize()));

    EXPECT_TRUE(uitest::pumpUntil([&] { return controlAt(9) != nullptr; }));
    EXPECT_TRUE(gridShowsThePatch());
    EXPECT_EQ(grid.presetBrowser.presetButton.getButtonText(), "Other (User/Session)");
}

TEST_F(EditorState, AnIgnoredBlockChangesNothingOnScreen)
{
    addModule("Oscillator", 1);
    auto& grid = makeLayout();
    const auto textBefore = grid.presetBrowser.presetButton.getButtonText();
    auto* panelBefore = controlAt(1);

    const char junk[] = "VC2!not a state block";
    processor->setStateInformation(junk, static_cast<int>(sizeof(junk)));

    EXPECT_EQ(controlAt(1), panelBefore);
    EXPECT_EQ(grid.presetBrowser.presetButton.getButtonText(), textBefore);
}

// Under ThreadSanitizer (tsan.sh) nothing may be reported; in every build each state a host
// takes is a whole patch, and the grid ends showing the patch the registry holds.
class EditorStateThreads : public EditorState
{
  protected:
    void SetUp() override
    {
        processor = makeProcessorWithFactoryPresets();
        processor->prepareToPlay(48000.0, 64);
        audio = std::thread(
            [this]
            {
                juce::AudioBuffer<float> buffer(2, 64);
                juce::MidiBuffer midi;
                for (int n = 0; !stop.load(); ++n)
                {
                    midi.clear();
                    midi.addEvent(juce::MidiMessage::noteOn(1, 60 + (n % 12), (juce::uint8)100), 0);
                    midi.addEvent(juce::MidiMessage::noteOff(1, 60 + ((n + 6) % 12)), 32);
                    buffer.clear();
                    processor->processBlock(buffer, midi);
                    blocks.fetch_add(1);
                }
            });
    }

    void TearDown() override
    {
        stop = true;
        if (host.joinable())
            host.join();
        if (audio.joinable())
            audio.join();
        processor->releaseResources();
        EditorState::TearDown();
    }

    // The user at work for a while: modules made, connected, rescaled, renamed, moved and
    // removed, presets loaded, the message loop turning in between.
    void editForAWhile(MainLayout& grid)
    {
        std::mt19937 rng(11);
        auto randomSlot = [&rng] { return 1 + (int)(rng() % 60); };
        const auto presets = presetnavigation::buildList(processor->presetStore);
        const auto end = juce::Time::getMillisecondCounter() + 3000;
        while (juce::Time::getMillisecondCounter() < end)
        {
            const int slot = randomSlot();
            switch (rng() % 8)
            {
            case 0:
            case 1:
                if (auto* empty = emptySlotAt(slot))
                    chooseAnyModule(*empty, rng);
                break;
            case 2:
                if (auto* from = controlAt(slot))
                    if (auto* to = controlAt(randomSlot()); to != nullptr && !to->module->inputs.empty())
                        if (auto c = connectToModuleInput(processor->registry, *from->module, to->module, 0))
                            c->setScales(0.5f, 2.0f);
                break;
            case 3:
                if (auto* panel = controlAt(slot))
                    panel->module->rename("Renamed " + std::to_string(rng() % 100), "R");
                break;
            case 4:
                if (auto* panel = controlAt(slot))
                    movePanel(*panel, randomSlot());
                break;
            case 5:
                if (auto* panel = controlAt(slot))
                    Control::removeFromGrid(panel);
                break;
            case 6:
                if (!presets.isEmpty())
                    grid.presetBrowser.loadPreset(presets[(int)(rng() % (unsigned)presets.size())]);
                break;
            default:
                if (auto* panel = controlAt(slot))
                    connectToMainOut(processor->registry, *panel->module);
                break;
            }
            uitest::pumpMessages(1);
        }
    }

    std::thread audio;
    std::thread host;
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> statesTaken{0};
    std::atomic<int> tornStates{0};
    std::string firstFault;
    std::mutex faultLock;

    void check(const juce::MemoryBlock& block)
    {
        statesTaken.fetch_add(1);
        if (const auto fault = faultsOf(block); !fault.empty())
        {
            tornStates.fetch_add(1);
            const std::lock_guard<std::mutex> lock(faultLock);
            if (firstFault.empty())
                firstFault = fault;
        }
    }
};

TEST_F(EditorStateThreads, AHostThreadTakesWholeStatesWhileTheUserEdits)
{
    auto& grid = makeLayout();
    host = std::thread(
        [this]
        {
            while (!stop.load())
                check(takeState());
        });

    editForAWhile(grid);
    stop = true;
    host.join();

    EXPECT_GT(statesTaken.load(), 0);
    EXPECT_EQ(tornStates.load(), 0) << firstFault;
    EXPECT_GT(blocks.load(), 0);
    EXPECT_TRUE(gridShowsThePatch());
}

TEST_F(EditorStateThreads, AHostThreadRestoresStatesWhileTheUserEdits)
{
    auto& grid = makeLayout();
    const auto other = otherSessionState();
    const auto start = takeState();
    // A few dozen restores, spread over the user's work: each one rebuilds the whole grid on the
    // message thread.
    host = std::thread(
        [&]
        {
            for (int n = 0; !stop.load(); ++n)
            {
                if (n < 40)
                {
                    const auto& block = n % 2 == 0 ? other : start;
                    processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
                }
                check(takeState());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });

    editForAWhile(grid);
    stop = true;
    host.join();
    // The last state handed over reaches the grid.
    uitest::pumpPostedMessages(2);

    EXPECT_GT(statesTaken.load(), 0);
    EXPECT_EQ(tornStates.load(), 0) << firstFault;
    EXPECT_TRUE(gridShowsThePatch());
    EXPECT_EQ(faultsOf(takeState()), "");
}
} // namespace

// Loads the built Morvane.vst3 the way a host does (through JUCE's VST3 hosting) and checks what a
// host relies on: the plug-in's description and buses, preparing, MIDI in, rendering, the state
// block saved from one instance and restored into another, blocks with hostile wrapper trailers,
// and that a plug-in copied on its own installs its factory library and starts on "Long Flute".
// Then it opens the editor in a window of its own, resizes and closes it, with the start-up preset
// and with every audio slot filled. An edit made in the editor (the next preset, by its arrow key)
// tells the host that the plug-in's state changed, so a host marks the song as modified, always on
// the host's message thread, even when the editor closes right after the edit; opening the editor,
// restoring states and rendering never tell. Two instances' editors are open at once: closing
// either one, or removing its instance, leaves the other's editor taking keys and repainting. A
// host's audio thread calling the plug-in's process sees no allocation and no free inside it.
// Like a plain host it installs no X error handler: an X error ends the check. Run by CTest with
// the bundle's path on a display of its own with no window manager; presets go to a temporary
// HOME, never the user's own.

#include "ShownPixels.h"
#include "VstProcessCall.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/support/XlibKeys.h"
#include "ui/editor/WindowSystemAtoms.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
int failures = 0;

// Types the right arrow key into every X window inside the host's `window`, the plug-in's editor's
// among them, as the X server delivers a key the user presses there.
void pressRightArrowInside(juce::Component& window)
{
    uitest::sendKey(window, uitest::rightArrowKeySymbol, true);
}

void check(bool ok, const char* what)
{
    if (!ok)
    {
        ++failures;
        std::cerr << "FAILED: " << what << std::endl;
    }
}

// The plug-in's own block inside the host's state (JUCE keeps each VST3 interface's state as base64).
juce::MemoryBlock componentState(const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock block;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize())))
        if (auto* component = xml->getChildByName("IComponent"))
            block.fromBase64Encoding(component->getAllSubText());
    return block;
}

juce::MemoryBlock withComponentState(const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    juce::MemoryBlock result;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize())))
    {
        if (auto* element = xml->getChildByName("IComponent"))
        {
            element->deleteAllTextElements();
            element->addTextElement(component.toBase64Encoding());
        }
        juce::AudioProcessor::copyXmlToBinary(*xml, result);
    }
    return result;
}

// The XML text of a plug-in block (after the magic number and the length field).
juce::String textOf(const juce::MemoryBlock& block)
{
    if (block.getSize() <= 8)
        return {};
    return juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8, static_cast<int>(block.getSize() - 8));
}

// The processor's part of a plug-in block (magic number, text length, text, a zero), without the
// trailer JUCE's wrapper appends to it.
juce::MemoryBlock processorPartOf(const juce::MemoryBlock& block)
{
    if (block.getSize() <= 8)
        return {};
    juce::uint32 length = 0;
    std::memcpy(&length, static_cast<const char*>(block.getData()) + 4, 4);
    return {block.getData(), juce::jmin(block.getSize(), 8 + static_cast<size_t>(length) + 1)};
}

// A plug-in block: the processor's part, then a wrapper trailer holding `privateData` and giving
// its size as `declaredSize`.
juce::MemoryBlock withTrailer(const juce::MemoryBlock& processorPart, const juce::MemoryBlock& privateData,
                              juce::uint64 declaredSize)
{
    juce::MemoryOutputStream out;
    out << processorPart;
    out.writeInt64(0);
    out << privateData;
    out.writeInt64(static_cast<juce::int64>(declaredSize));
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

juce::MemoryBlock stateOf(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation(block);
    return block;
}

// The plug-in's block with its patch's modules replaced by those `fill` adds to "COMPONENTS", and
// no audio connections; the wrapper's own data after the processor's part stays.
juce::MemoryBlock withModules(const juce::MemoryBlock& block, const std::function<void(juce::XmlElement&)>& fill)
{
    auto state = juce::parseXML(textOf(block));
    auto* patch = state != nullptr ? state->getChildByName("PRESET_DATA") : nullptr;
    if (patch == nullptr)
        return {};
    patch->deleteAllChildElementsWithTagName("COMPONENTS");
    patch->deleteAllChildElementsWithTagName("CONNECTIONS");
    fill(*patch->createNewChildElement("COMPONENTS"));
    patch->createNewChildElement("CONNECTIONS");

    const auto text = state->toString(juce::XmlElement::TextFormat().singleLine());
    const auto length = static_cast<juce::uint32>(text.getNumBytesAsUTF8());
    juce::MemoryBlock result(block.getData(), 4);
    result.append(&length, 4);
    result.append(text.toRawUTF8(), length + 1);
    const auto wrapperPart = processorPartOf(block).getSize();
    result.append(static_cast<const char*>(block.getData()) + wrapperPart, block.getSize() - wrapperPart);
    return result;
}

// The plug-in's block with its patch replaced by one module in every audio slot: copies of the
// modules of the installed factory presets, one of each type in turn.
juce::MemoryBlock withFullGrid(const juce::MemoryBlock& block)
{
    juce::OwnedArray<juce::XmlElement> modules;
    juce::StringArray types;
    const auto library = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                             .getChildFile("Morvane/Presets/Factory/Factory.library");
    for (const auto& file : library.findChildFiles(juce::File::findFiles, true, "*.preset"))
        if (auto preset = juce::parseXML(file))
            if (auto* components = preset->getChildByName("PRESET_DATA"))
                if ((components = components->getChildByName("COMPONENTS")) != nullptr)
                    for (auto* module : components->getChildIterator())
                        if (types.addIfNotAlreadyThere(module->getStringAttribute("type")))
                            modules.add(new juce::XmlElement(*module));
    if (modules.isEmpty())
        return {};

    return withModules(block,
                       [&modules](juce::XmlElement& components)
                       {
                           for (int slot = 1; slot <= 60; ++slot)
                           {
                               auto* module = new juce::XmlElement(*modules[(slot - 1) % modules.size()]);
                               module->setAttribute("id", slot);
                               components.addChildElement(module);
                           }
                       });
}

// The plug-in's block with its patch replaced by 1,000 Stereo Delays, all but two of them with
// ids beyond the grid's 60 slots (each one would take some 60 MB if it were built).
juce::MemoryBlock withAThousandDelays(const juce::MemoryBlock& block)
{
    return withModules(block,
                       [](juce::XmlElement& components)
                       {
                           for (int n = 0; n < 1000; ++n)
                           {
                               auto* delay = components.createNewChildElement("juce::Component");
                               delay->setAttribute("type", "StereoDelay");
                               delay->setAttribute("id", n == 0 ? 7 : n == 1 ? 60 : 60 + n);
                           }
                       });
}

int countOf(const juce::String& text, const juce::String& part)
{
    int count = 0;
    for (int at = text.indexOf(part); at >= 0; at = text.indexOf(at + 1, part))
        ++count;
    return count;
}

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// What a host follows to mark the song as modified: the instance's notices that its state changed
// (JUCE's hosting side passes the plug-in's "the state changed" call on as these), and those that
// came off the host's message thread, where VST3 allows no such call (a host that updates its
// window from it may crash).
struct StateChanges : public juce::AudioProcessorListener
{
    std::atomic<int> count{0};
    std::atomic<int> offMessageThread{0};

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (!details.nonParameterStateChanged)
            return;
        ++count;
        if (!juce::MessageManager::existsAndIsCurrentThread())
            ++offMessageThread;
    }
};

struct Played
{
    float peak = 0.0f;
    bool finite = true;
};

// Prepares the instance, plays middle C for four blocks and lets it go for four more; `extra`
// joins the first block.
Played playNote(juce::AudioPluginInstance& instance, const juce::MidiBuffer& extra = {})
{
    instance.prepareToPlay(44100.0, 512);
    juce::AudioBuffer<float> buffer(
        juce::jmax(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), 512);
    Played played;
    for (int block = 0; block < 8; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
        {
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 10);
            midi.addEvents(extra, 0, -1, 0);
        }
        if (block == 4)
            midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
        buffer.clear();
        instance.processBlock(buffer, midi);
        played.peak = std::max(played.peak, buffer.getMagnitude(0, 0, buffer.getNumSamples()));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                played.finite = played.finite && std::isfinite(buffer.getSample(ch, i)) &&
                                std::abs(buffer.getSample(ch, i)) <= 1.0f;
    }
    instance.releaseResources();
    return played;
}

// The count sees what the counting thread allocates and frees through operator new and delete,
// which the plug-in, like this program, reaches in libstdc++, and which takes this program's malloc.
void checkAllocationsAreCounted()
{
    if (!ScopedRealtimeCheck::isAvailable())
    {
        std::cout << "no allocation count: a sanitizer owns the allocation functions" << std::endl;
        return;
    }
    static std::vector<float>* volatile sink = nullptr;
    int64_t allocations = 0, frees = 0;
    std::thread counted(
        [&]
        {
            ScopedRealtimeCheck check;
            sink = new std::vector<float>(64);
            delete sink;
            allocations = check.allocations();
            frees = check.frees();
        });
    counted.join();
    check(allocations == 2 && frees == 2, "the count sees allocations and frees made while it runs");
}

// A host's audio thread calls the plug-in's process from the first block on, at two sample rates
// and block sizes (with shorter blocks between), with the sidechain bus off and on, while notes,
// controllers (modulation, brightness, pan, volume, sustain), pitch bend and System Exclusive
// messages arrive: the plug-in, JUCE's wrapper included, allocates and frees nothing inside a
// call. With `sounds`, the patch is heard, and then silenced by controller 7 at 0, which shows that
// controllers reach it.
void checkProcessAllocatesNothing(juce::AudioPluginInstance& instance, const char* patch, bool sounds)
{
    if (!ScopedRealtimeCheck::isAvailable())
        return;
    const struct
    {
        double sampleRate;
        int blockSize;
        bool sidechain;
    } runs[] = {{44100.0, 512, false}, {44100.0, 512, true}, {96000.0, 64, true}, {96000.0, 64, false}};
    for (const auto& run : runs)
    {
        const auto what = juce::String(" (") + patch + ", " + juce::String(run.sampleRate) + " Hz, blocks of " +
                          juce::String(run.blockSize) + ", sidechain " + (run.sidechain ? "on)" : "off)");
        instance.getBus(true, 1)->enable(run.sidechain);
        instance.prepareToPlay(run.sampleRate, run.blockSize);
        VstProcessCall call(instance, run.blockSize);
        check(call.isReady(), ("the plug-in's processor and controller parameters" + what).toRawUTF8());
        bool taken = call.isReady();
        float loudest = 0.0f, afterVolumeZero = 0.0f;
        std::thread audioThread(
            [&]
            {
                for (int block = 0; taken && block < 96; ++block)
                {
                    const int n = block % 5 == 3 ? run.blockSize / 3 + 1 : run.blockSize;
                    if (block % 8 == 0)
                    {
                        call.noteOn(0, 60, 0.8f);
                        call.noteOn(n / 2, 64, 0.7f);
                        call.noteOn(n - 1, 67, 0.6f);
                    }
                    if (block % 8 == 4)
                    {
                        call.noteOff(0, 60);
                        call.noteOff(n / 3, 64);
                        call.noteOff(n - 1, 67);
                    }
                    call.controller(0, 1, block * 5 % 128);
                    call.controller(n / 4, 74, block * 11 % 128);
                    call.controller(n / 2, 10, block * 3 % 128);
                    if (block % 6 == 0)
                        call.controller(n - 1, 7, 90 + block % 30);
                    if (block % 16 == 8 || block % 16 == 12)
                        call.controller(1, 64, block % 16 == 8 ? 127 : 0);
                    if (block % 4 == 1)
                        call.sysEx(n / 2);
                    call.pitchBend(0, block * 700 % 16384);
                    call.pitchBend(n - 1, 8192);
                    taken = call.process(n);
                    loudest = std::max(loudest, call.peak());
                }
                for (int block = 0; sounds && taken && block < 4; ++block)
                {
                    call.noteOn(0, 72, 0.9f);
                    call.controller(0, 7, 0);
                    taken = call.process(run.blockSize);
                    afterVolumeZero = std::max(afterVolumeZero, call.peak());
                }
            });
        audioThread.join();
        instance.releaseResources();
        check(taken, ("the plug-in takes every block" + what).toRawUTF8());
        check(std::isfinite(loudest) && loudest <= 1.0f,
              ("the output is finite and within full scale" + what).toRawUTF8());
        if (sounds)
        {
            check(loudest > 0.01f, ("the patch sounds" + what).toRawUTF8());
            check(afterVolumeZero == 0.0f, ("controller 7 at 0 silences the patch" + what).toRawUTF8());
        }
        if (call.allocations() != 0 || call.frees() != 0)
            std::cerr << call.allocations() << " allocations and " << call.frees() << " frees" << what << std::endl;
        check(call.allocations() == 0 && call.frees() == 0,
              ("no allocation and no free inside the plug-in's process" + what).toRawUTF8());
    }
    instance.getBus(true, 1)->enable(false);
}

void restore(juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostState)
{
    instance.setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
}

// A host's block may come from anywhere, a session file from another machine. The wrapper's own
// trailer still reads (a bypass saved in it comes back); after a good state, a trailer whose size
// reaches beyond the block, or whose private data is nested 200,000 deep, leaves the plug-in
// running with the good state's patch, sounding and saved as before.
void checkHostileTrailers(juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostState)
{
    const auto good = componentState(hostState);
    const auto processorPart = processorPartOf(good);

    juce::ValueTree bypass("JUCEPrivateData");
    bypass.setProperty("Bypass", true, nullptr);
    juce::MemoryOutputStream bypassData;
    bypass.writeToStream(bypassData);
    const auto bypassed = withTrailer(processorPart, bypassData.getMemoryBlock(), bypassData.getDataSize());
    restore(instance, withComponentState(hostState, bypassed));
    check(componentState(stateOf(instance)) == bypassed, "the wrapper's bypass comes back with the state");

    juce::MemoryBlock junk(9);
    junk.fillWith(0x5a);
    constexpr int depth = 200000;
    juce::MemoryOutputStream deep;
    for (int level = 1; level <= depth; ++level)
    {
        deep.writeString("a");
        deep.writeCompressedInt(0);
        deep.writeCompressedInt(level < depth ? 1 : 0);
    }
    const struct
    {
        const char* what;
        juce::MemoryBlock component;
    } hostile[] = {
        {"a trailer whose size reaches beyond the block", withTrailer(processorPart, junk, (1ull << 46) + 4096)},
        {"a trailer nested 200,000 deep", withTrailer(processorPart, deep.getMemoryBlock(), deep.getDataSize())},
    };
    for (const auto& [what, component] : hostile)
    {
        restore(instance, hostState);
        restore(instance, withComponentState(hostState, component));
        const juce::String after = juce::String(" after ") + what;
        check(componentState(stateOf(instance)) == good, ("the good state stays" + after).toRawUTF8());
        check(playNote(instance).peak > 0.01f, ("the patch sounds" + after).toRawUTF8());
    }
}

// A host may restore the state from a thread of its own while the editor is open (JUCE's hosting
// side then holds its own message loop still). The plug-in's editor may not show the old patch's
// modules, so the plug-in hands the patch to its message thread; a state taken before that has
// run is already the restored one, and so is every one after, while the restored patch sounds.
void restoreFromHostThread(juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostState)
{
    const auto wanted = componentState(hostState);
    std::atomic<bool> done{false};
    bool takenOnHostThread = false;
    std::thread host(
        [&]
        {
            restore(instance, hostState);
            takenOnHostThread = componentState(stateOf(instance)) == wanted;
            done = true;
        });
    // JUCE's hosting side waits for this thread's message loop before it calls the plug-in.
    while (!done.load())
        pump(10);
    host.join();
    check(takenOnHostThread, "a state restored on a host's thread is the state it takes");
    pump(500);
    check(componentState(stateOf(instance)) == wanted, "the restored state once the editor has shown it");
    check(playNote(instance).peak > 0.01f, "the patch restored on a host's thread sounds");
}

// The user steps to the next preset with the editor's right arrow key: the host hears once that
// the plug-in's state changed, as it did not while the editor opened, and the state it then takes
// holds the new preset.
void editInEditor(juce::AudioPluginInstance& instance, juce::Component& window, const StateChanges& changes)
{
    pump(700);
    check(changes.count == 0, "opening the editor is no edit");
    const auto before = componentState(stateOf(instance));
    pressRightArrowInside(window);
    for (int waited = 0; changes.count == 0 && waited < 10000; waited += 50)
        pump(50);
    pump(700);
    check(changes.count >= 1 && changes.count <= 2, "an edit in the editor tells the host that the state changed");
    check(componentState(stateOf(instance)) != before, "the edit in the editor is in the state the host takes");
}

// The user makes an edit and, once the host heard of it, a second one, then closes the editor at
// once, well within the half second the plug-in waits for a burst of edits to end (the caller
// closes it). Returns when the second edit is in the state the host takes.
void editTwiceBeforeClosing(juce::AudioPluginInstance& instance, juce::Component& window, const StateChanges& changes)
{
    const int before = changes.count;
    pressRightArrowInside(window);
    for (int waited = 0; changes.count == before && waited < 10000; waited += 10)
        pump(10);
    const auto afterFirst = componentState(stateOf(instance));
    pressRightArrowInside(window);
    for (int waited = 0; componentState(stateOf(instance)) == afterFirst && waited < 10000; waited += 10)
        pump(10);
    check(changes.count > before, "the first of two edits is told at once");
    check(componentState(stateOf(instance)) != afterFirst, "the second edit is in the state");
}

// The plug-in's editor as a plain host shows it: in a top-level window of the host's own, at
// `position`, that joins the desktop once; `label` names it in the checks. Every editor a JUCE
// host opens is handed the same run loop, through which the plug-in hears of its windows' X events
// and of its own messages.
class EditorWindow
{
public:
    EditorWindow(juce::AudioPluginInstance& instanceIn, const char* label, juce::Point<int> position = {})
        : instance(instanceIn), what(juce::String(" (") + label + ")")
    {
        editor = instance.createEditorIfNeeded();
        check(editor != nullptr, ("the editor opens" + what).toRawUTF8());
        if (editor == nullptr)
            return;

        // This host is JUCE too, and its own window would meet the same missing atoms. It creates
        // them only now, after the plug-in's window system looked its own up while the editor was
        // built, so the plug-in still meets a display without them.
        createMissingWindowAtoms();
        window.setBounds(juce::Rectangle<int>(editor->getWidth(), editor->getHeight()).withPosition(position));
        window.addAndMakeVisible(editor);
        window.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        window.setVisible(true);
        pump(500);
    }

    ~EditorWindow() { close(); }

    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    bool isOpen() const { return editor != nullptr; }

    // JUCE's hosting side answers each configure event of the plug-in's window with a message that
    // names its embedding component, so the editor is deleted only once the window has settled
    // (`settleMs` after it is hidden), by a message queued behind any such answer.
    void close(int settleMs = 300)
    {
        if (editor == nullptr)
            return;
        window.setVisible(false);
        pump(settleMs);
        juce::Component::SafePointer<juce::Component> closing(editor);
        juce::MessageManager::callAsync([closing] { delete closing.getComponent(); });
        pump(200);
        check(instance.getActiveEditor() == nullptr, ("the editor closes" + what).toRawUTF8());
        editor = nullptr;
        window.removeFromDesktop();
        pump(200);
    }

    juce::AudioPluginInstance& instance;
    const juce::String what;
    juce::AudioProcessorEditor* editor = nullptr;
    juce::Component window;
};

// Opens the plug-in's editor, pumps the message loop, resizes the window and closes it;
// `whileOpen` runs with the editor on screen, given the host's window, and the editor closes
// `closeAfterMs` after it.
void openEditor(juce::AudioPluginInstance& instance, const char* patch,
                const std::function<void(juce::Component&)>& whileOpen = {}, int closeAfterMs = 300)
{
    EditorWindow shown(instance, patch);
    if (!shown.isOpen())
        return;
    auto& editor = *shown.editor;
    const auto& what = shown.what;
    check(editor.getWidth() >= 1250 && editor.getHeight() >= 600, ("the editor's first size" + what).toRawUTF8());

    const auto resizeTo = [&](int width, int height)
    {
        shown.window.setSize(width, height);
        editor.setSize(width, height);
        pump(300);
    };
    resizeTo(1500, 900);
    check(editor.getWidth() == 1500 && editor.getHeight() == 900, ("the editor follows a resize" + what).toRawUTF8());
    resizeTo(800, 400);
    check(editor.getWidth() == 1250 && editor.getHeight() == 600,
          ("the editor keeps its smallest size" + what).toRawUTF8());
    if (whileOpen)
        whileOpen(shown.window);
    shown.close(closeAfterMs);
}

std::unique_ptr<juce::AudioPluginInstance> load(juce::VST3PluginFormat& format,
                                                const juce::PluginDescription& description)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription(description, 44100.0, 512, error);
    check(instance != nullptr, "the plug-in loads");
    if (instance == nullptr)
        std::cerr << error << std::endl;
    return instance;
}

// The user presses the right arrow key in `shown`'s editor: the editor takes it, so the host hears
// that the state changed, and draws the next preset.
void checkTakesKey(EditorWindow& shown, const StateChanges& changes, const juce::String& when)
{
    pump(300);
    const int before = changes.count;
    const auto shownBefore = shownPixels(shown.window);
    pressRightArrowInside(shown.window);
    for (int waited = 0; changes.count == before && waited < 5000; waited += 50)
        pump(50);
    pump(700);
    check(changes.count > before, ("an editor takes a key " + when).toRawUTF8());
    check(shownPixels(shown.window) != shownBefore, ("an editor repaints " + when).toRawUTF8());
}

// Two instances' editors open at once, each in a window of its own, and this host hands both the
// same run loop, as hosts do. Closing one editor, or removing its instance, leaves the other one
// taking keys and repainting: first the editor opened before the other one closes, then the one
// opened after it closes and its instance goes.
void checkTwoEditors(juce::VST3PluginFormat& format, const juce::PluginDescription& description)
{
    StateChanges keptChanges;
    auto removed = load(format, description);
    auto kept = load(format, description);
    if (removed == nullptr || kept == nullptr)
        return;
    kept->addListener(&keptChanges);

    // Overlapping in part only, and both wholly on the screen, where the pixels are read.
    const juce::Point<int> removedAt(0, 0), keptAt(600, 420);
    auto other = std::make_unique<EditorWindow>(*removed, "opened first", removedAt);
    EditorWindow shown(*kept, "opened beside another", keptAt);
    if (!other->isOpen() || !shown.isOpen())
        return;
    checkTakesKey(shown, keptChanges, "while another is open");
    other->close();
    checkTakesKey(shown, keptChanges, "after the one opened before it closes");

    other = std::make_unique<EditorWindow>(*removed, "opened last", removedAt);
    other.reset();
    removed.reset();
    checkTakesKey(shown, keptChanges, "after the one opened after it closes and its instance is removed");
    shown.close();
    check(keptChanges.offMessageThread == 0, "with two editors, every notice reaches the host on its message thread");
}

void run(const juce::String& bundlePath)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, bundlePath);
    check(types.size() == 1, "one plug-in class");
    if (types.isEmpty())
        return;
    const auto& description = *types[0];
    // Before the instances, so they never outlive what listens to them.
    StateChanges firstChanges;
    StateChanges secondChanges;
    check(description.name == "Morvane", "name");
    check(description.manufacturerName == "Brightmoor Audio", "vendor");
    check(description.version == "1.1.1", "version");
    check(description.isInstrument, "instrument");

    auto first = load(format, description);
    if (first == nullptr)
        return;
    first->addListener(&firstChanges);
    check(first->getBusCount(true) == 2 && first->getBusCount(false) == 1, "two input buses, one output bus");
    check(first->getBus(true, 0)->getName() == "Main Input", "Main Input");
    check(first->getBus(true, 1)->getName() == "Sidechain", "Sidechain");
    check(!first->getBus(true, 1)->isEnabled(), "Sidechain off");
    check(first->getBus(false, 0)->getName() == "Output", "Output");
    check(first->getMainBusNumOutputChannels() == 2, "stereo output");

    juce::MidiBuffer pan;
    pan.addEvent(juce::MidiMessage::controllerEvent(1, 10, 96), 20);
    const auto played = playNote(*first, pan);
    check(played.finite, "output finite and within full scale");
    check(played.peak > 0.01f, "the start-up preset sounds");
    check(juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
              .getChildFile("Morvane/Presets/Factory/Factory.library/Default.bank/Long Flute.preset")
              .existsAsFile(),
          "the factory library is installed from the bundle");

    const auto saved = stateOf(*first);
    const auto block = componentState(saved);
    const auto* bytes = static_cast<const juce::uint8*>(block.getData());
    check(block.getSize() > 9 && bytes[0] == 0x56 && bytes[1] == 0x43 && bytes[2] == 0x32 && bytes[3] == 0x21,
          "the plug-in's block starts with its magic number");
    const auto text = textOf(block);
    check(text.contains("<MorvaneState currentPreset=\"Factory|Default|Long Flute\""), "state tree and current preset");
    check(text.contains("pan=\"0.5\""), "pan set by controller 10 is saved");
    pump(700);
    check(firstChanges.count == 0, "rendering on the host's message thread is no edit");

    auto second = load(format, description);
    if (second == nullptr)
        return;
    second->addListener(&secondChanges);
    second->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    check(componentState(stateOf(*second)) == block, "a second instance restores the same state");

    // Same length, so the block's length field stays right.
    auto renamed = block;
    const auto renamedText = textOf(block).replace("Factory|Default|Long Flute", "Mine|Pads001|Soft Strings1");
    renamed.copyFrom(renamedText.toRawUTF8(), 8, renamedText.getNumBytesAsUTF8());
    second->setStateInformation(withComponentState(saved, renamed).getData(), static_cast<int>(saved.getSize()));
    const auto restored = stateOf(*second);
    check(textOf(componentState(restored)).contains("currentPreset=\"Mine|Pads001|Soft Strings1\""),
          "restored preset name");

    juce::MemoryBlock garbage(block.getSize());
    garbage.fillWith(0x41);
    const auto malformed = withComponentState(saved, garbage);
    second->setStateInformation(malformed.getData(), static_cast<int>(malformed.getSize()));
    check(componentState(stateOf(*second)) == componentState(restored), "a malformed block changes nothing");
    checkHostileTrailers(*second, saved);

    // A session file's patch may name more modules than the grid holds: only the grid's slots are
    // built, and the host goes on.
    const auto delays = withComponentState(saved, withAThousandDelays(block));
    restore(*second, delays);
    const auto delaysText = textOf(componentState(stateOf(*second)));
    check(countOf(delaysText, "type=\"StereoDelay\"") == 2, "a patch of 1,000 delays builds only those in the grid");
    check(playNote(*second).finite, "the plug-in runs on after a patch of 1,000 delays");
    pump(700);
    check(secondChanges.count == 0, "a state the host restores is no edit");

    check(std::getenv("DISPLAY") != nullptr, "an X display for the editor");
    if (std::getenv("DISPLAY") == nullptr)
        return;
    openEditor(*first, "start-up preset", [&](juce::Component& window) { editInEditor(*first, window, firstChanges); });

    // The edit still to be told reaches the host as the editor closes, on the host's thread: once no
    // editor is open JUCE runs the plug-in's messages on a thread of its own.
    const int toldBefore = firstChanges.count;
    openEditor(
        *first, "closed right after an edit",
        [&](juce::Component& window) { editTwiceBeforeClosing(*first, window, firstChanges); }, 50);
    pump(2000);
    check(firstChanges.count >= toldBefore + 2, "an edit made just before the editor closes is told");
    check(firstChanges.offMessageThread == 0, "every notice reaches the host on its message thread");

    const auto fullGrid = withComponentState(saved, withFullGrid(block));
    second->setStateInformation(fullGrid.getData(), static_cast<int>(fullGrid.getSize()));
    const auto fullText = textOf(componentState(stateOf(*second)));
    check(countOf(fullText.fromFirstOccurrenceOf("<COMPONENTS>", false, false)
                      .upToFirstOccurrenceOf("</COMPONENTS>", false, false),
                  "<juce::Component ") == 60,
          "a patch that fills every audio slot");
    checkAllocationsAreCounted();
    if (auto counted = load(format, description))
    {
        checkProcessAllocatesNothing(*counted, "start-up preset", true);
        restore(*counted, fullGrid);
        checkProcessAllocatesNothing(*counted, "every audio slot filled", false);
    }
    openEditor(*second, "every audio slot filled", [&](juce::Component&) { restoreFromHostThread(*second, saved); });
    pump(700);
    check(secondChanges.count == 0,
          "opening the editor on a full grid and restoring a state while it is open are no edits");

    checkTwoEditors(format, description);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: MorvaneHostCheck <path to Morvane.vst3>" << std::endl;
        return 2;
    }
    const auto home =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("MorvaneHostCheck", "");
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    {
        juce::ScopedJuceInitialiser_GUI juce;
        // The bundle's path may come with "..", which the plug-in scan does not resolve.
        char resolved[PATH_MAX];
        run(juce::String::fromUTF8(realpath(argv[1], resolved) != nullptr ? resolved : argv[1]));
    }
    home.deleteRecursively();
    std::cout << (failures == 0 ? "host check passed" : "host check failed") << std::endl;
    return failures == 0 ? 0 : 1;
}

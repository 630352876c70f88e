#pragma once

#include "engine/EventQueue.h"
#include "engine/Input.h"
#include "engine/Parameter.h"
#include "engine/PatchLock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class SynthComponent;
class MidiComponent;

struct VoiceSlot
{
    bool active = false;
    uint8_t note = 0;
    uint8_t channel = 0;
    double startTime = 0.0;
};

// Hears of the user's edits of an engine's saved state (the plug-in processor tells its host).
class PatchEditListener
{
  public:
    virtual ~PatchEditListener() = default;
    // Message thread, at every change an edit makes (each step of a dial): the listener gathers.
    virtual void patchEdited() noexcept = 0;
};

// Engine state shared by the processor and every module.
//
// Hand-over between threads: the message thread never rewrites anything the audio thread may be
// reading. Every publication (module lists, a module's connection or route list) builds a fresh
// immutable snapshot, switches an atomic pointer to it, raises `generation` and retires the old
// snapshot under that generation. Whoever walks the published lists outside an edit (the audio
// thread in each block, a host's thread resetting the engine) holds a `Reading`, which records the
// generation at its start. A snapshot or module retired under generation g can go as soon as no
// Reading that began before g is still open: at once when none is open (no audio running),
// else at the first publication after that block ended. Two publications within one block
// therefore never touch a list the audio thread is walking, nothing waits, and what a patch
// replaced never piles up while no audio runs.
class Synth
{
public:
    struct ModuleLists
    {
        std::vector<SynthComponent*> components;
        std::vector<float*> inputBuffers;
    };
    using MidiModuleList = std::vector<MidiComponent*>;

    Synth();
    ~Synth();
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    std::shared_ptr<Input> mainOut;
    std::atomic<Input*> sidechainDestination { nullptr };
    std::weak_ptr<Input> sidechainDestinationRef;

    // Set by a prepare under the patch lock; a module reads them as it is reset.
    double sampleRate = 44100.0;
    int32_t blockSize = 64;
    std::atomic<double> bpm { 120.0 };
    std::atomic<double> hostBpm { 120.0 };
    std::atomic<bool> useHostBpm { false };
    std::atomic<int32_t> keytrackCentre { 60 };
    std::atomic<double> ppqPosition { 0.0 };
    std::atomic<double> ppqAtPlayStart { 0.0 };
    std::atomic<bool> isPlaying { false };

    Parameter masterVolume { "master_volume", 0.0f, 1.0f, 0.125f };
    Parameter masterPan { "master_pan", -1.0f, 1.0f, 0.0f };
    float midiVolume = 1.0f;

    // Audio thread: the pan law's two gains, recomputed only when the pan changes.
    struct PanGains
    {
        float pan = 2.0f; // outside the range, so the first block computes the gains
        float left = 0.0f;
        float right = 0.0f;
    } panGains;

    const float* sidechainLeft = nullptr;
    const float* sidechainRight = nullptr;

    VoiceSlot voices[numVoices];

    std::atomic<int64_t> generation { 1 };

    // Held around every walk of the published lists outside an edit: by the audio thread for a
    // whole block, and by a host's thread that resets the engine. Lock-free, and never waits while
    // fewer than `maxReadings` are open at once (the audio thread and a host's control thread need
    // two).
    class Reading
    {
      public:
        explicit Reading(Synth& synth) noexcept;
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

      private:
        std::atomic<int64_t>* slot = nullptr;
        // The engine's count of readings on the message thread, when this is one of them.
        int* messageThreadReadings = nullptr;
    };
    static constexpr int maxReadings = 8;

    // Serialises every thread but the audio thread around edits and reads of the patch model.
    PatchLock patchLock;

    // Any thread, after a change of what the saved state holds (the module lists, connections,
    // routes, names, colours and settings of the modules, every module's and the master's values,
    // the global settings): the one place that learns of them all. Only the user's edits reach
    // `editListener`: those made on the message thread, outside a block or reset run there. The
    // changes the audio thread makes itself (the pan from controller 10, step indicators,
    // tempo-synced times) and a state restored on a host's thread are no edits.
    void patchEdited() noexcept;
    // Set and cleared on the message thread by whoever tells of the edits.
    std::atomic<PatchEditListener*> editListener { nullptr };

    EventQueue hostInputQueue;
    EventQueue midiQueueA;
    EventQueue midiQueueB;
    EventQueue* currentOutputQueue = &midiQueueA;

    // Events the message thread hands to the audio thread (a module that goes away with notes
    // still pending sends their note-offs through here). Drained by the audio callback at the
    // start of each block, into the host-input stream.
    EventQueue messageThreadEvents;

    void setRate(double sampleRate, int blockSize);

    // Message thread: publishes the audio modules in processing order and the lane storage of
    // every Input (main output first); returns the generation of this publication.
    int64_t publishComponents(std::vector<SynthComponent*>&& components, std::vector<float*>&& inputBuffers);
    // Message thread: publishes the MIDI modules in chain order; returns the generation.
    int64_t publishMidiComponents(std::vector<MidiComponent*>&& midiComponents);

    // Audio thread: the published lists.
    const std::vector<SynthComponent*>& activeComponents() const noexcept
    {
        return activeModuleLists.load(std::memory_order_acquire)->components;
    }
    const std::vector<float*>& activeInputBuffers() const noexcept
    {
        return activeModuleLists.load(std::memory_order_acquire)->inputBuffers;
    }
    const MidiModuleList& activeMidiComponents() const noexcept
    {
        return *activeMidiModules.load(std::memory_order_acquire);
    }

    // Publishing (the message thread, or a host's thread restoring a state; under the patch lock),
    // once the new snapshot's pointer is switched: raises the generation and returns it, to retire
    // what the switch replaced under. A Reading that begins at this generation or later sees only
    // the new snapshot. Every publication is an edit of the patch.
    int64_t completePublication() noexcept
    {
        patchEdited();
        return generation.fetch_add(1) + 1;
    }
    // Publishing: keeps `object` alive until no Reading can still reach it (drops it at once when
    // none can).
    void retire(int64_t publicationGeneration, std::shared_ptr<const void> object);
    // Publishing: frees whatever no Reading can still reach.
    void releaseRetired();
    // Whether no open Reading began before the publication of that generation, so nothing retired
    // by it can still be reached.
    bool canRelease(int64_t publicationGeneration) const noexcept;

    void pushEvent(const MidiEvent& event) noexcept;
    void dispatchEvent(const MidiEvent& event) noexcept;
    void allNotesOff() noexcept;
    void resetComponents() noexcept;
    void resetMidiState() noexcept;

    // Message thread: asks the audio thread to reset every active audio module at the start of
    // its next block (the editor's "Reset Modules" command).
    void requestResetComponents() noexcept { resetRequested.store(true, std::memory_order_release); }
    // Audio thread, start of a block: performs a requested reset.
    void handleResetRequest() noexcept;

    // Message thread: queues an event for the audio thread; false when its queue is full.
    bool postFromMessageThread(const MidiEvent& event) noexcept { return messageThreadEvents.tryEnqueue(event); }

    void setSidechainDestination(std::shared_ptr<Input> input);
    void clearSidechainDestination();

    // The tempo modules follow: the host tempo while host sync is on, else the engine's own.
    double getBpm() const noexcept
    {
        return useHostBpm.load(std::memory_order_relaxed) ? hostBpm.load(std::memory_order_relaxed)
                                                          : bpm.load(std::memory_order_relaxed);
    }

private:
    struct Retired
    {
        int64_t generation;
        std::shared_ptr<const void> object;
    };

    std::atomic<ModuleLists*> activeModuleLists;
    std::atomic<MidiModuleList*> activeMidiModules;
    std::shared_ptr<ModuleLists> currentModuleLists;
    std::shared_ptr<MidiModuleList> currentMidiModules;
    std::vector<Retired> retired;
    std::atomic<bool> resetRequested { false };
    // Readings open on the message thread (a host may render or reset there); touched only there.
    int messageThreadReadings = 0;

    static constexpr int64_t notReading = INT64_MAX;
    std::atomic<int64_t> readings[maxReadings];
};

// Stores a setting of the saved state that the audio thread reads as an atomic (a voice mode, a
// MIDI channel mask, a tempo-sync switch, the tempo) as an edit of the patch of `synth` (none for a
// module not in an engine).
template <typename T, typename V> void editSetting(Synth* synth, std::atomic<T>& setting, V value)
{
    const auto v = static_cast<T>(value);
    if (setting.exchange(v) != v && synth != nullptr)
        synth->patchEdited();
}

// Turns one MIDI channel (1 to 16) of a module's channel mask on or off, as editSetting; any other
// number changes nothing.
inline void editChannel(Synth* synth, std::atomic<uint16_t>& mask, int channel, bool on)
{
    if (channel < 1 || channel > 16)
        return;
    const auto bit = static_cast<uint16_t>(1u << (channel - 1));
    const auto old = mask.load(std::memory_order_relaxed);
    editSetting(synth, mask, on ? old | bit : old & ~bit);
}

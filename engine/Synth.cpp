#include "engine/Synth.h"

#include "engine/MidiComponent.h"
#include "engine/SynthComponent.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <iostream>
#include <mutex>

PatchEdit::PatchEdit(Synth* s) : synth(s), lock(s != nullptr ? &s->patchLock : nullptr)
{
    if (lock != nullptr)
        lock->lock();
}

PatchEdit::~PatchEdit()
{
    if (lock != nullptr)
        lock->unlock();
}

void PatchEdit::changed() const noexcept
{
    if (synth != nullptr)
        synth->patchEdited();
}

Synth::Reading::Reading(Synth& synth) noexcept
{
    // The generation is read before a slot is taken: a publication in between may already have
    // freed what it replaced, but then this reading sees only the new pointers (the fences here
    // and in canRelease order each side's slot and pointer accesses).
    const int64_t start = synth.generation.load();
    while (slot == nullptr)
    {
        for (auto& candidate : synth.readings)
        {
            int64_t expected = notReading;
            if (candidate.compare_exchange_strong(expected, start))
            {
                slot = &candidate;
                break;
            }
        }
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);

    if (isUiThread())
    {
        messageThreadReadings = &synth.messageThreadReadings;
        ++*messageThreadReadings;
    }
}

Synth::Reading::~Reading()
{
    if (messageThreadReadings != nullptr)
        --*messageThreadReadings;
    slot->store(notReading, std::memory_order_release);
}

Synth::Synth()
    : mainOut(std::make_shared<Input>("Main Out", "Out", true, nullptr)),
      currentModuleLists(std::make_shared<ModuleLists>()),
      currentMidiModules(std::make_shared<MidiModuleList>())
{
    activeModuleLists.store(currentModuleLists.get(), std::memory_order_release);
    activeMidiModules.store(currentMidiModules.get(), std::memory_order_release);
    for (auto& reading : readings)
        reading.store(notReading, std::memory_order_relaxed);
    setRate(44100.0, 64);
    masterVolume.engine = this;
    masterPan.engine = this;
}

void Synth::patchEdited() noexcept
{
    // Only the thread the editor runs on, outside a block it renders (where JUCE's own query,
    // which takes a lock, is never asked). A plug-in's message thread may change: on Linux JUCE
    // runs it on a thread of its own while no editor is open, and a host's thread restoring a
    // state then is not it, even if an editor ran there before.
    if (!isUiThread() || messageThreadReadings != 0 || !juce::MessageManager::existsAndIsCurrentThread())
        return;
    if (auto* listener = editListener.load(std::memory_order_acquire))
        listener->patchEdited();
}

Synth::~Synth() = default;

bool Synth::canRelease(int64_t publicationGeneration) const noexcept
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    for (const auto& reading : readings)
        if (reading.load(std::memory_order_acquire) < publicationGeneration)
            return false;
    return true;
}

void Synth::setRate(double rate, int size)
{
    if (rate > 192000.0)
    {
        std::cerr << "Sample rate " << rate << " clamped to " << "192000" << std::endl;
        rate = 192000.0;
    }
    sampleRate = rate;
    blockSize = size;
}

int64_t Synth::publishComponents(std::vector<SynthComponent*>&& components, std::vector<float*>&& inputBuffers)
{
    auto next = std::make_shared<ModuleLists>();
    next->components = std::move(components);
    next->inputBuffers = std::move(inputBuffers);

    const std::lock_guard<PatchLock> edit(patchLock);
    activeModuleLists.store(next.get(), std::memory_order_release);
    const int64_t g = completePublication();
    retire(g, std::move(currentModuleLists));
    currentModuleLists = std::move(next);
    return g;
}

int64_t Synth::publishMidiComponents(std::vector<MidiComponent*>&& midiComponents)
{
    auto next = std::make_shared<MidiModuleList>(std::move(midiComponents));

    const std::lock_guard<PatchLock> edit(patchLock);
    activeMidiModules.store(next.get(), std::memory_order_release);
    const int64_t g = completePublication();
    retire(g, std::move(currentMidiModules));
    currentMidiModules = std::move(next);
    return g;
}

void Synth::retire(int64_t publicationGeneration, std::shared_ptr<const void> object)
{
    releaseRetired();
    if (object != nullptr && !canRelease(publicationGeneration))
        retired.push_back({ publicationGeneration, std::move(object) });
}

void Synth::releaseRetired()
{
    retired.erase(std::remove_if(retired.begin(), retired.end(),
                                 [this](const Retired& r) { return canRelease(r.generation); }),
                  retired.end());
}

void Synth::pushEvent(const MidiEvent& event) noexcept
{
    pushOrYieldOnce(*currentOutputQueue, event);
}

void Synth::dispatchEvent(const MidiEvent& event) noexcept
{
    if (event.channel < 1 || event.channel > 16)
        return;
    const uint16_t bit = static_cast<uint16_t>(1u << (event.channel - 1));
    for (SynthComponent* c : activeComponents())
    {
        if ((c->midiChannels.load(std::memory_order_relaxed) & bit) == 0)
            continue;
        c->updateMidiState(event);
        c->eventQueue.tryEnqueue(event);
    }
}

void Synth::allNotesOff() noexcept
{
    for (int i = 0; i < numVoices; ++i)
    {
        VoiceSlot& slot = voices[i];
        if (!slot.active)
            continue;
        MidiEvent off;
        off.time = slot.startTime;
        off.channel = slot.channel;
        off.voiceIndex = i;
        off.type = noteOff;
        off.data1 = slot.note;
        off.data2 = 0;
        off.pitchOffset = 0.0f;
        dispatchEvent(off);
        // The note-off went out: a later note-off for the same note must not find a stale slot.
        slot.active = false;
    }
}

void Synth::resetComponents() noexcept
{
    for (SynthComponent* c : activeComponents())
        c->reset();
}

void Synth::resetMidiState() noexcept
{
    for (SynthComponent* c : activeComponents())
        c->resetMidiState();
}

void Synth::handleResetRequest() noexcept
{
    if (resetRequested.exchange(false, std::memory_order_acq_rel))
        resetComponents();
}

void Synth::setSidechainDestination(std::shared_ptr<Input> input)
{
    const PatchEdit edit(this);
    if (sidechainDestination.load() != input.get())
        edit.changed();
    sidechainDestinationRef = input;
    sidechainDestination.store(input.get(), std::memory_order_release);
}

void Synth::clearSidechainDestination()
{
    const PatchEdit edit(this);
    if (sidechainDestination.load() != nullptr)
        edit.changed();
    sidechainDestination.store(nullptr, std::memory_order_release);
    sidechainDestinationRef.reset();
}

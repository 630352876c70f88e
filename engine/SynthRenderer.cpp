#include "engine/SynthRenderer.h"

#include "engine/MidiComponent.h"
#include "engine/SynthComponent.h"

#include <algorithm>
#include <cmath>

namespace
{
inline float clampUnit(float x) noexcept
{
    return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
}
} // namespace

namespace SynthRenderer
{
bool handleHostMessage(Synth& synth, const uint8_t* bytes, int size, double time) noexcept
{
    MidiEvent e;
    if (!MidiEvent::fromBytes(bytes, size, time, e))
        return false;

    if (e.type == systemMessage)
    {
        if (bytes[0] == 0xFF)
        {
            synth.resetComponents();
            synth.resetMidiState();
        }
        return false;
    }

    if (e.type == controller)
    {
        switch (e.data1)
        {
        case 7:
            synth.midiVolume = static_cast<float>(e.data2) / 127.0f;
            break;
        case 10:
        {
            const int v = e.data2;
            const float pan = v == 0     ? -1.0f
                              : v == 64  ? 0.0f
                              : v == 127 ? 1.0f
                                         : static_cast<float>(v - 64) * 0.015625f;
            synth.masterPan.setValue(pan);
            break;
        }
        case 120:
            synth.resetComponents();
            return false;
        case 121:
            synth.resetMidiState();
            return false;
        case 123:
            synth.allNotesOff();
            return false;
        default:
            break;
        }
    }

    pushOrYieldOnce(synth.hostInputQueue, e);
    return true;
}

void allocateVoice(Synth& synth, MidiEvent& e) noexcept
{
    auto& voices = synth.voices;
    switch (e.type)
    {
    case noteOff:
        // A note-off or aftertouch that matches no slot (its voice was stolen, or already
        // ended by an all-notes-off) belongs to no voice: it must not end or bend whatever
        // another key is playing on the voice it happens to carry.
        e.voiceIndex = noVoice;
        for (int i = 0; i < numVoices; ++i)
        {
            if (voices[i].active && voices[i].note == e.data1 && voices[i].channel == e.channel)
            {
                voices[i].active = false;
                e.voiceIndex = i;
                break;
            }
        }
        break;

    case noteOn:
    {
        int chosen = -1;
        for (int i = 0; i < numVoices; ++i)
            if (!voices[i].active && (chosen < 0 || voices[i].startTime < voices[chosen].startTime))
                chosen = i;
        if (chosen < 0)
        {
            chosen = 0;
            for (int i = 1; i < numVoices; ++i)
                if (voices[i].startTime < voices[chosen].startTime)
                    chosen = i;
            MidiEvent off;
            off.time = e.time;
            off.channel = voices[chosen].channel;
            off.voiceIndex = chosen;
            off.type = noteOff;
            off.data1 = voices[chosen].note;
            off.data2 = 0;
            off.pitchOffset = 0.0f;
            synth.dispatchEvent(off);
        }
        voices[chosen].active = true;
        voices[chosen].note = e.data1;
        voices[chosen].channel = e.channel;
        voices[chosen].startTime = e.time;
        e.voiceIndex = chosen;
        break;
    }

    case polyAftertouch:
        e.voiceIndex = noVoice;
        for (int i = 0; i < numVoices; ++i)
        {
            if (voices[i].note == e.data1 && voices[i].channel == e.channel)
            {
                e.voiceIndex = i;
                break;
            }
        }
        break;

    default:
        break;
    }
}

void runMidiStage(Synth& synth, double blockStart) noexcept
{
    synth.currentOutputQueue = &synth.midiQueueA;
    EventQueue* input = &synth.hostInputQueue;

    for (MidiComponent* m : synth.activeMidiComponents())
    {
        MidiEvent e;
        while (input->tryDequeue(e))
        {
            if (!m->receivesChannel(e.channel) || m->isBypassed())
                synth.pushEvent(e);
            else
                m->eventQueue.tryEnqueue(e);
        }
        m->process(blockStart);

        input = synth.currentOutputQueue;
        synth.currentOutputQueue = input == &synth.midiQueueA ? &synth.midiQueueB : &synth.midiQueueA;
    }

    MidiEvent e;
    // Note-offs handed over by the message thread (a MIDI module that went away with notes held).
    while (synth.messageThreadEvents.tryDequeue(e))
    {
        allocateVoice(synth, e);
        synth.dispatchEvent(e);
    }
    while (input->tryDequeue(e))
    {
        allocateVoice(synth, e);
        synth.dispatchEvent(e);
    }
}

namespace
{
// Places every module of the order and finds the modules that must run sample by sample: a
// module that feeds itself or an earlier module closes a loop with everything between them.
void placeModules(const std::vector<SynthComponent*>& order) noexcept
{
    const auto size = static_cast<int32_t>(order.size());
    for (int32_t i = 0; i < size; ++i)
    {
        order[static_cast<size_t>(i)]->orderIndex = i;
        order[static_cast<size_t>(i)]->loopEnd = -1;
    }
    for (int32_t i = 0; i < size; ++i)
        for (const auto& c : order[static_cast<size_t>(i)]->connections.audioView())
        {
            SynthComponent* o = c->destination != nullptr ? c->destination->owner : nullptr;
            if (o == nullptr)
                continue;
            const int32_t k = o->orderIndex;
            if (k >= 0 && k <= i && order[static_cast<size_t>(k)] == o && o->loopEnd < i)
                o->loopEnd = i;
        }
}

// Runs the modules of one run of samples: a module outside every loop over the whole run before
// the next module; the modules of a loop sample by sample, in order, so what goes round the loop
// arrives at the next sample.
void runModules(const std::vector<SynthComponent*>& order, SampleRun run) noexcept
{
    const size_t size = order.size();
    for (size_t i = 0; i < size;)
    {
        int32_t last = order[i]->loopEnd;
        if (last < static_cast<int32_t>(i))
        {
            order[i]->renderRun(run);
            ++i;
            continue;
        }
        for (size_t j = i; j <= static_cast<size_t>(last); ++j)
            last = std::max(last, order[j]->loopEnd);
        const int count = run.count;
        run.count = 1;
        for (run.first = 0; run.first < count; ++run.first)
            for (size_t j = i; j <= static_cast<size_t>(last); ++j)
                order[j]->processRun(run);
        run.first = 0;
        run.count = count;
        i = static_cast<size_t>(last) + 1;
    }
}
} // namespace

void renderSamples(Synth& synth, float* left, float* right, int numSamples, double blockStart) noexcept
{
    Input* sidechain = synth.sidechainDestination.load(std::memory_order_acquire);
    const float* scL = synth.sidechainLeft;
    const float* scR = synth.sidechainRight;
    const bool useSidechain = sidechain != nullptr && scL != nullptr && scR != nullptr;
    Input& out = *synth.mainOut;

    SampleRun run;
    run.blockStart = blockStart;
    run.rate = synth.sampleRate;
    for (int start = 0; start < numSamples; start += run.count)
    {
        run.blockOffset = start;
        run.first = 0;
        run.count = std::min(maxRunLength, numSamples - start);
        run.length = run.count;

        // The list is read once a run: a publication takes effect at the next run.
        const auto& order = synth.activeComponents();
        placeModules(order);
        if (useSidechain)
            for (int f = 0; f < run.count; ++f)
            {
                float* lane = sidechain->frameForWriting(f, false) + 2 * globalLane;
                lane[0] += scL[start + f];
                lane[1] += scR[start + f];
            }

        runModules(order, run);

        auto& pan = synth.panGains;
        if (const float p = synth.masterPan.getValue(); p != pan.pan)
        {
            const float angle = static_cast<float>(static_cast<double>(p + 1.0f) * 0.7853981633974483);
            pan = {p, std::cos(angle), std::sin(angle)};
        }
        const float vol = synth.masterVolume.getValue();
        out.prepareForReading();
        for (int f = 0; f < run.count; ++f)
        {
            out.takeFrame(f);
            // Both channels in lane order, as one loop so the two sums run side by side.
            float sumL = 0.0f;
            float sumR = 0.0f;
            for (int v = 0; v < numLanes; ++v)
            {
                sumL += out.lanes[v][0];
                sumR += out.lanes[v][1];
            }
            const float l = vol * (pan.left * sumL) * synth.midiVolume;
            const float r = vol * (pan.right * sumR) * synth.midiVolume;
            // A host must never receive a non-finite sample.
            left[start + f] = std::isfinite(l) ? clampUnit(l) : 0.0f;
            right[start + f] = std::isfinite(r) ? clampUnit(r) : 0.0f;
        }

        out.endRun(run.count);
        for (SynthComponent* c : order)
            for (const auto& in : c->inputs)
                in->endRun(run.count);
    }
}
} // namespace SynthRenderer

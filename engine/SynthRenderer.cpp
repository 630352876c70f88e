#include "engine/SynthRenderer.h"

#include "engine/MidiComponent.h"
#include "engine/SynthComponent.h"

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
                const float pan = v == 0 ? -1.0f : v == 64 ? 0.0f : v == 127 ? 1.0f : static_cast<float>(v - 64) * 0.015625f;
                synth.masterPan.setValue(pan);
                break;
            }
            case 120: synth.resetComponents(); return false;
            case 121: synth.resetMidiState(); return false;
            case 123: synth.allNotesOff(); return false;
            default: break;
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

void runModule(SynthComponent& module, double time) noexcept
{
    module.handleEvents(time);
    module.updateMidiModulation();
    module.processSample(time);
    module.clearInputs();
}

void renderSamples(Synth& synth, float* left, float* right, int numSamples, double blockStart) noexcept
{
    Input* sidechain = synth.sidechainDestination.load(std::memory_order_acquire);
    const float* scL = synth.sidechainLeft;
    const float* scR = synth.sidechainRight;
    const bool useSidechain = sidechain != nullptr && scL != nullptr && scR != nullptr;
    Input& out = *synth.mainOut;
    const double rate = synth.sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = blockStart + i / rate;
        if (useSidechain)
        {
            sidechain->lanes[globalLane][0] += scL[i];
            sidechain->lanes[globalLane][1] += scR[i];
        }
        out.clear();

        for (SynthComponent* c : synth.activeComponents())
            runModule(*c, t);

        // Both channels in lane order, as one loop so the two sums run side by side.
        float sumL = 0.0f;
        float sumR = 0.0f;
        for (int v = 0; v < numLanes; ++v)
        {
            sumL += out.lanes[v][0];
            sumR += out.lanes[v][1];
        }
        auto& pan = synth.panGains;
        if (const float p = synth.masterPan.getValue(); p != pan.pan)
        {
            const float angle = static_cast<float>(static_cast<double>(p + 1.0f) * 0.7853981633974483);
            pan = { p, std::cos(angle), std::sin(angle) };
        }
        const float vol = synth.masterVolume.getValue();
        const float l = vol * (pan.left * sumL) * synth.midiVolume;
        const float r = vol * (pan.right * sumR) * synth.midiVolume;
        // A host must never receive a non-finite sample.
        left[i] = std::isfinite(l) ? clampUnit(l) : 0.0f;
        right[i] = std::isfinite(r) ? clampUnit(r) : 0.0f;
    }
}
} // namespace SynthRenderer

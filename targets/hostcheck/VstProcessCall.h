#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

// Calls a loaded VST3 plug-in's own process function as a host's audio thread does, with buffers,
// note events, parameter changes and a running transport of its own, and counts the allocations
// and frees made inside each call: the plug-in's work alone, JUCE's wrapper included, and nothing
// of JUCE's hosting side, which grows buffers of its own in its first block. Controllers and pitch
// bend go in as changes of the parameters JUCE's wrapper takes them on ("MIDI CC <channel>|<number>",
// the ones a host finds through the plug-in's MIDI mapping).
class VstProcessCall
{
  public:
    // `instance` is prepared (prepareToPlay) with the buses it is to run with, for blocks of up to
    // `maxBlockSize` samples; its inputs carry a quiet sine on every active channel.
    VstProcessCall(juce::AudioPluginInstance& instance, int maxBlockSize);
    ~VstProcessCall();

    VstProcessCall(const VstProcessCall&) = delete;
    VstProcessCall& operator=(const VstProcessCall&) = delete;

    // False when the plug-in's processor or its controller parameters cannot be reached.
    bool isReady() const;

    // Queued for the next block, `offset` samples into it; at most 64 events and 16 controllers
    // (with pitch bend) of 16 changes each per block. Channel 1.
    void noteOn(int offset, int pitch, float velocity);
    void noteOff(int offset, int pitch);
    void controller(int offset, int number, int value);
    void pitchBend(int offset, int value);
    // A System Exclusive message of 24 bytes (a device inquiry's answer, as controllers send one).
    void sysEx(int offset);

    // Calls process for `numSamples` samples with what was queued; whether the plug-in took it.
    bool process(int numSamples);

    // Counted inside the calls so far.
    int64_t allocations() const;
    int64_t frees() const;
    // The largest magnitude in the last call's output, infinite when a sample was not a number.
    float peak() const;

  private:
    struct Host;
    std::unique_ptr<Host> host;
};

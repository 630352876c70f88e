#pragma once

#include "engine/ComponentRegistry.h"
#include "engine/SynthRenderer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <memory>
#include <vector>

// Drives modules with a real Synth and registry, headless: events go through voice allocation
// and dispatch like host MIDI, samples are rendered with the engine's own per-sample loop, and
// a probe module captures what a module under test writes into its destinations, lane by lane.
class ModuleHarness
{
public:
    // A module with one input that records, at every sample, all 17 lanes it received.
    class Probe : public SynthComponent
    {
    public:
        explicit Probe(bool merging);
        juce::ValueTree toValueTree() override { return SynthComponent::toValueTree(); }
        void fromValueTree(const juce::ValueTree& t) override { SynthComponent::fromValueTree(t); }
        void handleEvents(double) override;
        void processSample(double) override;

        // Samples recorded so far: history[sample].lanes[lane][channel].
        struct Frame { float lanes[numLanes][2]; };
        std::vector<Frame> history;
        float left(size_t sample, int lane = globalLane) const { return history.at(sample).lanes[lane][0]; }
        float right(size_t sample, int lane = globalLane) const { return history.at(sample).lanes[lane][1]; }
    };

    explicit ModuleHarness(double sampleRate = 44100.0, int blockSize = 64);

    Synth synth;
    ComponentRegistry registry { &synth };

    // Adds a module in the next free slot id and returns it.
    template <typename Module>
    std::shared_ptr<Module> add(std::shared_ptr<Module> module)
    {
        module->id = nextId++;
        registry.addComponent(module);
        return module;
    }

    // Connects `source` into a new probe (non-merging unless asked) and returns the probe.
    std::shared_ptr<Probe> probe(SynthComponent& source, float scale = 1.0f, bool merging = false);
    // Connects `source` into input `inputIndex` of `destination`.
    std::shared_ptr<Connection> connect(SynthComponent& source, SynthComponent& destination, size_t inputIndex, float scale = 1.0f);
    std::shared_ptr<Connection> connectToMainOut(SynthComponent& source, float scale = 1.0f);

    // Queues MIDI for the next rendered block, as host messages.
    void noteOn(int note, int velocity = 100, int channel = 1);
    void noteOff(int note, int channel = 1);
    void controller(int number, int value, int channel = 1);
    void pitchBend(int value14, int channel = 1);
    void send(const juce::MidiMessage& message);

    // Renders n samples in blocks (MIDI queued so far goes in with the first block) and returns
    // the main output's left and right channel.
    struct Output { std::vector<float> left, right; };
    Output render(int numSamples);

    double time() const { return static_cast<double>(samplesRendered) / synth.sampleRate; }

private:
    int nextId = 0;
    std::vector<juce::MidiMessage> pending;
    int64_t samplesRendered = 0;
};

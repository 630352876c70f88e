#pragma once

#include "engine/MidiComponent.h"
#include "engine/SynthComponent.h"

#include <juce_graphics/juce_graphics.h>
#include <memory>
#include <vector>

struct GraphInput
{
    int32_t index = 0;
    juce::String name;
};

struct GraphNode
{
    juce::String id;
    juce::String name;
    juce::Colour colour;
    int32_t depth = 0;
    std::vector<GraphInput> inputs;
};

struct GraphEdge
{
    juce::String sourceId;
    juce::String destinationId;
    int32_t inputIndex = 0;
};

template <typename Module>
struct PendingRelease
{
    int64_t generation = 0;
    std::vector<std::shared_ptr<Module>> modules;
};

// The message thread's list of the patch's modules: it orders the audio modules by their
// connections, publishes the lists to the Synth and keeps removed modules alive until the audio
// thread can no longer reach them. Every edit holds the engine's patch lock, so a host's thread
// that takes the state under the same lock never sees one half done.
class ComponentRegistry
{
public:
    explicit ComponentRegistry(Synth* synth);
    ~ComponentRegistry();

    std::vector<std::shared_ptr<SynthComponent>> components;
    std::vector<std::shared_ptr<MidiComponent>> midiComponents;
    std::vector<GraphNode> graphNodes;
    std::vector<GraphEdge> graphEdges;
    Synth* synth = nullptr;
    std::vector<std::shared_ptr<SynthComponent>> removedComponents;
    std::vector<std::shared_ptr<MidiComponent>> removedMidiComponents;
    std::vector<PendingRelease<SynthComponent>> pendingReleases;
    std::vector<PendingRelease<MidiComponent>> pendingMidiReleases;

    void addComponent(std::shared_ptr<SynthComponent> module);
    void addMidiComponent(std::shared_ptr<MidiComponent> module);
    void rebuildProcessingOrder();
    void publish();
    void publishMidiComponents();
    std::vector<float*> collectInputBuffers() const;

    // Takes a module out of the patch with all its connections; it stays alive until released.
    void removeComponent(const std::shared_ptr<SynthComponent>& module);
    void removeMidiComponent(const std::shared_ptr<MidiComponent>& module);
    // Parks every module, for a new patch.
    void clear();

    // Gives a module of the patch the id of another slot.
    void moveComponent(SynthComponent& module, int newId);

    // Connects `source`'s output to `destination` (an input of a module, or the main output).
    std::shared_ptr<Connection> connect(SynthComponent& source, const std::shared_ptr<Input>& destination);

    std::shared_ptr<SynthComponent> findComponent(int id) const;
    std::shared_ptr<MidiComponent> findMidiComponent(int id) const;

private:
    void rebuildGraphModel();
};

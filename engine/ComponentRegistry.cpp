/*
 * Keeps the message thread's lists of audio and MIDI modules, orders the audio modules so each
 * runs after those feeding it, and hands plain pointer lists to the Synth. Every change to the
 * audio list ends in rebuildProcessingOrder, which sorts, publishes and rebuilds the node and edge
 * model. MIDI changes end in publishMidiComponents. A removed module is parked, then tagged with
 * the generation its publish returns. Its shared pointer is dropped only once Synth::canRelease
 * accepts that generation.
 */
#include "engine/ComponentRegistry.h"

#include "engine/ColourHex.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace
{
// Drops each parked batch whose generation the Synth reports as releasable. Erasing it releases
// the batch's shared pointers, which may be the modules' last owners.
template <typename Module>
void releasePending(std::vector<PendingRelease<Module>>& pending, const Synth& synth)
{
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [&synth](const PendingRelease<Module>& p) { return synth.canRelease(p.generation); }),
                  pending.end());
}

template <typename Module>
bool contains(const std::vector<std::shared_ptr<Module>>& list, const Module* m)
{
    return std::any_of(list.begin(), list.end(), [m](const auto& p) { return p.get() == m; });
}
} // namespace

ComponentRegistry::ComponentRegistry(Synth* s) : synth(s) {}

ComponentRegistry::~ComponentRegistry()
{
    components.clear();
    removedComponents.clear();
    pendingReleases.clear();
}

void ComponentRegistry::addComponent(std::shared_ptr<SynthComponent> module)
{
    const PatchEdit edit(synth);
    // The module is bound to this Synth and reset before it joins the list and the new list is
    // published.
    module->synth = synth;
    module->reset();
    components.push_back(std::move(module));
    rebuildProcessingOrder();
}

void ComponentRegistry::addMidiComponent(std::shared_ptr<MidiComponent> module)
{
    const PatchEdit edit(synth);
    module->synth = synth;
    module->reset();
    midiComponents.push_back(std::move(module));
    publishMidiComponents();
}

void ComponentRegistry::rebuildProcessingOrder()
{
    const PatchEdit edit(synth);
    std::unordered_map<SynthComponent*, std::shared_ptr<SynthComponent>> byPointer;
    for (const auto& c : components)
        byPointer[c.get()] = c;
    std::unordered_set<SynthComponent*> removed;
    for (const auto& c : removedComponents)
        removed.insert(c.get());

    // Kahn's topological sort. A module's count is its incoming connections that isAttached
    // accepts; modules with none start the queue. For A→B, B→C and an unconnected D, the counts
    // are A0 B1 C1 D0, the queue is A, D, and the order is A, D, B, C.
    std::unordered_map<SynthComponent*, int> inDegree;
    for (const auto& c : components)
    {
        int& d = inDegree[c.get()];
        for (const auto& w : c->incomingConnections)
            if (auto conn = w.lock(); conn != nullptr && isAttached(*conn))
                ++d;
    }

    std::deque<SynthComponent*> queue;
    for (const auto& c : components)
        if (inDegree[c.get()] == 0)
            queue.push_back(c.get());

    std::vector<SynthComponent*> order;
    std::unordered_set<SynthComponent*> placed;
    while (!queue.empty())
    {
        SynthComponent* m = queue.front();
        queue.pop_front();
        order.push_back(m);
        placed.insert(m);
        for (const auto& conn : m->connections)
        {
            if (conn == nullptr || conn->destination == nullptr || conn->destination->owner == nullptr)
                continue;
            SynthComponent* owner = conn->destination->owner;
            if (--inDegree[owner] == 0)
                queue.push_back(owner);
        }
    }
    // Modules in a cycle never reach zero, so they follow in their previous list order and each
    // keeps a place. With A→B, B→C and C→B, only A comes from the queue; B and C are appended.
    for (const auto& c : components)
        if (placed.count(c.get()) == 0)
            order.push_back(c.get());

    std::vector<std::shared_ptr<SynthComponent>> sorted;
    sorted.reserve(order.size());
    for (SynthComponent* m : order)
    {
        // Removed modules stay out of the published list even when a connection still reaches
        // them.
        if (removed.count(m) != 0)
            continue;
        // A module downstream of one that is not in the list is only reachable through the map.
        if (auto it = byPointer.find(m); it != byPointer.end())
            sorted.push_back(it->second);
    }
    components = std::move(sorted);

    publish();
    rebuildGraphModel();
}

void ComponentRegistry::rebuildGraphModel()
{
    // Walking the freshly sorted order means a source usually already has its depth. A module is
    // one deeper than its deepest attached source, or 0 with none. A source not yet seen, as
    // inside a cycle, is ignored.
    std::unordered_map<const SynthComponent*, int> depth;
    int maxDepth = -1;
    for (const auto& c : components)
    {
        int d = 0;
        for (const auto& w : c->incomingConnections)
        {
            auto conn = w.lock();
            if (conn == nullptr || !isAttached(*conn))
                continue;
            if (auto it = depth.find(conn->source); it != depth.end())
                d = std::max(d, it->second + 1);
        }
        depth[c.get()] = d;
        maxDepth = std::max(maxDepth, d);
    }

    std::vector<GraphNode> nodes;
    for (const auto& c : components)
    {
        GraphNode node;
        node.id = juce::String(c->id);
        node.name = juce::String(c->getDisplayName(false));
        node.colour = c->colour;
        node.depth = depth[c.get()];
        for (size_t i = 0; i < c->inputs.size(); ++i)
            node.inputs.push_back({ static_cast<int32_t>(i), juce::String(c->inputs[i]->name) });
        nodes.push_back(std::move(node));
    }
    GraphNode out;
    out.id = "__main_out__";
    out.name = "Main Out";
    out.colour = colourFromHex("#ffffff");
    // The output node sits one level below the deepest module; with no modules it gets depth 1.
    out.depth = (maxDepth < 0 ? 0 : maxDepth) + 1;
    out.inputs.push_back({ 0, "" });
    nodes.push_back(std::move(out));

    std::vector<GraphEdge> edges;
    for (const auto& c : components)
    {
        for (const auto& conn : c->connections)
        {
            Input* dest = conn != nullptr ? conn->destination : nullptr;
            if (dest == nullptr)
                continue;
            // A connection into the main output becomes an edge to input 0 of the output node. Any
            // other destination without an owner is left out of the model.
            if (synth != nullptr && dest == synth->mainOut.get())
            {
                edges.push_back({ juce::String(c->id), "__main_out__", 0 });
                continue;
            }
            if (dest->owner == nullptr)
                continue;
            const auto& ins = dest->owner->inputs;
            // The edge names the input by its position in the owner's inputs, found by comparing
            // pointers.
            for (size_t i = 0; i < ins.size(); ++i)
            {
                if (ins[i].get() == dest)
                {
                    edges.push_back({ juce::String(c->id), juce::String(dest->owner->id), static_cast<int32_t>(i) });
                    break;
                }
            }
        }
    }

    graphNodes = std::move(nodes);
    graphEdges = std::move(edges);
}

std::vector<float*> ComponentRegistry::collectInputBuffers() const
{
    // The main output's buffer comes first, then each module's inputs in the sorted module order.
    std::vector<float*> buffers;
    if (synth != nullptr)
        buffers.push_back(synth->mainOut->laneData());
    for (const auto& c : components)
        for (const auto& in : c->inputs)
            buffers.push_back(in->laneData());
    return buffers;
}

void ComponentRegistry::publish()
{
    const PatchEdit edit(synth);
    std::vector<SynthComponent*> raw;
    raw.reserve(components.size());
    for (const auto& c : components)
        raw.push_back(c.get());

    // The generation returned for this list tags the modules removed since the last publish. They
    // are kept until the Synth reports that generation releasable.
    const int64_t g = synth->publishComponents(std::move(raw), collectInputBuffers());
    if (!removedComponents.empty())
    {
        pendingReleases.push_back({ g, std::move(removedComponents) });
        removedComponents.clear();
    }
    releasePending(pendingReleases, *synth);
    synth->releaseRetired();
}

void ComponentRegistry::publishMidiComponents()
{
    const PatchEdit edit(synth);
    // The list is published in id order. stable_sort keeps the list order among equal ids, and a
    // module still in removedMidiComponents is left out.
    auto sorted = midiComponents;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
    std::vector<MidiComponent*> raw;
    for (const auto& m : sorted)
        if (!contains(removedMidiComponents, m.get()))
            raw.push_back(m.get());

    const int64_t g = synth->publishMidiComponents(std::move(raw));
    if (!removedMidiComponents.empty())
    {
        pendingMidiReleases.push_back({ g, std::move(removedMidiComponents) });
        removedMidiComponents.clear();
    }
    releasePending(pendingMidiReleases, *synth);
    synth->releaseRetired();
}

void ComponentRegistry::removeComponent(const std::shared_ptr<SynthComponent>& module)
{
    const PatchEdit edit(synth);
    if (module == nullptr)
        return;
    // The copy keeps the module alive while it is erased from components, since `module` may refer
    // to an element of that very list.
    auto keep = module;
    components.erase(std::remove(components.begin(), components.end(), keep), components.end());

    // The sidechain must never point into a module that is about to go away.
    if (synth != nullptr)
        if (Input* sc = synth->sidechainDestination.load(); sc != nullptr && sc->owner == keep.get())
            synth->clearSidechainDestination();

    // Each connection into the module is erased from its source's outgoing list, so no remaining
    // module still feeds it.
    for (const auto& w : keep->incomingConnections)
    {
        auto conn = w.lock();
        if (conn == nullptr || conn->source == nullptr)
            continue;
        conn->source->connections.eraseIf([&conn](const std::shared_ptr<Connection>& c) { return c == conn; });
    }
    keep->incomingConnections.clear();

    // Outgoing connections are taken from the back one at a time. Each is erased from its
    // destination's incoming list together with any expired entries there.
    while (!keep->connections.empty())
    {
        auto conn = keep->connections.items().back();
        keep->connections.erase(keep->connections.size() - 1);
        if (conn->destination != nullptr && conn->destination->owner != nullptr)
        {
            auto& incoming = conn->destination->owner->incomingConnections;
            incoming.erase(std::remove_if(incoming.begin(), incoming.end(),
                                          [&conn](const std::weak_ptr<Connection>& e) {
                                              auto l = e.lock();
                                              return l == nullptr || l == conn;
                                          }),
                           incoming.end());
        }
    }

    // The module is parked rather than destroyed; the publish inside rebuildProcessingOrder moves
    // it into pendingReleases.
    removedComponents.push_back(std::move(keep));
    rebuildProcessingOrder();
}

void ComponentRegistry::removeMidiComponent(const std::shared_ptr<MidiComponent>& module)
{
    const PatchEdit edit(synth);
    if (module == nullptr)
        return;
    auto keep = module;
    midiComponents.erase(std::remove(midiComponents.begin(), midiComponents.end(), keep), midiComponents.end());
    removedMidiComponents.push_back(std::move(keep));
    publishMidiComponents();
}

void ComponentRegistry::clear()
{
    const PatchEdit edit(synth);
    // A sidechain destination with an owner points into a module, and every module is about to be
    // parked.
    if (synth != nullptr)
        if (Input* sc = synth->sidechainDestination.load(); sc != nullptr && sc->owner != nullptr)
            synth->clearSidechainDestination();

    // All modules move to removedComponents, and publish hands the Synth an empty list that tags
    // them for release. The graph model is rebuilt directly and keeps only the output node.
    for (auto& c : components)
        removedComponents.push_back(std::move(c));
    components.clear();
    publish();
    rebuildGraphModel();

    for (auto& m : midiComponents)
        removedMidiComponents.push_back(std::move(m));
    midiComponents.clear();
    publishMidiComponents();
}

std::shared_ptr<Connection> ComponentRegistry::connect(SynthComponent& source, const std::shared_ptr<Input>& destination)
{
    const PatchEdit edit(synth);
    auto conn = std::make_shared<Connection>(&source, destination.get());
    source.connections.push_back(conn);
    // A destination without an owner gets no incoming entry, so it adds to no module's count in
    // the sort.
    if (destination->owner != nullptr)
        destination->owner->incomingConnections.push_back(conn);
    rebuildProcessingOrder();
    return conn;
}

void ComponentRegistry::moveComponent(SynthComponent& module, int newId)
{
    const PatchEdit edit(synth);
    module.id = newId;
    // The signal-flow model names modules by id.
    rebuildProcessingOrder();
}

std::shared_ptr<SynthComponent> ComponentRegistry::findComponent(int id) const
{
    // Returns the first module with that id in processing order, or nullptr when there is none;
    // parked modules are never found.
    for (const auto& c : components)
        if (c->id == id)
            return c;
    return nullptr;
}

std::shared_ptr<MidiComponent> ComponentRegistry::findMidiComponent(int id) const
{
    for (const auto& m : midiComponents)
        if (m->id == id)
            return m;
    return nullptr;
}

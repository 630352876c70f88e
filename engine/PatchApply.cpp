// Snapshot of the running engine into a PresetData, and the rebuild of the engine from one.

#include "engine/ComponentRegistry.h"
#include "engine/ModuleFactory.h"
#include "engine/PresetData.h"

#include <climits>
#include <cstdlib>
#include <exception>
#include <map>
#include <vector>

namespace
{
const juce::Identifier typeKey{"type"};
const juce::Identifier idKey{"id"};
const juce::Identifier volumeKey{"volume"};
const juce::Identifier panKey{"pan"};
const juce::Identifier keytrackCentreKey{"keytrackCentre"};
const juce::Identifier bpmKey{"bpm"};
const juce::Identifier sidechainKey{"sidechain"};

std::shared_ptr<Input> findInput(const SynthComponent& module, const juce::String& name)
{
    const auto wanted = name.toStdString();
    for (const auto& in : module.inputs)
        if (in != nullptr && in->name == wanted)
            return in;
    return nullptr;
}

// The module id before the first full stop, read like atoi (leading space and a sign accepted,
// digits up to the first other character, none gives 0) but without its overflow behaviour.
int leadingModuleId(const juce::String& text)
{
    const auto digits = text.toStdString();
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    return static_cast<int>(juce::jlimit<long>(INT_MIN, INT_MAX, value));
}

void applyMasterSettings(const PresetData& data, Synth& synth)
{
    if (const auto volume = data.getVolume())
        synth.masterVolume.setValue(*volume);
    if (const auto pan = data.getPan())
        synth.masterPan.setValue(*pan);
}

using IdMap = std::map<int, std::shared_ptr<SynthComponent>>;

void applySidechain(const juce::String& text, const IdMap& modules, Synth& synth)
{
    if (text.isEmpty() || !text.containsChar('.'))
        return;
    const auto it = modules.find(leadingModuleId(text.upToFirstOccurrenceOf(".", false, false)));
    if (it == modules.end())
        return;
    if (auto input = findInput(*it->second, text.fromFirstOccurrenceOf(".", false, false)))
        synth.setSidechainDestination(std::move(input));
}

// The modules of a patch in patch order and by slot, each restored and reset. None is published
// yet, so nothing else can reach them.
template <typename Module> struct BuiltModules
{
    std::vector<std::shared_ptr<Module>> inOrder;
    std::map<int, std::shared_ptr<Module>> bySlot;
};

// One module per tree of a known type whose id is a slot of 1..slotCount; a slot an earlier
// module took is skipped before anything is built for it, so no patch builds more modules than
// the grid holds. The id is read as the modules' own fromValueTree reads it.
template <typename Module, typename Create>
BuiltModules<Module> buildModules(const juce::Array<juce::ValueTree>& trees, int slotCount, Synth& synth, Create create)
{
    BuiltModules<Module> built;
    for (const auto& tree : trees)
    {
        const auto type = tree.getProperty(typeKey).toString();
        const int slot = static_cast<int>(tree.getProperty(idKey, -1));
        if (type.isEmpty() || slot < 1 || slot > slotCount || built.bySlot.count(slot) != 0)
            continue;
        auto module = create(&synth, type.toStdString());
        if (module == nullptr)
            continue;
        module->fromValueTree(tree);
        module->synth = &synth;
        module->reset();
        built.inOrder.push_back(module);
        built.bySlot.emplace(slot, std::move(module));
    }
    return built;
}

// Records whose source or destination module was not built, or whose input name matches no
// input, are dropped.
void wireConnections(const juce::Array<ConnectionData>& records, const IdMap& modules, Synth& synth)
{
    for (const auto& record : records)
    {
        const auto source = modules.find(record.sourceId);
        if (source == modules.end())
            continue;

        std::shared_ptr<Input> destination;
        SynthComponent* destinationModule = nullptr;
        if (record.destinationId == -1)
        {
            destination = synth.mainOut;
        }
        else
        {
            const auto owner = modules.find(record.destinationId);
            if (owner == modules.end())
                continue;
            destinationModule = owner->second.get();
            destination = findInput(*destinationModule, record.inputName);
            if (destination == nullptr)
                continue;
        }

        auto connection = std::make_shared<Connection>(source->second.get(), destination.get());
        connection->setScales(record.sliderScale, record.boxScale);
        source->second->connections.push_back(connection);
        if (destinationModule != nullptr)
            destinationModule->incomingConnections.push_back(connection);
    }
}
} // namespace

void PresetData::capture(ComponentRegistry* registry)
{
    if (registry == nullptr)
        return;
    const PatchEdit edit(registry->synth);

    components.clear();
    for (const auto& module : registry->components)
        if (module != nullptr)
            components.add(module->toValueTree());

    midiComponents.clear();
    for (const auto& module : registry->midiComponents)
        if (module != nullptr)
            midiComponents.add(module->toValueTree());

    captureConnections(registry);

    Synth* synth = registry->synth;
    if (synth == nullptr)
        return;

    globalSettings.setProperty(volumeKey, static_cast<double>(synth->masterVolume.getValue()), nullptr);
    globalSettings.setProperty(panKey, static_cast<double>(synth->masterPan.getValue()), nullptr);
    globalSettings.setProperty(keytrackCentreKey, static_cast<int>(synth->keytrackCentre.load()), nullptr);
    globalSettings.setProperty(bpmKey, synth->bpm.load(), nullptr);

    const Input* sidechain = synth->sidechainDestination.load();
    if (sidechain != nullptr && sidechain->owner != nullptr)
        globalSettings.setProperty(
            sidechainKey, juce::String(sidechain->owner->id) + "." + juce::String::fromUTF8(sidechain->name.c_str()),
            nullptr);
}

void PresetData::captureConnections(ComponentRegistry* registry)
{
    if (registry == nullptr)
        return;
    const PatchEdit edit(registry->synth);

    connections.clear();
    const Input* mainOut = registry->synth != nullptr ? registry->synth->mainOut.get() : nullptr;
    for (const auto& module : registry->components)
    {
        if (module == nullptr)
            continue;
        for (const auto& connection : module->connections)
        {
            if (connection == nullptr || connection->destination == nullptr)
                continue;

            ConnectionData data;
            data.sourceId = module->id;
            if (connection->destination == mainOut)
            {
                data.destinationId = -1;
                data.inputName = "mainOut";
            }
            else if (connection->destination->owner != nullptr)
            {
                data.destinationId = connection->destination->owner->id;
                data.inputName = juce::String::fromUTF8(connection->destination->name.c_str());
            }
            else
            {
                continue;
            }
            data.scale = connection->getScale();
            data.sliderScale = connection->sliderScale;
            data.boxScale = connection->boxScale;
            connections.add(data);
        }
    }
}

bool PresetData::apply(ComponentRegistry* registry, Synth* synth) const
{
    if (registry == nullptr || synth == nullptr)
        return false;

    BuiltModules<SynthComponent> audio;
    BuiltModules<MidiComponent> midi;
    try
    {
        audio = buildModules<SynthComponent>(components, audioSlotCount, *synth, createSynthComponent);
        midi = buildModules<MidiComponent>(midiComponents, midiSlotCount, *synth, createMidiComponent);
        wireConnections(connections, audio.bySlot, *synth);
    }
    catch (const std::exception&)
    {
        // Memory ran out (a patch of delays at a high rate): the running patch was never touched,
        // and what was built goes with these locals, never published.
        return false;
    }

    // The new modules are nobody else's until here: only taking the place of the running patch
    // is an edit of it.
    const PatchEdit edit(synth);

    synth->clearSidechainDestination();
    registry->clear();

    if (components.isEmpty() && midiComponents.isEmpty())
    {
        if (globalSettings.isValid())
            applyMasterSettings(*this, *synth);
        return true;
    }

    registry->components = std::move(audio.inOrder);
    registry->midiComponents = std::move(midi.inOrder);
    registry->rebuildProcessingOrder();
    registry->publishMidiComponents();

    if (!globalSettings.isValid())
        return true;

    applyMasterSettings(*this, *synth);
    if (const auto centre = getKeytrackCentre())
        synth->keytrackCentre = *centre;
    if (const auto bpm = getBpm())
        synth->bpm = *bpm;
    applySidechain(globalSettings.getProperty(sidechainKey).toString(), audio.bySlot, *synth);
    return true;
}

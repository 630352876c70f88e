/*
 * Converts patches to and from the PRESET_DATA tree with its COMPONENTS, MIDI_COMPONENTS,
 * CONNECTIONS and GLOBAL_SETTINGS children, and reads the global settings back with range checks.
 * Module trees go through createCopy on every copy, write and read, because a juce::ValueTree
 * otherwise shares its data; connections are plain values. Reading never rejects a patch: a
 * missing child yields an invalid tree whose iteration is empty, so its list stays empty.
 */
#include "engine/PresetData.h"

#include <cmath>

namespace
{
const juce::Identifier presetDataType{"PRESET_DATA"};
const juce::Identifier componentsType{"COMPONENTS"};
const juce::Identifier midiComponentsType{"MIDI_COMPONENTS"};
const juce::Identifier connectionsType{"CONNECTIONS"};
const juce::Identifier connectionType{"CONNECTION"};
const juce::Identifier globalSettingsType{"GLOBAL_SETTINGS"};

const juce::Identifier sourceIdKey{"sourceId"};
const juce::Identifier destinationIdKey{"destinationId"};
const juce::Identifier inputNameKey{"inputName"};
const juce::Identifier scaleKey{"scale"};
const juce::Identifier sliderScaleKey{"sliderScale"};
const juce::Identifier boxScaleKey{"boxScale"};

const juce::Identifier volumeKey{"volume"};
const juce::Identifier panKey{"pan"};
const juce::Identifier keytrackCentreKey{"keytrackCentre"};
const juce::Identifier bpmKey{"bpm"};

juce::Array<juce::ValueTree> deepCopies(const juce::Array<juce::ValueTree>& trees)
{
    juce::Array<juce::ValueTree> copies;
    copies.ensureStorageAllocated(trees.size());
    for (const auto& t : trees)
        copies.add(t.createCopy());
    return copies;
}

void appendChildCopies(const juce::ValueTree& parent, juce::Array<juce::ValueTree>& out)
{
    for (const auto& child : parent)
        out.add(child.createCopy());
}

// A scale read as float; values that would be NaN or infinite (also after narrowing) count as
// absent.
std::optional<float> finiteFloat(const juce::ValueTree& tree, const juce::Identifier& key)
{
    if (!tree.hasProperty(key))
        return std::nullopt;
    // The value is read through double, so a stored value beyond float range, such as 1e40,
    // narrows to infinity and is rejected here.
    const auto f = static_cast<float>(static_cast<double>(tree[key]));
    if (!std::isfinite(f))
        return std::nullopt;
    return f;
}

std::optional<double> finiteDouble(const juce::ValueTree& tree, const juce::Identifier& key)
{
    if (!tree.hasProperty(key))
        return std::nullopt;
    const auto d = static_cast<double>(tree[key]);
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}
} // namespace

juce::ValueTree ConnectionData::toValueTree() const
{
    juce::ValueTree tree(connectionType);
    tree.setProperty(sourceIdKey, sourceId, nullptr);
    tree.setProperty(destinationIdKey, destinationId, nullptr);
    tree.setProperty(inputNameKey, inputName, nullptr);
    tree.setProperty(scaleKey, static_cast<double>(scale), nullptr);
    tree.setProperty(sliderScaleKey, static_cast<double>(sliderScale), nullptr);
    tree.setProperty(boxScaleKey, static_cast<double>(boxScale), nullptr);
    return tree;
}

ConnectionData ConnectionData::fromValueTree(const juce::ValueTree& tree)
{
    ConnectionData c;
    // A missing id reads as -1. As a source, -1 matches no built module, since slots start at 1.
    // As a destination, -1 means the main output, so a record without destinationId is routed
    // there.
    c.sourceId = static_cast<int>(tree.getProperty(sourceIdKey, -1));
    c.destinationId = static_cast<int>(tree.getProperty(destinationIdKey, -1));
    c.inputName = tree.getProperty(inputNameKey, juce::String()).toString();
    c.scale = finiteFloat(tree, scaleKey).value_or(1.0f);
    // sliderScale falls back to scale rather than to 1: a record holding only scale 0.5 gives
    // sliderScale 0.5 and boxScale 1.
    c.sliderScale = finiteFloat(tree, sliderScaleKey).value_or(c.scale);
    c.boxScale = finiteFloat(tree, boxScaleKey).value_or(1.0f);
    return c;
}

PresetData::PresetData(const PresetData& other)
    : components(deepCopies(other.components)), midiComponents(deepCopies(other.midiComponents)),
      connections(other.connections), globalSettings(other.globalSettings.createCopy())
{
}

PresetData& PresetData::operator=(const PresetData& other)
{
    if (this != &other)
    {
        components = deepCopies(other.components);
        midiComponents = deepCopies(other.midiComponents);
        connections = other.connections;
        globalSettings = other.globalSettings.createCopy();
    }
    return *this;
}

juce::ValueTree PresetData::toValueTree() const
{
    juce::ValueTree tree(presetDataType);

    juce::ValueTree audio(componentsType);
    for (const auto& c : components)
        audio.appendChild(c.createCopy(), nullptr);
    tree.appendChild(audio, nullptr);

    juce::ValueTree midi(midiComponentsType);
    for (const auto& c : midiComponents)
        midi.appendChild(c.createCopy(), nullptr);
    tree.appendChild(midi, nullptr);

    juce::ValueTree conns(connectionsType);
    for (const auto& c : connections)
        conns.appendChild(c.toValueTree(), nullptr);
    tree.appendChild(conns, nullptr);

    // An invalid globalSettings, such as one moved from, writes no child; reading that tree back
    // leaves the default empty settings in place.
    if (globalSettings.isValid())
        tree.appendChild(globalSettings.createCopy(), nullptr);

    return tree;
}

PresetData PresetData::fromValueTree(const juce::ValueTree& presetData)
{
    PresetData data;
    appendChildCopies(presetData.getChildWithName(componentsType), data.components);
    appendChildCopies(presetData.getChildWithName(midiComponentsType), data.midiComponents);

    for (const auto& c : presetData.getChildWithName(connectionsType))
        data.connections.add(ConnectionData::fromValueTree(c));

    const auto settings = presetData.getChildWithName(globalSettingsType);
    // When the child is absent, globalSettings keeps its default empty GLOBAL_SETTINGS tree, which
    // is valid. apply then still runs its settings step, and each getter finds no property and
    // returns empty.
    if (settings.isValid())
    {
        data.globalSettings = settings.createCopy();
        // keytrackCentre is left out of this list because getKeytrackCentre checks it on every
        // read instead.
        for (const auto* key : {&volumeKey, &panKey, &bpmKey})
            if (data.globalSettings.hasProperty(*key) && !finiteDouble(data.globalSettings, *key))
                data.globalSettings.removeProperty(*key, nullptr);
    }

    return data;
}

std::optional<float> PresetData::getVolume() const
{
    return finiteFloat(globalSettings, volumeKey);
}

std::optional<float> PresetData::getPan() const
{
    return finiteFloat(globalSettings, panKey);
}

std::optional<int> PresetData::getKeytrackCentre() const
{
    const auto d = finiteDouble(globalSettings, keytrackCentreKey);
    if (!d || *d < 0.0 || *d > 127.0)
        return std::nullopt;
    // The value is read again as int, which truncates: 60.7 passes the range check on the double
    // and gives 60.
    return static_cast<int>(globalSettings[keytrackCentreKey]);
}

std::optional<double> PresetData::getBpm() const
{
    const auto d = finiteDouble(globalSettings, bpmKey);
    // Both bounds are inclusive: 10 and 280 are used, while 9.99 is dropped.
    if (!d || *d < 10.0 || *d > 280.0)
        return std::nullopt;
    return d;
}

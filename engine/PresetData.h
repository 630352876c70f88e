#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

class ComponentRegistry;
class Synth;

// One audio connection as saved in a patch. destinationId -1 is the Synth's main output.
struct ConnectionData
{
    int sourceId = -1;
    int destinationId = -1;
    juce::String inputName;
    float scale = 1.0f;
    float sliderScale = 1.0f;
    float boxScale = 1.0f;

    juce::ValueTree toValueTree() const;

    // Missing properties take their defaults; a non-finite scale counts as missing, so no NaN or
    // infinity read from a file reaches a connection.
    static ConnectionData fromValueTree(const juce::ValueTree& tree);
};

// The patch: module state trees, connections and global settings, apart from the running engine.
// Copies are deep: every module tree is this object's own.
class PresetData
{
  public:
    juce::Array<juce::ValueTree> components;
    juce::Array<juce::ValueTree> midiComponents;
    juce::Array<ConnectionData> connections;
    juce::ValueTree globalSettings{"GLOBAL_SETTINGS"};

    PresetData() = default;
    PresetData(const PresetData& other);
    PresetData& operator=(const PresetData& other);
    PresetData(PresetData&&) = default;
    PresetData& operator=(PresetData&&) = default;

    juce::ValueTree toValueTree() const;

    // Never fails. "volume", "pan" and "bpm" values that are not finite numbers are dropped from
    // the global settings (as if absent); every other value is kept as stored.
    static PresetData fromValueTree(const juce::ValueTree& presetData);

    // The grid's slots: a module's id is the number of its slot, from 1.
    static constexpr int audioSlotCount = 60;
    static constexpr int midiSlotCount = 15;

    // Snapshot of the running engine and its reverse; defined with the engine's patch handling.
    void capture(ComponentRegistry* registry);
    void captureConnections(ComponentRegistry* registry);
    // Builds every module of the patch before it touches the running one. A module whose id is no
    // slot of the grid, or is taken by an earlier module of the patch, is skipped with what names
    // it. False, with the running patch left in place and sounding, when the modules cannot be
    // built (memory runs out) or when the registry or the synth is missing.
    bool apply(ComponentRegistry* registry, Synth* synth) const;

    // The global settings as the engine may use them: empty when absent or unusable
    // (volume and pan finite; keytrack centre within 0..127; bpm finite within 10..280).
    std::optional<float> getVolume() const;
    std::optional<float> getPan() const;
    std::optional<int> getKeytrackCentre() const;
    std::optional<double> getBpm() const;
};

/*
 * Converts between the plug-in's state block tree and PluginState. The preset location travels as
 * one property joined with "|", and the patch as a PRESET_DATA child. When there is no patch, an
 * empty PresetData is written, so every block written carries a patch.
 */
#include "engine/PluginState.h"

namespace
{
const juce::Identifier stateType{"MorvaneState"};
const juce::Identifier currentPresetKey{"currentPreset"};
const juce::Identifier presetDataType{"PRESET_DATA"};
} // namespace

juce::ValueTree PluginState::toValueTree() const
{
    juce::ValueTree tree(stateType);
    tree.setProperty(currentPresetKey, joinLocation(currentPreset), nullptr);
    tree.appendChild((patch ? *patch : PresetData()).toValueTree(), nullptr);
    return tree;
}

std::optional<PluginState> PluginState::fromValueTree(const juce::ValueTree& tree)
{
    if (!tree.hasType(stateType))
        return std::nullopt;

    PluginState state;
    state.currentPreset = splitLocation(tree.getProperty(currentPresetKey).toString());
    const auto data = tree.getChildWithName(presetDataType);
    if (data.isValid())
        state.patch = PresetData::fromValueTree(data);
    return state;
}

juce::String PluginState::joinLocation(const PresetLocation& location)
{
    return location.library + "|" + location.bank + "|" + location.preset;
}

PresetLocation PluginState::splitLocation(const juce::String& text)
{
    if (text.isEmpty())
        return {};
    const auto rest = text.fromFirstOccurrenceOf("|", false, false);
    // For example, "lib|bank|a|b" gives lib, bank and "a|b", while "lib" gives lib with an empty
    // bank and preset, because fromFirstOccurrenceOf returns an empty string when no "|" is found.
    return {text.upToFirstOccurrenceOf("|", false, false), rest.upToFirstOccurrenceOf("|", false, false),
            rest.fromFirstOccurrenceOf("|", false, false)};
}

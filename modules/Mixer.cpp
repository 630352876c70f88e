#include "modules/Mixer.h"

#include "engine/ColourHex.h"
#include "modules/MergedLanes.h"
#include "modules/ParameterState.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const levelKeys[Mixer::numChannels] = {"levelChannel1", "levelChannel2", "levelChannel3", "levelChannel4"};
const char* const panKeys[Mixer::numChannels] = {"panChannel1", "panChannel2", "panChannel3", "panChannel4"};

float panAngle(float position) noexcept
{
    return static_cast<float>((static_cast<double>(position) + 1.0) * 0.7853981633974483);
}
} // namespace

Mixer::Mixer()
{
    for (int k = 0; k < numChannels; ++k)
    {
        std::atomic<float>& position = panPositions[k];
        panParameters[k]->setListener([&position](float v)
                                      { position.store(static_cast<float>(v / 90.0), std::memory_order_relaxed); });
    }

    static const char* const names[][2] = {
        {"Audio 1", "Aud1"}, {"Audio 2", "Aud2"}, {"Audio 3", "Aud3"}, {"Audio 4", "Aud4"},
        {"Pan 1", "Pan1"},   {"Pan 2", "Pan2"},   {"Pan 3", "Pan3"},   {"Pan 4", "Pan4"},
    };
    for (const auto& n : names)
        inputs.push_back(makeInput(n[0], n[1], true, this));

    polyphonyMode.store(Poly);
    name = "Mixer";
    abbreviatedName = "Mix";
    colour = colourFromHexLiteral("#93b8a5");
}

Mixer::PanGains Mixer::panGains(float position, int lane, int channel) noexcept
{
    const float p = std::min(std::max(position, -1.0f), 1.0f);
    return {panLeft[lane][channel].get(p, [](float q) { return std::cos(panAngle(q)); }),
            panRight[lane][channel].get(p, [](float q) { return std::sin(panAngle(q)); })};
}

void Mixer::processSample(double)
{
    const bool bypassed = isBypassed();
    float levels[numChannels];
    float positions[numChannels];
    for (int k = 0; k < numChannels; ++k)
    {
        levels[k] = bypassed ? 1.0f : levelParameters[k]->getValue();
        positions[k] = panPositions[k].load(std::memory_order_relaxed);
    }

    if (isPoly())
    {
        StereoLanes out = {};
        alignas(64) float pan[numLanes];
        // Channel by channel over all lanes; each lane still sums its channels in order.
        for (int k = 0; k < numChannels; ++k)
        {
            // The audio is read on the lane alone; the pan modulation merges the global lane.
            const Input& audio = *inputs[static_cast<size_t>(k)];
            mergedLeftLanes(*inputs[static_cast<size_t>(numChannels + k)], positions[k], pan);
            for (int v = 0; v < numLanes; ++v)
            {
                const auto gains = panGains(pan[v], v, k);
                out[v][0] += gains.left * (levels[k] * audio.lanes[v][0]);
                out[v][1] += gains.right * (levels[k] * audio.lanes[v][1]);
            }
        }
        addToConnections(out);
        return;
    }

    float left = 0.0f;
    float right = 0.0f;
    for (int k = 0; k < numChannels; ++k)
    {
        const Input& audio = *inputs[static_cast<size_t>(k)];
        const auto gains =
            panGains(inputs[static_cast<size_t>(numChannels + k)]->getSum(positions[k], 0), globalLane, k);
        left += gains.left * (levels[k] * audio.getSum(0.0f, 0));
        right += gains.right * (levels[k] * audio.getSum(0.0f, 1));
    }
    addLaneToConnections(globalLane, left, right);
}

juce::ValueTree Mixer::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "Mixer", nullptr);
    for (int k = 0; k < numChannels; ++k)
        saveParameter(tree, levelKeys[k], *levelParameters[k]);
    for (int k = 0; k < numChannels; ++k)
        saveParameter(tree, panKeys[k], *panParameters[k]);
    return tree;
}

void Mixer::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    for (int k = 0; k < numChannels; ++k)
        restoreParameter(tree, levelKeys[k], *levelParameters[k]);
    for (int k = 0; k < numChannels; ++k)
        restoreParameter(tree, panKeys[k], *panParameters[k]);
}

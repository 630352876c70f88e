#include "modules/Mixer.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"
#include "modules/QuietInput.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

    std::fill(&seenPans[0][0], &seenPans[0][0] + numChannels * numLanes, std::numeric_limits<float>::quiet_NaN());
    polyphonyMode.store(Poly);
    name = "Mixer";
    abbreviatedName = "Mix";
    colour = colourFromHexLiteral("#93b8a5");
}

namespace
{
// std::min(std::max(p, -1), 1), keeping a NaN, with both comparisons made so lane loops vectorise.
inline float clampPan(float p) noexcept
{
    const float low = p < -1.0f ? -1.0f : p;
    return 1.0f < low ? 1.0f : low;
}
} // namespace

float Mixer::refreshPan(float position, int lane, int channel) noexcept
{
    const float p = clampPan(position);
    if (!(p == seenPans[channel][lane]))
    {
        seenPans[channel][lane] = p;
        panGainsLeft[channel][lane] = std::cos(panAngle(p));
        panGainsRight[channel][lane] = std::sin(panAngle(p));
    }
    return p;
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
        alignas(64) float left[numLanes] = {};
        alignas(64) float right[numLanes] = {};
        alignas(64) float pan[numLanes];
        // Channel by channel over all lanes; each lane still sums its channels in order.
        for (int k = 0; k < numChannels; ++k)
        {
            // The audio is read on the lane alone; the pan modulation merges the global lane.
            modulatedLeftLanes(*inputs[static_cast<size_t>(numChannels + k)], positions[k], pan);
            int moved = 0;
            for (int v = 0; v < numLanes; ++v)
                moved |= clampPan(pan[v]) != seenPans[k][v];
            if (moved != 0)
                for (int v = 0; v < numLanes; ++v)
                    refreshPan(pan[v], v, k);

            const Input& audio = *inputs[static_cast<size_t>(k)];
            const float level = levels[k];
            const float* __restrict gl = panGainsLeft[k];
            const float* __restrict gr = panGainsRight[k];
            for (int v = 0; v < numLanes; ++v)
            {
                left[v] += gl[v] * (level * audio.lanes[v][0]);
                right[v] += gr[v] * (level * audio.lanes[v][1]);
            }
        }
        alignas(64) StereoLanes out;
        for (int v = 0; v < numLanes; ++v)
        {
            out[v][0] = left[v];
            out[v][1] = right[v];
        }
        addToConnections(out);
        return;
    }

    float left = 0.0f;
    float right = 0.0f;
    for (int k = 0; k < numChannels; ++k)
    {
        const Input& audio = *inputs[static_cast<size_t>(k)];
        refreshPan(inputs[static_cast<size_t>(numChannels + k)]->getSum(positions[k], 0), globalLane, k);
        left += panGainsLeft[k][globalLane] * (levels[k] * audio.getSum(0.0f, 0));
        right += panGainsRight[k][globalLane] * (levels[k] * audio.getSum(0.0f, 1));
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

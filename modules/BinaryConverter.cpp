/*
 * Compares each channel of "Main" against the threshold parameter plus the "Threshold" input and
 * writes 1 where Main is strictly above and 0 elsewhere. The two inputs are registered in the
 * order processRun indexes them: 0 is Main, 1 is Threshold. processRun takes one of three paths.
 * When bypassed or neither input is written it outputs no lanes. Outside Poly it writes the global
 * lane only, comparing summed lanes. In Poly it writes every lane, each voice lane measured
 * against its own Threshold value plus the global lane's.
 */
#include "modules/BinaryConverter.h"

#include "engine/ColourHex.h"
#include "modules/LaneSelects.h"
#include "modules/ParameterState.h"

namespace
{
// Strict: equal values, and NaN on either side, give 0.
MORVANE_LANE_SELECTS inline float above(float x, float limit) noexcept
{
    return x > limit ? 1.0f : 0.0f;
}
} // namespace

BinaryConverter::BinaryConverter()
{
    name = "Binary Converter";
    abbreviatedName = "BinCv";
    colour = colourFromHexLiteral("#bbd4e4");
    polyphonyMode.store(Poly);
    // Registration order fixes the indexes read in processRun: inputs[0] is Main and inputs[1] is
    // Threshold.
    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Threshold", "Thresh", true, this));
}

MORVANE_LANE_SELECTS void BinaryConverter::processRun(const SampleRun& run) noexcept
{
    beginRun(run);
    RunOutput out;
    const float p = threshold.getValue();
    const Input& main = *inputs[0];
    const Input& limit = *inputs[1];
    // Silence on "Main" lies at or below the threshold unless "Threshold" pulls it below zero.
    if (isBypassed() || (!main.isWritten() && !limit.isWritten()))
        out.lanes = 0;
    else if (!isPoly())
    {
        // Only the global lane's bit is set, and each frame writes only that lane's two floats.
        out.lanes = 1u << globalLane;
        for (int f = 0; f < run.count; ++f)
        {
            const float* m = main.frame(run.first + f);
            const float* t = limit.frame(run.first + f);
            float* o = out.frame(f) + 2 * globalLane;
            // For example, Main lanes summing to 0.7 against threshold 0.5 plus a Threshold sum of
            // 0.1 gives 0.7 > 0.6, so 1.
            o[0] = above(0.0f + Input::sumOfLanes(m, 0), p + Input::sumOfLanes(t, 0));
            o[1] = above(0.0f + Input::sumOfLanes(m, 1), p + Input::sumOfLanes(t, 1));
        }
    }
    else
    {
        out.lanes = Input::allLanes;
        for (int f = 0; f < run.count; ++f)
        {
            const float* __restrict m = main.frame(run.first + f);
            const float* __restrict t = limit.frame(run.first + f);
            float* __restrict o = out.frame(f);
            // Voice lanes hear the global lane of "Threshold"; the global lane hears the sum.
            const float globalLeft = t[2 * globalLane];
            const float globalRight = t[2 * globalLane + 1];
            // Voice lanes sit interleaved left/right below the global lane, so lane 1's left
            // channel is index 2 and its right channel is index 3.
            for (int i = 0; i < 2 * globalLane; i += 2)
            {
                o[i] = above(m[i], p + (t[i] + globalLeft));
                o[i + 1] = above(m[i + 1], p + (t[i + 1] + globalRight));
            }
            // The global lane compares its own Main value with the sum of every Threshold lane,
            // not with its own Threshold value alone.
            o[2 * globalLane] = above(m[2 * globalLane], p + Input::sumOfLanes(t, 0));
            o[2 * globalLane + 1] = above(m[2 * globalLane + 1], p + Input::sumOfLanes(t, 1));
        }
    }
    sendRun(out, run);
}

juce::ValueTree BinaryConverter::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "BinaryConverter", nullptr);
    saveParameter(tree, "threshold", threshold);
    return tree;
}

void BinaryConverter::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreParameter(tree, "threshold", threshold);
}

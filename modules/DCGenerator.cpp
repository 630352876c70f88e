/*
 * Fills one run of output with a constant level plus the "Level" input, and saves and restores
 * that level. Each run starts with beginRun and ends with sendRun, and the mode picks the path in
 * between. Bypassed sends no lanes, mono writes only the global lane, and poly writes every lane,
 * with a cheaper path when the input is unwritten.
 */
#include "modules/DCGenerator.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"

DCGenerator::DCGenerator()
{
    name = "DC Generator";
    abbreviatedName = "DC";
    colour = colourFromHexLiteral("#d0a192");
    polyphonyMode.store(Poly);
    inputs.push_back(makeInput("Level", "Lvl", true, this));
}

void DCGenerator::processRun(const SampleRun& run) noexcept
{
    beginRun(run);
    RunOutput out;
    const float p = level.getValue();
    const Input& levelInput = *inputs[0];
    if (isBypassed())
        out.lanes = 0;
    else if (!isPoly())
    {
        // Only the global lane carries output, and every lane of the input is summed into it, left
        // and right apart.
        out.lanes = 1u << globalLane;
        for (int f = 0; f < run.count; ++f)
        {
            const float* x = levelInput.frame(run.first + f);
            float* o = out.frame(f) + 2 * globalLane;
            o[0] = p + Input::sumOfLanes(x, 0);
            o[1] = p + Input::sumOfLanes(x, 1);
        }
    }
    else if (!levelInput.isWritten())
    {
        // The level alone on every lane: nothing to send when it is 0.
        out.lanes = p != 0.0f ? Input::allLanes : 0u;
        // The two zero terms stand for a silent own lane and a silent global lane, so each value
        // is the sum the written path would give for silent input.
        if (out.lanes != 0)
            for (int f = 0; f < run.count; ++f)
                for (int i = 0; i < Input::floatsPerInput; ++i)
                    out.frame(f)[i] = p + 0.0f + 0.0f;
    }
    else
    {
        // Lanes "Level" does not reach hold the level alone.
        out.lanes = p != 0.0f ? Input::allLanes : levelInput.lanesReached();
        // With a level of 0 only the reached lanes are announced, yet the loop still writes every
        // voice lane and the global lane.
        for (int f = 0; f < run.count; ++f)
        {
            const float* __restrict x = levelInput.frame(run.first + f);
            float* __restrict o = out.frame(f);
            // Voice lanes hear the global one, added after their own, as getStereoValue adds it.
            const float globalLeft = x[2 * globalLane];
            const float globalRight = x[2 * globalLane + 1];
            for (int i = 0; i < 2 * globalLane; i += 2)
            {
                o[i] = p + x[i] + globalLeft;
                o[i + 1] = p + x[i + 1] + globalRight;
            }
            // The global lane gets the level and its own input once, not added to itself as the
            // voice lanes add it.
            o[2 * globalLane] = p + globalLeft;
            o[2 * globalLane + 1] = p + globalRight;
        }
    }
    sendRun(out, run);
}

juce::ValueTree DCGenerator::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "DCGenerator", nullptr);
    saveParameter(tree, "outputLevel", level);
    return tree;
}

void DCGenerator::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreParameter(tree, "outputLevel", level);
}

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

void DCGenerator::processSample(double)
{
    if (isBypassed())
        return;

    const float p = level.getValue();
    const Input& levelInput = *inputs[0];
    if (isPoly())
    {
        StereoLanes out;
        for (int v = 0; v < numLanes; ++v)
        {
            const StereoValue x = levelInput.getStereoValue({p, p}, v);
            out[v][0] = x.left;
            out[v][1] = x.right;
        }
        addToConnections(out);
        return;
    }
    addLaneToConnections(globalLane, levelInput.getSum(p, 0), levelInput.getSum(p, 1));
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

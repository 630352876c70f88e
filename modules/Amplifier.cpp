#include "modules/Amplifier.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"

Amplifier::Amplifier()
{
    name = "Amplifier";
    abbreviatedName = "Amp";
    colour = colourFromHexLiteral("#7d8d96");
    polyphonyMode.store(Poly);
    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Level", "Lvl", true, this));
}

void Amplifier::processSample(double)
{
    const bool bypassed = isBypassed();
    const float p = level.getValue();
    const Input& main = *inputs[0];
    const Input& gainInput = *inputs[1];

    if (isPoly())
    {
        StereoLanes out;
        for (int v = 0; v < numLanes; ++v)
        {
            // The left channel of "Level" scales both channels.
            const float g = bypassed ? 1.0f : gainInput.getValue(p, v, 0);
            out[v][0] = main.lanes[v][0] * g;
            out[v][1] = main.lanes[v][1] * g;
        }
        addToConnections(out);
        return;
    }

    const float g = bypassed ? 1.0f : gainInput.getSum(p, 0);
    addLaneToConnections(globalLane, main.getSum(0.0f, 0) * g, main.getSum(0.0f, 1) * g);
}

juce::ValueTree Amplifier::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "Amplifier", nullptr);
    saveParameter(tree, "outputLevel", level);
    return tree;
}

void Amplifier::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreParameter(tree, "outputLevel", level);
}

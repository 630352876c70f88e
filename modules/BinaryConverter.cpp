#include "modules/BinaryConverter.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"

namespace
{
// Strict: equal values, and NaN on either side, give 0.
float above(float x, float limit) noexcept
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
    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Threshold", "Thresh", true, this));
}

void BinaryConverter::processSample(double)
{
    if (isBypassed())
        return;

    const float p = threshold.getValue();
    const Input& main = *inputs[0];
    const Input& limit = *inputs[1];

    if (isPoly())
    {
        StereoLanes out;
        for (int v = 0; v < numLanes; ++v)
        {
            out[v][0] = above(main.lanes[v][0], limit.getValue(p, v, 0));
            out[v][1] = above(main.lanes[v][1], limit.getValue(p, v, 1));
        }
        addToConnections(out);
        return;
    }

    addLaneToConnections(globalLane, above(main.getSum(0.0f, 0), limit.getSum(p, 0)),
                         above(main.getSum(0.0f, 1), limit.getSum(p, 1)));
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

/*
 * Multiplies the Main input by a gain made of the level parameter plus the Level input's left
 * channel, and sends the result to every destination. In Poly it works lane by lane; in Legato and
 * Mono it sums Main's lanes into the global lane. Bypass forces the gain to 1. The level is saved
 * and restored under the key "outputLevel".
 */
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

void Amplifier::processRun(const SampleRun& run) noexcept
{
    // beginRun has to come first: it applies queued events and adds MIDI modulation into the
    // inputs' frames before they are read.
    beginRun(run);
    const bool bypassed = isBypassed();
    const float p = level.getValue();
    const Input& main = *inputs[0];
    const Input& gainInput = *inputs[1];
    const bool gainWritten = gainInput.isWritten();

    RunOutput out;
    if (isPoly())
    {
        // Only lanes that Main reaches can sound.
        out.lanes = main.lanesReached();
        for (int f = 0; f < run.count; ++f)
        {
            const float* m = main.frame(run.first + f);
            const float* g = gainInput.frame(run.first + f);
            float* o = out.frame(f);
            // Visits each set lane bit from lowest to highest; `rest &= rest - 1` clears the
            // lowest set bit each time.
            for (uint32_t rest = out.lanes; rest != 0; rest &= rest - 1)
            {
                const int v = __builtin_ctz(rest);
                // The left channel of "Level" scales both channels; voice lanes hear the global one.
                float gain = p;
                if (bypassed)
                    gain = 1.0f;
                else if (gainWritten)
                    gain = v < globalLane ? p + (g[2 * v] + g[2 * globalLane]) : p + Input::sumOfLanes(g, 0);
                // Example: with p = 0.5, voice Level 0.2 and global Level 0.1, a voice lane gets
                // gain 0.8.
                o[2 * v] = m[2 * v] * gain;
                o[2 * v + 1] = m[2 * v + 1] * gain;
            }
        }
    }
    else
    {
        // An unwritten Main sends an empty mask, so the modules this one feeds can rest.
        out.lanes = main.isWritten() ? 1u << globalLane : 0u;
        if (out.lanes != 0)
            for (int f = 0; f < run.count; ++f)
            {
                const float* m = main.frame(run.first + f);
                const float gain = bypassed ? 1.0f : p + Input::sumOfLanes(gainInput.frame(run.first + f), 0);
                float* o = out.frame(f) + 2 * globalLane;
                o[0] = Input::sumOfLanes(m, 0) * gain;
                o[1] = Input::sumOfLanes(m, 1) * gain;
            }
    }
    sendRun(out, run);
}

juce::ValueTree Amplifier::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "Amplifier", nullptr);
    // This key must match the one fromValueTree reads.
    saveParameter(tree, "outputLevel", level);
    return tree;
}

void Amplifier::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreParameter(tree, "outputLevel", level);
}

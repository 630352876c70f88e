#include "modules/LevelDetector.h"

#include "engine/ColourHex.h"
#include "modules/DynamicsMath.h"
#include "modules/ParameterState.h"

#include <algorithm>
#include <cmath>

LevelDetector::LevelDetector()
{
    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Gain", "Gain", true, this));
    inputs.push_back(makeInput("Attack", "Atk", true, this));
    inputs.push_back(makeInput("Release", "Rel", true, this));

    polyphonyMode.store(Poly);
    name = "Level Detector";
    abbreviatedName = "LvlDet";
    colour = colourFromHexLiteral("#ffb133");
}

void LevelDetector::reset()
{
    refreshSampleRate();
    for (auto& lane : followerStates)
        lane[0] = lane[1] = 0.0f;
}

void LevelDetector::handleEvents(double)
{
    // Events act only through the MIDI modulation values; the queue is kept empty.
    while (eventQueue.tryDequeue(currentEvent))
    {
    }
}

void LevelDetector::refreshSampleRate() noexcept
{
    const double rate = getSampleRate();
    if (rate == cachedSampleRate)
        return;
    cachedSampleRate = rate;
    for (auto& lane : caches)
    {
        for (auto& c : lane)
        {
            c.attack.invalidate();
            c.release.invalidate();
        }
    }
}

void LevelDetector::processSample(double)
{
    if (isBypassed())
        return;
    refreshSampleRate();

    const Input& main = *inputs[0];
    if (isPoly())
    {
        StereoLanes out;
        for (int v = 0; v < numLanes; ++v)
        {
            const StereoValue y = processVoice({main.lanes[v][0], main.lanes[v][1]}, v);
            out[v][0] = y.left;
            out[v][1] = y.right;
        }
        addToConnections(out);
        return;
    }

    const StereoValue y = processVoice({main.getSum(0.0f, 0), main.getSum(0.0f, 1)}, globalLane);
    addLaneToConnections(globalLane, y.left, y.right);
}

StereoValue LevelDetector::processVoice(StereoValue input, int lane) noexcept
{
    const double rate = cachedSampleRate;
    auto coefficient = [rate](float t) { return timeConstantCoefficient(t, rate); };
    // Modulation may lower the gain freely but never raise it past the Parameter's maximum,
    // where the decibel conversion would overflow to infinity.
    auto gainOf = [this](float db) { return decibelsToGain(std::min(db, output_level.max)); };

    const float x[2] = {input.left, input.right};
    for (int c = 0; c < 2; ++c)
    {
        ChannelCache& cache = caches[lane][c];
        const float g = cache.gain.get(inputs[1]->getValue(output_level.getValue(), lane, c), gainOf);
        const float ca = cache.attack.get(std::max(0.0f, inputs[2]->getValue(attack.getValue(), lane, c)), coefficient);
        const float cr =
            cache.release.get(std::max(0.0f, inputs[3]->getValue(release.getValue(), lane, c)), coefficient);

        const float in = x[c] * g;
        float& s = followerStates[lane][c];
        const float next = onePoleStep(in, s, in > s ? ca : cr);
        // One infinite or NaN sample must not leave the follower stuck until the next reset.
        s = std::isfinite(next) ? next : 0.0f;
    }
    return {followerStates[lane][0], followerStates[lane][1]};
}

juce::ValueTree LevelDetector::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "LevelDetector", nullptr);
    saveParameter(tree, "inputGain", output_level);
    saveParameter(tree, "attack", attack);
    saveParameter(tree, "release", release);
    return tree;
}

void LevelDetector::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreParameter(tree, "inputGain", output_level);
    restoreParameter(tree, "attack", attack);
    restoreParameter(tree, "release", release);
}

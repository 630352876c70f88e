#include "modules/LevelDetector.h"

#include "engine/ColourHex.h"
#include "modules/DynamicsMath.h"
#include "modules/ParameterState.h"
#include "modules/QuietInput.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// std::max(0.0f, t): a NaN time counts as 0.
inline float nonNegative(float t) noexcept
{
    return 0.0f < t ? t : 0.0f;
}
} // namespace

LevelDetector::LevelDetector()
{
    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Gain", "Gain", true, this));
    inputs.push_back(makeInput("Attack", "Atk", true, this));
    inputs.push_back(makeInput("Release", "Rel", true, this));

    constexpr float unset = std::numeric_limits<float>::quiet_NaN();
    std::fill(gainKeys, gainKeys + numValues, unset);
    std::fill(attackKeys, attackKeys + numValues, unset);
    std::fill(releaseKeys, releaseKeys + numValues, unset);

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
    constexpr float unset = std::numeric_limits<float>::quiet_NaN();
    std::fill(attackKeys, attackKeys + numValues, unset);
    std::fill(releaseKeys, releaseKeys + numValues, unset);
}

void LevelDetector::refreshConversions(int i, float gainDb, float attackTime, float releaseTime) noexcept
{
    if (!(gainDb == gainKeys[i]))
    {
        gainKeys[i] = gainDb;
        // Modulation may lower the gain freely but never raise it past the Parameter's maximum,
        // where the decibel conversion would overflow to infinity.
        gains[i] = decibelsToGain(std::min(gainDb, output_level.max));
    }
    if (!(attackTime == attackKeys[i]))
    {
        attackKeys[i] = attackTime;
        attackCoefficients[i] = timeConstantCoefficient(attackTime, cachedSampleRate);
    }
    if (!(releaseTime == releaseKeys[i]))
    {
        releaseKeys[i] = releaseTime;
        releaseCoefficients[i] = timeConstantCoefficient(releaseTime, cachedSampleRate);
    }
}

void LevelDetector::processAllLanes(const float* __restrict x, float* __restrict y) noexcept
{
    alignas(64) float g[numValues];
    alignas(64) float a[numValues];
    alignas(64) float r[numValues];
    modulatedLanes(*inputs[1], output_level.getValue(), g);
    modulatedLanes(*inputs[2], attack.getValue(), a);
    modulatedLanes(*inputs[3], release.getValue(), r);
    int moved = 0;
    for (int i = 0; i < numValues; ++i)
    {
        a[i] = nonNegative(a[i]);
        r[i] = nonNegative(r[i]);
        moved |= (g[i] != gainKeys[i]) | (a[i] != attackKeys[i]) | (r[i] != releaseKeys[i]);
    }
    if (moved != 0)
        for (int i = 0; i < numValues; ++i)
            refreshConversions(i, g[i], a[i], r[i]);

    float* __restrict s = &followerStates[0][0];
    const float* __restrict gain = gains;
    const float* __restrict ca = attackCoefficients;
    const float* __restrict cr = releaseCoefficients;
    for (int i = 0; i < numValues; ++i)
    {
        // Every load and select before the stores, so the loop runs in vectors.
        const float in = x[i] * gain[i];
        const float state = s[i];
        const float up = ca[i];
        const float down = cr[i];
        const float next = onePoleStep(in, state, in > state ? up : down);
        // One infinite or NaN sample must not leave the follower stuck until the next reset.
        const float kept = (next - next) == 0.0f ? next : 0.0f;
        s[i] = kept;
        y[i] = kept;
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
        alignas(64) StereoLanes out;
        processAllLanes(&main.lanes[0][0], &out[0][0]);
        addToConnections(out);
        return;
    }

    const StereoValue y = processVoice({main.getSum(0.0f, 0), main.getSum(0.0f, 1)}, globalLane);
    addLaneToConnections(globalLane, y.left, y.right);
}

StereoValue LevelDetector::processVoice(StereoValue input, int lane) noexcept
{
    const float x[2] = {input.left, input.right};
    for (int c = 0; c < 2; ++c)
    {
        const int i = 2 * lane + c;
        refreshConversions(i, inputs[1]->getValue(output_level.getValue(), lane, c),
                           nonNegative(inputs[2]->getValue(attack.getValue(), lane, c)),
                           nonNegative(inputs[3]->getValue(release.getValue(), lane, c)));
        const float in = x[c] * gains[i];
        float& s = followerStates[lane][c];
        const float next = onePoleStep(in, s, in > s ? attackCoefficients[i] : releaseCoefficients[i]);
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

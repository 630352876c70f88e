#include "modules/Compressor.h"

#include "engine/ColourHex.h"
#include "modules/DynamicsMath.h"
#include "modules/ParameterState.h"

#include "modules/QuietInput.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Modulation can raise a gain in decibels without bound, which would overflow to infinity: the
// sum stops at the Parameter's maximum. Lower values only approach silence and stay open.
inline float boundedDecibels(float decibels, const Parameter& parameter) noexcept
{
    return std::min(decibels, parameter.max);
}

// std::max(0.0f, t): a NaN time counts as 0.
inline float nonNegative(float t) noexcept
{
    return 0.0f < t ? t : 0.0f;
}

inline float gainOf(float decibels) noexcept
{
    return decibelsToGain(decibels);
}

inline float thresholdToDecibels(float t) noexcept
{
    return 20.0f * std::log10(std::abs(t));
}

inline float kneeToDecibels(float k) noexcept
{
    return std::abs(20.0f * std::log10(std::abs(k)));
}

float gainReduction(float level, float thresholdDb, float r, float width) noexcept
{
    // Silence (and anything below 1e-20) counts as -400 dB without a logarithm: idle voice lanes
    // are the common case.
    const float levelDb = level > 1.0e-20f ? 20.0f * std::log10(level) : -400.0f;
    const float over = levelDb - thresholdDb;
    const float slope = 1.0f - 1.0f / r;
    if (over <= -width / 2.0f)
        return 0.0f;
    if (over > width / 2.0f)
        return slope * over;
    const float inside = over + width / 2.0f;
    return inside * inside / (2.0f * width) * slope;
}

// The value the level follower tracks for one stereo pair.
inline float detectionValue(float left, float right, int mode) noexcept
{
    switch (mode)
    {
    case Stereo::RMS:
        return (left * left + right * right) / 2.0f;
    case Stereo::Mean:
        return (std::abs(left) + std::abs(right)) / 2.0f;
    default:
        return std::max(std::abs(left), std::abs(right));
    }
}

// The gain factor a reduction in decibels asks for.
inline float gainTarget(float reduction) noexcept
{
    // std::max(NaN, 0) would keep the NaN: a reduction that is not a number counts as 0.
    const float decibels = reduction > 0.0f ? reduction : 0.0f;
    return decibels == 0.0f ? 1.0f : decibelsToGain(-static_cast<double>(decibels));
}
} // namespace

void Compressor::LaneConversion::invalidate() noexcept
{
    std::fill(keys, keys + numLanes, std::numeric_limits<float>::quiet_NaN());
}

Compressor::Compressor()
{
    static const char* const names[][2] = {
        {"Main", "Main"},
        {"Sidechain", "Schn"},
        {"Input Gain", "InGain"},
        {"Makeup", "Mkup"},
        {"Threshold", "Thresh"},
        {"Ratio", "Ratio"},
        {"Knee", "Knee"},
        {"Attack", "Atk"},
        {"Release", "Rel"},
        {"Gain Detection Attack", "GD Atk"},
        {"Gain Detection Release", "GD Rel"},
    };
    // Only "Main" reads its lane alone; the rest merge the global lane.
    for (const auto& n : names)
        inputs.push_back(makeInput(n[0], n[1], !inputs.empty(), this));

    polyphonyMode.store(Poly);
    name = "Compressor";
    abbreviatedName = "Comp";
    colour = colourFromHexLiteral("#f79e00");
}

void Compressor::reset()
{
    refreshSampleRate();
    for (int v = 0; v < numLanes; ++v)
    {
        smoothedGains[v] = 1.0f;
        detectorLevels[v] = 0.0f;
    }
}

void Compressor::refreshSampleRate() noexcept
{
    const double rate = getSampleRate();
    if (rate == cachedSampleRate)
        return;
    cachedSampleRate = rate;
    attacks.invalidate();
    releases.invalidate();
    detectionAttacks.invalidate();
    detectionReleases.invalidate();
}

void Compressor::processSample(double)
{
    refreshSampleRate();
    const bool bypassed = isBypassed();
    const Input& main = *inputs[mainInput];

    if (isPoly())
    {
        alignas(64) StereoLanes out;
        if (bypassed)
            std::copy(&main.lanes[0][0], &main.lanes[0][0] + 2 * numLanes, &out[0][0]);
        else
            processAllLanes(&main.lanes[0][0], &out[0][0]);
        addToConnections(out);
        return;
    }

    const StereoValue x{main.getSum(0.0f, 0), main.getSum(0.0f, 1)};
    const StereoValue y = bypassed ? x : processVoice(x, globalLane);
    addLaneToConnections(globalLane, y.left, y.right);
}

void Compressor::processAllLanes(const float* input, float* output) noexcept
{
    const double rate = cachedSampleRate;
    auto coefficient = [rate](float t) { return timeConstantCoefficient(t, rate); };

    alignas(64) float r[numLanes];
    alignas(64) float a[numLanes];
    modulatedLeftLanes(*inputs[inputGainInput], input_gain.getValue(), a);
    for (int v = 0; v < numLanes; ++v)
        a[v] = boundedDecibels(a[v], input_gain);
    inputGains.refresh(a, gainOf);
    modulatedLeftLanes(*inputs[makeupInput], makeup_gain.getValue(), a);
    for (int v = 0; v < numLanes; ++v)
        a[v] = boundedDecibels(a[v], makeup_gain);
    makeupGains.refresh(a, gainOf);
    modulatedLeftLanes(*inputs[thresholdInput], threshold.getValue(), a);
    thresholdsDb.refresh(a, thresholdToDecibels);
    modulatedLeftLanes(*inputs[kneeInput], knee.getValue(), a);
    kneeWidths.refresh(a, kneeToDecibels);
    modulatedLeftLanes(*inputs[ratioInput], ratio.getValue(), r);

    LaneConversion* const times[] = {&attacks, &releases, &detectionAttacks, &detectionReleases};
    const Parameter* const timeParameters[] = {&attack, &release, &gain_detection_attack, &gain_detection_release};
    const InputIndex timeInputs[] = {attackInput, releaseInput, detectionAttackInput, detectionReleaseInput};
    for (int k = 0; k < 4; ++k)
    {
        modulatedLeftLanes(*inputs[timeInputs[k]], timeParameters[k]->getValue(), a);
        for (int v = 0; v < numLanes; ++v)
            a[v] = nonNegative(a[v]);
        times[k]->refresh(a, coefficient);
    }

    const bool useSidechain = sidechain.getValue() != 0.0f;
    const int mode = static_cast<int>(stereo_level_mode.getValue());
    const float* __restrict inGain = inputGains.values;
    const float* __restrict makeup = makeupGains.values;
    alignas(64) float xl[numLanes];
    alignas(64) float xr[numLanes];
    alignas(64) float dl[numLanes];
    alignas(64) float dr[numLanes];
    for (int v = 0; v < numLanes; ++v)
    {
        xl[v] = input[2 * v] * inGain[v];
        xr[v] = input[2 * v + 1] * inGain[v];
    }
    if (useSidechain)
        for (int v = 0; v < numLanes; ++v)
        {
            const StereoValue d = inputs[sidechainInput]->getStereoValue({}, v);
            dl[v] = d.left;
            dr[v] = d.right;
        }
    else
        for (int v = 0; v < numLanes; ++v)
        {
            dl[v] = xl[v];
            dr[v] = xr[v];
        }
    alignas(64) float value[numLanes];
    switch (mode)
    {
    case Stereo::RMS:
        for (int v = 0; v < numLanes; ++v)
            value[v] = detectionValue(dl[v], dr[v], Stereo::RMS);
        break;
    case Stereo::Mean:
        for (int v = 0; v < numLanes; ++v)
            value[v] = detectionValue(dl[v], dr[v], Stereo::Mean);
        break;
    default:
        for (int v = 0; v < numLanes; ++v)
            value[v] = detectionValue(dl[v], dr[v], Stereo::Max);
        break;
    }

    // The followers in one pass, the logarithms and exponentials lane by lane, the gain
    // smoothing in another pass: each lane's operations as in processVoice.
    alignas(64) float level[numLanes];
    const float* __restrict ca = detectionAttacks.values;
    const float* __restrict cr = detectionReleases.values;
    float* __restrict detector = detectorLevels;
    for (int v = 0; v < numLanes; ++v)
    {
        const float x = value[v];
        const float state = detector[v];
        const float up = ca[v];
        const float down = cr[v];
        const float next = onePoleStep(x, state, x > state ? up : down);
        // One infinite or NaN sample must not leave the follower stuck until the next reset.
        const float kept = (next - next) == 0.0f ? next : 0.0f;
        detector[v] = kept;
        level[v] = kept;
    }
    if (mode == Stereo::RMS)
        for (int v = 0; v < numLanes; ++v)
            level[v] = std::sqrt(level[v]);

    alignas(64) float target[numLanes];
    for (int v = 0; v < numLanes; ++v)
        target[v] = gainTarget(gainReduction(level[v], thresholdsDb.values[v], r[v], kneeWidths.values[v]));

    const float* __restrict sa = attacks.values;
    const float* __restrict sr = releases.values;
    float* __restrict smoothed = smoothedGains;
    for (int v = 0; v < numLanes; ++v)
    {
        const float g = smoothed[v];
        const float up = sa[v];
        const float down = sr[v];
        const float next = onePoleStep(target[v], g, g > target[v] ? up : down);
        smoothed[v] = next;
        output[2 * v] = (xl[v] * next) * makeup[v];
        output[2 * v + 1] = (xr[v] * next) * makeup[v];
    }
}

StereoValue Compressor::processVoice(StereoValue input, int lane) noexcept
{
    const float inGain =
        inputGains.get(lane, boundedDecibels(modulated(input_gain, inputGainInput, lane), input_gain), gainOf);
    const StereoValue x{input.left * inGain, input.right * inGain};

    // The sidechain is read without the input gain; on lane 16 it is the global lane alone.
    const StereoValue detection = sidechain.getValue() != 0.0f ? inputs[sidechainInput]->getStereoValue({}, lane) : x;
    const float level = detectLevel(detection, lane);
    const float reduction = computeGainReduction(level, lane);
    const StereoValue y = smoothGain(x, reduction, lane);

    const float makeup =
        makeupGains.get(lane, boundedDecibels(modulated(makeup_gain, makeupInput, lane), makeup_gain), gainOf);
    return {y.left * makeup, y.right * makeup};
}

float Compressor::detectLevel(StereoValue pair, int lane) noexcept
{
    const double rate = cachedSampleRate;
    auto coefficient = [rate](float t) { return timeConstantCoefficient(t, rate); };
    const float ca = detectionAttacks.get(
        lane, nonNegative(modulated(gain_detection_attack, detectionAttackInput, lane)), coefficient);
    const float cr = detectionReleases.get(
        lane, nonNegative(modulated(gain_detection_release, detectionReleaseInput, lane)), coefficient);
    return detectWith(pair, lane, ca, cr, static_cast<int>(stereo_level_mode.getValue()));
}

float Compressor::detectWith(StereoValue pair, int lane, float ca, float cr, int mode) noexcept
{
    const float v = detectionValue(pair.left, pair.right, mode);
    const float s = detectorLevels[lane];
    float next = onePoleStep(v, s, v > s ? ca : cr);
    // One infinite or NaN sample must not leave the follower stuck until the next reset.
    if (!std::isfinite(next))
        next = 0.0f;
    detectorLevels[lane] = next;
    return mode == Stereo::RMS ? std::sqrt(next) : next;
}

float Compressor::computeGainReduction(float level, int lane) noexcept
{
    const float thresholdDb = thresholdsDb.get(lane, modulated(threshold, thresholdInput, lane), thresholdToDecibels);
    const float width = kneeWidths.get(lane, modulated(knee, kneeInput, lane), kneeToDecibels);
    return gainReduction(level, thresholdDb, modulated(ratio, ratioInput, lane), width);
}

StereoValue Compressor::smoothGain(StereoValue pair, float reduction, int lane) noexcept
{
    const double rate = cachedSampleRate;
    auto coefficient = [rate](float t) { return timeConstantCoefficient(t, rate); };
    const float ca = attacks.get(lane, nonNegative(modulated(attack, attackInput, lane)), coefficient);
    const float cr = releases.get(lane, nonNegative(modulated(release, releaseInput, lane)), coefficient);
    return smoothWith(pair, reduction, lane, ca, cr);
}

StereoValue Compressor::smoothWith(StereoValue pair, float reduction, int lane, float ca, float cr) noexcept
{
    const float target = gainTarget(reduction);
    const float g = smoothedGains[lane];
    const float next = onePoleStep(target, g, g > target ? ca : cr);
    smoothedGains[lane] = next;
    return {pair.left * next, pair.right * next};
}

juce::ValueTree Compressor::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "Compressor", nullptr);
    saveParameter(tree, "inputGain", input_gain);
    saveParameter(tree, "makeupGain", makeup_gain);
    saveParameter(tree, "sidechain", sidechain);
    saveParameter(tree, "stereoLevelMode", stereo_level_mode);
    saveParameter(tree, "threshold", threshold);
    saveParameter(tree, "ratio", ratio);
    saveParameter(tree, "knee", knee);
    saveParameter(tree, "attack", attack);
    saveParameter(tree, "release", release);
    saveParameter(tree, "gainDetectionAttack", gain_detection_attack);
    saveParameter(tree, "gainDetectionRelease", gain_detection_release);
    return tree;
}

void Compressor::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreParameter(tree, "inputGain", input_gain);
    restoreParameter(tree, "makeupGain", makeup_gain);
    restoreParameter(tree, "sidechain", sidechain);
    restoreParameter(tree, "stereoLevelMode", stereo_level_mode);
    restoreParameter(tree, "threshold", threshold);
    restoreParameter(tree, "ratio", ratio);
    restoreParameter(tree, "knee", knee);
    restoreParameter(tree, "attack", attack);
    restoreParameter(tree, "release", release);
    restoreParameter(tree, "gainDetectionAttack", gain_detection_attack);
    restoreParameter(tree, "gainDetectionRelease", gain_detection_release);
}

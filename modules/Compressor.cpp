#include "modules/Compressor.h"

#include "engine/ColourHex.h"
#include "modules/DynamicsMath.h"
#include "modules/ParameterState.h"

#include <algorithm>
#include <cmath>

namespace
{
// Modulation can raise a gain in decibels without bound, which would overflow to infinity: the
// sum stops at the Parameter's maximum. Lower values only approach silence and stay open.
float boundedGain(CachedConversion& cache, float decibels, const Parameter& parameter) noexcept
{
    return cache.get(std::min(decibels, parameter.max), [](float db) { return decibelsToGain(db); });
}
} // namespace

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
    for (auto& c : caches)
    {
        c.attack.invalidate();
        c.release.invalidate();
        c.detectionAttack.invalidate();
        c.detectionRelease.invalidate();
    }
}

void Compressor::processSample(double)
{
    refreshSampleRate();
    const bool bypassed = isBypassed();
    const Input& main = *inputs[mainInput];

    if (isPoly())
    {
        StereoLanes out;
        for (int v = 0; v < numLanes; ++v)
        {
            const StereoValue x{main.lanes[v][0], main.lanes[v][1]};
            const StereoValue y = bypassed ? x : processVoice(x, v);
            out[v][0] = y.left;
            out[v][1] = y.right;
        }
        addToConnections(out);
        return;
    }

    const StereoValue x{main.getSum(0.0f, 0), main.getSum(0.0f, 1)};
    const StereoValue y = bypassed ? x : processVoice(x, globalLane);
    addLaneToConnections(globalLane, y.left, y.right);
}

StereoValue Compressor::processVoice(StereoValue input, int lane) noexcept
{
    LaneCache& cache = caches[lane];
    const float inGain = boundedGain(cache.inputGain, modulated(input_gain, inputGainInput, lane), input_gain);
    const StereoValue x{input.left * inGain, input.right * inGain};

    // The sidechain is read without the input gain; on lane 16 it is the global lane alone.
    const StereoValue detection = sidechain.getValue() != 0.0f ? inputs[sidechainInput]->getStereoValue({}, lane) : x;
    const float level = detectLevel(detection, lane);
    const float reduction = computeGainReduction(level, lane);
    const StereoValue y = smoothGain(x, reduction, lane);

    const float makeup = boundedGain(cache.makeupGain, modulated(makeup_gain, makeupInput, lane), makeup_gain);
    return {y.left * makeup, y.right * makeup};
}

float Compressor::detectLevel(StereoValue pair, int lane) noexcept
{
    LaneCache& cache = caches[lane];
    const double rate = cachedSampleRate;
    auto coefficient = [rate](float t) { return timeConstantCoefficient(t, rate); };
    const float ca = cache.detectionAttack.get(
        std::max(0.0f, modulated(gain_detection_attack, detectionAttackInput, lane)), coefficient);
    const float cr = cache.detectionRelease.get(
        std::max(0.0f, modulated(gain_detection_release, detectionReleaseInput, lane)), coefficient);

    const int mode = static_cast<int>(stereo_level_mode.getValue());
    float v;
    switch (mode)
    {
    case Stereo::RMS:
        v = (pair.left * pair.left + pair.right * pair.right) / 2.0f;
        break;
    case Stereo::Mean:
        v = (std::abs(pair.left) + std::abs(pair.right)) / 2.0f;
        break;
    default:
        v = std::max(std::abs(pair.left), std::abs(pair.right));
        break;
    }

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
    LaneCache& cache = caches[lane];
    // Silence (and anything below 1e-20) counts as -400 dB without a logarithm: idle voice lanes
    // are the common case.
    const float levelDb = level > 1.0e-20f ? 20.0f * std::log10(level) : -400.0f;
    const float thresholdDb = cache.thresholdDb.get(modulated(threshold, thresholdInput, lane),
                                                    [](float t) { return 20.0f * std::log10(std::abs(t)); });
    const float r = modulated(ratio, ratioInput, lane);
    const float width = cache.kneeWidth.get(modulated(knee, kneeInput, lane),
                                            [](float k) { return std::abs(20.0f * std::log10(std::abs(k))); });

    const float over = levelDb - thresholdDb;
    const float slope = 1.0f - 1.0f / r;
    if (over <= -width / 2.0f)
        return 0.0f;
    if (over > width / 2.0f)
        return slope * over;
    const float inside = over + width / 2.0f;
    return inside * inside / (2.0f * width) * slope;
}

StereoValue Compressor::smoothGain(StereoValue pair, float reduction, int lane) noexcept
{
    LaneCache& cache = caches[lane];
    const double rate = cachedSampleRate;
    auto coefficient = [rate](float t) { return timeConstantCoefficient(t, rate); };
    const float ca = cache.attack.get(std::max(0.0f, modulated(attack, attackInput, lane)), coefficient);
    const float cr = cache.release.get(std::max(0.0f, modulated(release, releaseInput, lane)), coefficient);

    // std::max(NaN, 0) would keep the NaN: a reduction that is not a number counts as 0.
    const float decibels = reduction > 0.0f ? reduction : 0.0f;
    const float target = decibels == 0.0f ? 1.0f : decibelsToGain(-static_cast<double>(decibels));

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

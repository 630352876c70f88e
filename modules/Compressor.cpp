/*
 * Compresses each lane of a run. processRun reads the Parameter values and turns them into
 * settings: gains, threshold and knee in decibels, and time-constant coefficients, each through a
 * per-slot conversion cache. It then sends each computed lane through a level follower and a
 * smoothed gain, sample by sample, in computeLane. Each lane's follower level and gain live in
 * detectorLevels and smoothedGains and carry over from run to run. Lanes that silence would leave
 * unchanged are skipped and marked in settledLanes. isAtRest compares them, with the values, mode
 * and sample rate recorded at the end of the last run, against the current ones.
 */
#include "modules/Compressor.h"

#include "engine/ColourHex.h"
#include "modules/DynamicsMath.h"
#include "modules/LaneSums.h"
#include "modules/ParameterState.h"
#include "modules/RunLanes.h"
#include "modules/SameBits.h"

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

inline float gainOf(float decibels) noexcept
{
    return decibelsToGain(decibels);
}

inline float thresholdToDecibels(float t) noexcept
{
    // The magnitude is used, so a negative threshold acts like its positive mirror; for example t
    // = 0.5 gives about -6.02 dB, and t = 0 gives negative infinity.
    return 20.0f * std::log10(std::abs(t));
}

inline float kneeToDecibels(float k) noexcept
{
    // Both abs calls make the knee width non-negative: k = 0.5 and k = 2 both give about 6.02 dB,
    // and k = 0 gives positive infinity.
    return std::abs(20.0f * std::log10(std::abs(k)));
}

// The value the level follower tracks for one stereo pair.
template <int Mode> inline float detectionValue(float left, float right) noexcept
{
    // For left 0.6 and right -0.8: RMS gives 0.5 (the mean of the squares, whose root step takes
    // later), Mean gives 0.7, and any other mode gives 0.8.
    if constexpr (Mode == Stereo::RMS)
        return (left * left + right * right) / 2.0f;
    else if constexpr (Mode == Stereo::Mean)
        return (std::abs(left) + std::abs(right)) / 2.0f;
    else
        return std::max(std::abs(left), std::abs(right));
}
} // namespace

void Compressor::LaneConversion::invalidate() noexcept
{
    // NaN compares unequal to every float, itself included, so after this no stored key can equal
    // a value looked up in any of the numLanes + 1 slots.
    std::fill(keys, keys + numLanes + 1, std::numeric_limits<float>::quiet_NaN());
}

Compressor::Compressor()
{
    // The order fixes each input's index. modulatedSettings reads numSettings inputs in a row from
    // inputGainInput, so Input Gain through Gain Detection Release must stay adjacent and in the
    // same order as the values readParameters returns.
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
    // NaN keys make the first processRun's comparison fail, so unreducedBound is computed before
    // it is first used.
    boundKeys[0] = boundKeys[1] = std::numeric_limits<float>::quiet_NaN();

    polyphonyMode.store(Poly);
    name = "Compressor";
    abbreviatedName = "Comp";
    colour = colourFromHexLiteral("#f79e00");
}

void Compressor::reset()
{
    // Unity gain and a zero follower level are the starting state. Clearing settledLanes makes
    // isAtRest report false until a run has checked the lanes again.
    refreshSampleRate();
    for (int v = 0; v < numLanes; ++v)
    {
        smoothedGains[v] = 1.0f;
        detectorLevels[v] = 0.0f;
    }
    settledLanes = 0;
}

void Compressor::refreshSampleRate() noexcept
{
    const double rate = getSampleRate();
    // The rate is compared exactly. Only the four time-constant caches depend on it; the gain,
    // threshold and knee conversions stay valid.
    if (rate == cachedSampleRate)
        return;
    cachedSampleRate = rate;
    attacks.invalidate();
    releases.invalidate();
    detectionAttacks.invalidate();
    detectionReleases.invalidate();
}

Compressor::RunValues Compressor::readParameters() const noexcept
{
    // The order of these values is the index order convert reads from v.
    return {{input_gain.getValue(), makeup_gain.getValue(), threshold.getValue(), ratio.getValue(), knee.getValue(),
             attack.getValue(), release.getValue(), gain_detection_attack.getValue(),
             gain_detection_release.getValue()}};
}

Compressor::Settings Compressor::convert(int slot, const float* v) noexcept
{
    const double rate = cachedSampleRate;
    auto coefficient = [rate](float t) { return timeConstantCoefficient(t, rate); };
    // Times go through nonNegative before the coefficient conversion. The slot keeps each lane's
    // cache apart from the unmodulated one.
    Settings s;
    s.inputGain = inputGains.get(slot, boundedDecibels(v[0], input_gain), gainOf);
    s.makeup = makeupGains.get(slot, boundedDecibels(v[1], makeup_gain), gainOf);
    s.thresholdDb = thresholdsDb.get(slot, v[2], thresholdToDecibels);
    s.ratio = v[3];
    s.kneeWidth = kneeWidths.get(slot, v[4], kneeToDecibels);
    s.attack = attacks.get(slot, nonNegative(v[5]), coefficient);
    s.release = releases.get(slot, nonNegative(v[6]), coefficient);
    s.detectionAttack = detectionAttacks.get(slot, nonNegative(v[7]), coefficient);
    s.detectionRelease = detectionReleases.get(slot, nonNegative(v[8]), coefficient);
    // A placeholder bound for per-frame settings; processRun writes the real bound only into the
    // unmodulated settings.
    s.unreducedBelow = -1.0f;
    return s;
}

Compressor::Settings Compressor::modulatedSettings(const RunValues& base, int frame, int lane) noexcept
{
    float v[numSettings];
    for (int i = 0; i < numSettings; ++i)
    {
        const Input& in = *inputs[static_cast<size_t>(inputGainInput + i)];
        // Channel 0 of each written modulation input is added at this frame and lane; an unwritten
        // input adds nothing.
        v[i] = base.values[i] + (in.isWritten() ? in.read(frame, lane, 0) : 0.0f);
    }
    return convert(lane, v);
}

// Inlined into each lane loop, where the settings stay in registers.
template <int Mode>
[[gnu::always_inline]] inline StereoValue Compressor::step(float& detector, float& gain, StereoValue x,
                                                           StereoValue detection, const Settings& s) noexcept
{
    // The follower uses the detection times. Only the gain smoothing below uses attack or release.
    detector = followStep(detectionValue<Mode>(detection.left, detection.right), detector, s.detectionAttack,
                          s.detectionRelease);
    const float level = Mode == Stereo::RMS ? std::sqrt(detector) : detector;
    // At or below unreducedBelow the level cannot be reduced, so the target is unity without
    // computing the knee curve.
    const float target =
        level <= s.unreducedBelow ? 1.0f : gainTarget(gainReduction(level, s.thresholdDb, s.ratio, s.kneeWidth));
    // A falling gain (gain above target) moves with the attack coefficient, and a rising one with
    // release. Makeup is applied after the smoothed gain.
    gain = onePoleStep(target, gain, gain > target ? s.attack : s.release);
    return {(x.left * gain) * s.makeup, (x.right * gain) * s.makeup};
}

template <int Mode> bool Compressor::staysSilent(int lane, const Settings& s, bool useSidechain) const noexcept
{
    // One sample of nothing: when it leaves the lane's state exactly as it is and outputs +0, so
    // does every sample after it under the same settings.
    float detector = detectorLevels[lane];
    float gain = smoothedGains[lane];
    const float x = 0.0f * s.inputGain;
    // The sidechain value repeats computeLane's sum with zero reads, so this test runs the same
    // arithmetic as the real path.
    const float d = useSidechain ? (0.0f + 0.0f) + 0.0f : x;
    const StereoValue y = step<Mode>(detector, gain, {x, x}, {d, d}, s);
    return sameBits(detector, detectorLevels[lane]) && sameBits(gain, smoothedGains[lane]) && sameBits(y.left, 0.0f) &&
           sameBits(y.right, 0.0f);
}

template <int Mode, bool Modulated, bool Sidechain>
void Compressor::computeLane(const SampleRun& run, const RunLanes& lanes, int lane, const Settings& unmodulated,
                             RunOutput& out) noexcept
{
    // In Poly each lane reads its own pair of a full frame. Otherwise the global lane reads
    // mainSum, whose frames are two floats apart.
    const float* main = lanes.main + (lanes.mainPerLane ? 2 * lane : 0);
    const int mainStride = lanes.mainStride;
    // The sidechain is read without the input gain; on lane 16 it is the global lane alone.
    static constexpr float noLane[2] = {0.0f, 0.0f};
    const Input& sidechainIn = *inputs[sidechainInput];
    const float* sideGlobal = sidechainIn.frame(run.first) + 2 * globalLane;
    const float* sideLane = lane < globalLane ? sidechainIn.frame(run.first) + 2 * lane : noLane;
    // A stride of 0 keeps the global lane reading the same two zeros, leaving only the global
    // term.
    const int sideStride = lane < globalLane ? Input::frameStride : 0;
    float* o = out.frame(0) + 2 * lane;

    // The state is held in locals over the run and written back once at the end.
    float detector = detectorLevels[lane];
    float gain = smoothedGains[lane];
    Settings s = unmodulated;
    for (int f = 0; f < run.count; ++f)
    {
        // A modulated lane rebuilds its settings every frame, and those use the placeholder bound
        // of -1. Unmodulated lanes keep the precomputed bound.
        if constexpr (Modulated)
            s = modulatedSettings(lanes.values, run.first + f, lane);
        const StereoValue x{main[f * mainStride] * s.inputGain, main[f * mainStride + 1] * s.inputGain};
        StereoValue d = x;
        if constexpr (Sidechain)
            d = {(0.0f + sideLane[f * sideStride]) + sideGlobal[f * Input::frameStride],
                 (0.0f + sideLane[f * sideStride + 1]) + sideGlobal[f * Input::frameStride + 1]};
        const StereoValue y = step<Mode>(detector, gain, x, d, s);
        o[f * Input::frameStride] = y.left;
        o[f * Input::frameStride + 1] = y.right;
    }
    detectorLevels[lane] = detector;
    smoothedGains[lane] = gain;
}

template <int Mode>
void Compressor::computeRun(const SampleRun& run, const RunLanes& lanes, const Settings& unmodulated,
                            RunOutput& out) noexcept
{
    const bool useSidechain = sidechain.getValue() != 0.0f;
    // Only lanes skipped in this run count as settled. Any lane computed now must pass the test
    // again in a later run.
    settledLanes = 0;
    for (uint32_t rest = lanes.computed; rest != 0; rest &= rest - 1)
    {
        const int lane = __builtin_ctz(rest);
        const uint32_t bit = 1u << lane;
        // A lane is skipped only when nothing reached it and one silent step leaves its state bit
        // for bit unchanged. Its output bit then stays clear.
        if ((lanes.reached & bit) == 0 && staysSilent<Mode>(lane, unmodulated, useSidechain))
        {
            settledLanes |= bit;
            continue;
        }
        out.lanes |= bit;
        if ((lanes.modulated & bit) != 0)
        {
            if (useSidechain)
                computeLane<Mode, true, true>(run, lanes, lane, unmodulated, out);
            else
                computeLane<Mode, true, false>(run, lanes, lane, unmodulated, out);
        }
        else if (useSidechain)
            computeLane<Mode, false, true>(run, lanes, lane, unmodulated, out);
        else
            computeLane<Mode, false, false>(run, lanes, lane, unmodulated, out);
    }
}

void Compressor::processRun(const SampleRun& run) noexcept
{
    beginRun(run);
    refreshSampleRate();
    const Input& main = *inputs[mainInput];
    const bool poly = isPoly();
    RunOutput out;
    if (isBypassed())
    {
        passThrough(main, poly, run, out);
        sendRun(out, run);
        return;
    }

    // In Legato and Mono the global lane takes the sum of Main's lanes.
    alignas(16) float mainSum[2 * maxRunLength];
    // The sum is interleaved left and right, matching the stride of 2 set below.
    if (!poly)
        sumLanesOverRun(main, run, mainSum);

    RunLanes lanes;
    lanes.values = readParameters();
    lanes.computed = poly ? Input::allLanes : 1u << globalLane;
    lanes.main = poly ? main.frame(run.first) : mainSum;
    lanes.mainStride = poly ? Input::frameStride : 2;
    lanes.mainPerLane = poly;
    lanes.reached = poly ? main.lanesReached() : (main.isWritten() ? 1u << globalLane : 0u);
    if (sidechain.getValue() != 0.0f)
        lanes.reached |= inputs[sidechainInput]->lanesReached();
    lanes.modulated = 0;
    for (int i = inputGainInput; i <= detectionReleaseInput; ++i)
        lanes.modulated |= inputs[static_cast<size_t>(i)]->lanesReached();
    // A lane reached by modulation is treated as reached, so staysSilent never skips it, since
    // per-frame settings could move its state.
    lanes.reached |= lanes.modulated;

    float unmodulatedValues[numSettings];
    // Adding +0 turns -0 into +0, the same sum modulatedSettings forms when no modulation input is
    // written.
    for (int i = 0; i < numSettings; ++i)
        unmodulatedValues[i] = lanes.values.values[i] + 0.0f;
    Settings unmodulated = convert(unmodulatedSlot, unmodulatedValues);
    // The bound depends only on threshold and knee, so it is recomputed only when either changes.
    if (!(unmodulated.thresholdDb == boundKeys[0] && unmodulated.kneeWidth == boundKeys[1]))
    {
        boundKeys[0] = unmodulated.thresholdDb;
        boundKeys[1] = unmodulated.kneeWidth;
        unreducedBound = unreducedLevelBound(unmodulated.thresholdDb, unmodulated.kneeWidth);
    }
    unmodulated.unreducedBelow = unreducedBound;

    const float mode = stereo_level_mode.getValue();
    // Any mode value other than RMS or Mean falls back to Max.
    switch (static_cast<int>(mode))
    {
    case Stereo::RMS:
        computeRun<Stereo::RMS>(run, lanes, unmodulated, out);
        break;
    case Stereo::Mean:
        computeRun<Stereo::Mean>(run, lanes, unmodulated, out);
        break;
    default:
        computeRun<Stereo::Max>(run, lanes, unmodulated, out);
        break;
    }
    // isAtRest compares the current values against these.
    settledValues = lanes.values;
    settledMode = mode;
    settledRate = cachedSampleRate;

    sendRun(out, run);
}

bool Compressor::isAtRest() const noexcept
{
    if (isBypassed())
        return true;
    const uint32_t needed = isPoly() ? Input::allLanes : 1u << globalLane;
    // Every needed lane must have been skipped as silent in the last run, under the same sample
    // rate and bit-identical mode.
    if ((settledLanes & needed) != needed || getSampleRate() != settledRate ||
        !sameBits(stereo_level_mode.getValue(), settledMode))
        return false;
    const RunValues now = readParameters();
    for (int i = 0; i < numSettings; ++i)
        if (!sameBits(now.values[i], settledValues.values[i]))
            return false;
    return true;
}

juce::ValueTree Compressor::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    // These property keys must match those fromValueTree restores, or saved settings come back as
    // defaults.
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

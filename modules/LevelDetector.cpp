/*
 * Follows the level of each lane and channel of Main. The signal is scaled by a decibel gain and
 * smoothed with attack and release coefficients, and the follower state is the output. The gain
 * and time conversions are cached per interleaved value slot, keyed by the last input seen. Keys
 * start as NaN, so the first use computes them, and a sample-rate change clears only the time
 * keys. In Poly, the span of lanes that are reached or still non-zero is computed; otherwise the
 * global lane follows the sum of Main's lanes.
 */
#include "modules/LevelDetector.h"

#include "engine/ColourHex.h"
#include "modules/DynamicsMath.h"
#include "modules/LaneSums.h"
#include "modules/ParameterState.h"
#include "modules/SameBits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// `count` followers over one frame: every load and select before the stores, so the loop runs in
// vectors.
void followFrame(const float* __restrict x, float* __restrict y, float* __restrict state, const float* __restrict gain,
                 const float* __restrict attack, const float* __restrict release, int count) noexcept
{
    // Slot i is lane i / 2, channel i % 2; the arrays hold interleaved stereo values.
    for (int i = 0; i < count; ++i)
    {
        // followStep gets the scaled input, the previous state and both coefficients; its result
        // is both the new state and the output.
        const float next = followStep(x[i] * gain[i], state[i], attack[i], release[i]);
        state[i] = next;
        y[i] = next;
    }
}
} // namespace

LevelDetector::LevelDetector()
{
    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Gain", "Gain", true, this));
    inputs.push_back(makeInput("Attack", "Atk", true, this));
    inputs.push_back(makeInput("Release", "Rel", true, this));

    // NaN never compares equal, so each key forces its first conversion. The key arrays have
    // numValues + 1 slots.
    constexpr float unset = std::numeric_limits<float>::quiet_NaN();
    std::fill(gainKeys, gainKeys + numValues + 1, unset);
    std::fill(attackKeys, attackKeys + numValues + 1, unset);
    std::fill(releaseKeys, releaseKeys + numValues + 1, unset);

    polyphonyMode.store(Poly);
    name = "Level Detector";
    abbreviatedName = "LvlDet";
    colour = colourFromHexLiteral("#ffb133");
}

void LevelDetector::reset()
{
    // Refreshes the rate before zeroing the followers, so the cached coefficients match the
    // current rate.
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
    // Gain keys are kept because the decibel conversion does not depend on the sample rate.
    if (rate == cachedSampleRate)
        return;
    cachedSampleRate = rate;
    constexpr float unset = std::numeric_limits<float>::quiet_NaN();
    std::fill(attackKeys, attackKeys + numValues + 1, unset);
    std::fill(releaseKeys, releaseKeys + numValues + 1, unset);
}

void LevelDetector::refreshConversions(int i, float gainDb, float attackTime, float releaseTime) noexcept
{
    // The test is also true when either value is NaN, so an unset key or a NaN gain converts again
    // on every call.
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
        // Uses cachedSampleRate, so refreshSampleRate must run before this.
        attackCoefficients[i] = timeConstantCoefficient(attackTime, cachedSampleRate);
    }
    if (!(releaseTime == releaseKeys[i]))
    {
        releaseKeys[i] = releaseTime;
        releaseCoefficients[i] = timeConstantCoefficient(releaseTime, cachedSampleRate);
    }
}

void LevelDetector::refreshModulated(int frame, int first, int end, const float* base) noexcept
{
    const Input& gain = *inputs[1];
    const Input& attackTime = *inputs[2];
    const Input& releaseTime = *inputs[3];
    // An unwritten input adds 0, so its value equals the base plus 0, as in the unmodulated path.
    const auto value = [frame](const Input& in, float b, int lane, int channel)
    { return b + (in.isWritten() ? in.read(frame, lane, channel) : 0.0f); };
    for (int i = first; i < end; ++i)
    {
        // For example, slot 5 is lane 2, right channel.
        const int lane = i / 2;
        const int channel = i % 2;
        refreshConversions(i, value(gain, base[0], lane, channel),
                           nonNegative(value(attackTime, base[1], lane, channel)),
                           nonNegative(value(releaseTime, base[2], lane, channel)));
    }
}

void LevelDetector::processRun(const SampleRun& run) noexcept
{
    beginRun(run);
    // While bypassed, nothing is sent and the follower states stay as they were.
    if (isBypassed())
        return;
    refreshSampleRate();

    const float base[3] = {output_level.getValue(), attack.getValue(), release.getValue()};
    const bool modulated = inputs[1]->isWritten() || inputs[2]->isWritten() || inputs[3]->isWritten();
    if (!modulated)
    {
        // One conversion into unmodulatedSlot is copied to every value. Adding +0 matches the
        // value the modulated path would read with the inputs unwritten.
        refreshConversions(unmodulatedSlot, base[0] + 0.0f, nonNegative(base[1] + 0.0f), nonNegative(base[2] + 0.0f));
        std::fill(runGains, runGains + numValues, gains[unmodulatedSlot]);
        std::fill(runAttacks, runAttacks + numValues, attackCoefficients[unmodulatedSlot]);
        std::fill(runReleases, runReleases + numValues, releaseCoefficients[unmodulatedSlot]);
    }
    // refreshModulated converts into the per-value slots.
    const float* gain = modulated ? gains : runGains;
    const float* up = modulated ? attackCoefficients : runAttacks;
    const float* down = modulated ? releaseCoefficients : runReleases;

    const Input& main = *inputs[0];
    float* state = &followerStates[0][0];
    RunOutput out;
    // A follower at 0 that nothing reaches outputs +0 and stays at +0, whatever the settings (a
    // gain that is not a number gives NaN, which restarts the follower at 0).
    if (isPoly())
    {
        // Begins with the lanes Main reaches, then adds lanes whose follower is still non-zero and
        // so still decaying.
        uint32_t lanes = main.lanesReached();
        for (int v = 0; v < numLanes; ++v)
        {
            if (state[2 * v] != 0.0f || state[2 * v + 1] != 0.0f)
                lanes |= 1u << v;
            else if ((lanes & 1u << v) == 0)
                state[2 * v] = state[2 * v + 1] = 0.0f;
        }
        out.lanes = lanes;
        if (lanes != 0)
        {
            // The span of lanes to compute; resting lanes inside it stay at +0 and are not sent.
            const int first = 2 * __builtin_ctz(lanes);
            // For example, lanes 0b10100 give first = 2·2 = 4 and end = 2·(32 − 27) = 10, which
            // covers slots 4 to 9, lanes 2 to 4.
            const int end = 2 * (32 - __builtin_clz(lanes));
            for (int f = 0; f < run.count; ++f)
            {
                if (modulated)
                    refreshModulated(run.first + f, first, end, base);
                followFrame(main.frame(run.first + f) + first, out.frame(f) + first, state + first, gain + first,
                            up + first, down + first, end - first);
            }
        }
    }
    else
    {
        // The global lane follows the sum of Main's lanes.
        float* global = state + 2 * globalLane;
        // The global follower runs only when Main is written or its state is non-zero; otherwise
        // it is forced to +0.
        if (main.isWritten() || global[0] != 0.0f || global[1] != 0.0f)
        {
            alignas(16) float mainSum[2 * maxRunLength];
            sumLanesOverRun(main, run, mainSum);
            out.lanes = 1u << globalLane;
            for (int f = 0; f < run.count; ++f)
            {
                if (modulated)
                    refreshModulated(run.first + f, 2 * globalLane, numValues, base);
                // Follows both channels of the summed frame at once, on the global lane's two
                // slots.
                followFrame(mainSum + 2 * f, out.frame(f) + 2 * globalLane, global, gain + 2 * globalLane,
                            up + 2 * globalLane, down + 2 * globalLane, 2);
            }
        }
        else
            global[0] = global[1] = 0.0f;
    }
    sendRun(out, run);
}

bool LevelDetector::isAtRest() const noexcept
{
    // A bypassed detector counts as at rest whatever its state.
    if (isBypassed())
        return true;
    const float* state = &followerStates[0][0];
    for (int i = isPoly() ? 0 : 2 * globalLane; i < numValues; ++i)
        if (!sameBits(state[i], 0.0f))
            return false;
    return true;
}

juce::ValueTree LevelDetector::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "LevelDetector", nullptr);
    // output_level is stored under the key "inputGain"; fromValueTree reads the same key.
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

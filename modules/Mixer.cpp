/*
 * Mixes four stereo audio inputs into one output run, each scaled by its level and by cos and sin
 * gains of a pan angle. The pan parameters reach the audio thread through panPositions, which the
 * listeners set in the constructor fill with the parameter divided by 90. processRun adds any
 * pan-input modulation and clamps the result; refreshPan and refreshLanes recompute a lane's gains
 * only when its clamped position changed, using seenPans as the cache. In Poly each lane keeps its
 * own pan and output; in every other mode all lanes are summed into the global lane.
 */
#include "modules/Mixer.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Indexed by channel, and used by both toValueTree and fromValueTree, so a key renamed here
// changes what saved states restore.
const char* const levelKeys[Mixer::numChannels] = {"levelChannel1", "levelChannel2", "levelChannel3", "levelChannel4"};
const char* const panKeys[Mixer::numChannels] = {"panChannel1", "panChannel2", "panChannel3", "panChannel4"};

// Maps a clamped position in [-1, 1] to an angle from 0 to a quarter turn, computed in double and
// then narrowed. For example, position 0 gives an angle of pi/4, so cos and sin are both about
// 0.7071 and the squared gains sum to 1.
float panAngle(float position) noexcept
{
    return static_cast<float>((static_cast<double>(position) + 1.0) * 0.7853981633974483);
}
} // namespace

Mixer::Mixer()
{
    for (int k = 0; k < numChannels; ++k)
    {
        // The listener captures a reference to the atomic slot, which lives as long as the mixer.
        // For example, a pan of 45 stores 0.5.
        std::atomic<float>& position = panPositions[k];
        panParameters[k]->setListener([&position](float v)
                                      { position.store(static_cast<float>(v / 90.0), std::memory_order_relaxed); });
    }

    // Inputs 0 to 3 carry audio and inputs 4 to 7 carry the pan of the same channel. processRun
    // finds channel k's pan at index numChannels + k, so this order must hold.
    static const char* const names[][2] = {
        {"Audio 1", "Aud1"}, {"Audio 2", "Aud2"}, {"Audio 3", "Aud3"}, {"Audio 4", "Aud4"},
        {"Pan 1", "Pan1"},   {"Pan 2", "Pan2"},   {"Pan 3", "Pan3"},   {"Pan 4", "Pan4"},
    };
    for (const auto& n : names)
        inputs.push_back(makeInput(n[0], n[1], true, this));

    // NaN never compares equal, so the first refreshPan on every lane and channel computes its
    // gains instead of keeping the zero-initialised ones.
    std::fill(&seenPans[0][0], &seenPans[0][0] + numChannels * numLanes, std::numeric_limits<float>::quiet_NaN());
    polyphonyMode.store(Poly);
    name = "Mixer";
    abbreviatedName = "Mix";
    colour = colourFromHexLiteral("#93b8a5");
}

namespace
{
// std::min(std::max(p, -1), 1), keeping a NaN, with both comparisons made so lane loops vectorise.
inline float clampPan(float p) noexcept
{
    // Both comparisons are false for a NaN, so a NaN passes through unchanged.
    const float low = p < -1.0f ? -1.0f : p;
    return 1.0f < low ? 1.0f : low;
}
} // namespace

float Mixer::refreshPan(float position, int lane, int channel) noexcept
{
    const float p = clampPan(position);
    // Written as !(==) so that a NaN position, which equals nothing, recomputes the gains on every
    // call and stores NaN gains.
    if (!(p == seenPans[channel][lane]))
    {
        seenPans[channel][lane] = p;
        panGainsLeft[channel][lane] = std::cos(panAngle(p));
        panGainsRight[channel][lane] = std::sin(panAngle(p));
    }
    return p;
}

namespace
{
// Whether any value is a NaN: a NaN pan makes a channel's gains NaN, and NaN times silence is NaN.
inline bool anyNaN(const float* values, int count) noexcept
{
    // ORs every comparison with no early exit, so the loop has no branch; values[i] != values[i]
    // holds only for a NaN.
    int nan = 0;
    for (int i = 0; i < count; ++i)
        nan |= values[i] != values[i];
    return nan != 0;
}

// A pan input's positions on every lane, the global lane merged as Input::read merges it (no
// frame: the input is silent and every lane reads position + 0).
void panLanes(float position, const float* frame, float* __restrict pan) noexcept
{
    // Only the left channel of the pan input is used: frame[2 * v] for each voice lane, and the
    // left sum for the global lane.
    if (frame == nullptr)
    {
        for (int v = 0; v < numLanes; ++v)
            pan[v] = position + 0.0f;
        return;
    }
    // The pan input merges the global lane, as Input::read does.
    const float global = frame[2 * globalLane];
    for (int v = 0; v < globalLane; ++v)
        pan[v] = position + (frame[2 * v] + global);
    pan[globalLane] = position + Input::sumOfLanes(frame, 0);
}
} // namespace

void Mixer::refreshLanes(int channel, const float* pan) noexcept
{
    // A NaN in any lane keeps `moved` set on every call, because NaN != anything. refreshPan then
    // skips the lanes whose position still matches.
    int moved = 0;
    for (int v = 0; v < numLanes; ++v)
        moved |= clampPan(pan[v]) != seenPans[channel][v];
    if (moved != 0)
        for (int v = 0; v < numLanes; ++v)
            refreshPan(pan[v], v, channel);
}

void Mixer::processRun(const SampleRun& run) noexcept
{
    beginRun(run);
    // When bypassed, each level becomes 1 while the pans still apply.
    const bool bypassed = isBypassed();
    float levels[numChannels];
    float positions[numChannels];
    for (int k = 0; k < numChannels; ++k)
    {
        levels[k] = bypassed ? 1.0f : levelParameters[k]->getValue();
        // A relaxed load suffices because each value is read once per run; a pan changed during a
        // run takes effect at the next run.
        positions[k] = panPositions[k].load(std::memory_order_relaxed);
    }

    RunOutput out;
    alignas(64) float pan[numLanes];
    if (isPoly())
    {
        // Each lane sums its channels in order from +0; a channel whose audio does not reach a lane
        // adds a zero there, which changes no such sum unless its gain is a NaN.
        bool started = false;
        for (int k = 0; k < numChannels; ++k)
        {
            const Input& audio = *inputs[static_cast<size_t>(k)];
            const Input& panInput = *inputs[static_cast<size_t>(numChannels + k)];
            const bool panModulated = panInput.isWritten();
            // An unwritten audio input adds only zeros, so its channel is skipped unless some pan
            // frame holds a NaN: NaN gain times zero audio is NaN and must reach the output. The
            // scan stops at the first NaN frame and never runs when the pan is unmodulated.
            if (!audio.isWritten())
            {
                bool nan = false;
                for (int f = 0; f < run.count && panModulated && !nan; ++f)
                {
                    panLanes(positions[k], panInput.frame(run.first + f), pan);
                    nan = anyNaN(pan, numLanes);
                }
                if (!nan)
                    continue;
            }
            // The output frames are zeroed only once, when the first contributing channel appears.
            // If no channel contributes, out.lanes stays 0 and the frames are never written.
            if (!started)
            {
                for (int f = 0; f < run.count; ++f)
                    std::fill(out.frame(f), out.frame(f) + Input::floatsPerInput, 0.0f);
                started = true;
            }
            out.lanes |= audio.lanesReached();

            // The audio is read on the lane alone; the pan modulation merges the global lane.
            alignas(64) float gains[Input::floatsPerInput];
            const float level = levels[k];
            for (int f = 0; f < run.count; ++f)
            {
                // The gains are built at frame 0, and on every frame when the pan is modulated.
                // Otherwise frame 0's gains serve the whole run, which is valid because
                // positions[k] is fixed for the run.
                if (f == 0 || panModulated)
                {
                    panLanes(positions[k], panModulated ? panInput.frame(run.first + f) : nullptr, pan);
                    refreshLanes(k, pan);
                    if (anyNaN(pan, numLanes))
                        out.lanes = Input::allLanes;
                    for (int v = 0; v < numLanes; ++v)
                    {
                        gains[2 * v] = panGainsLeft[k][v];
                        gains[2 * v + 1] = panGainsRight[k][v];
                    }
                }
                // gains uses the same layout as an audio frame (index 2 * lane + channel), so
                // gains[2v] is lane v's left gain. Each output element adds the channels in order
                // k = 0..3.
                const float* __restrict a = audio.frame(run.first + f);
                float* __restrict o = out.frame(f);
                for (int i = 0; i < Input::floatsPerInput; ++i)
                    o[i] += gains[i] * (level * a[i]);
            }
        }
        sendRun(out, run);
        return;
    }

    // Legato and Mono: the global lane, from each input's sum over all 17 lanes.
    for (int k = 0; k < numChannels; ++k)
    {
        const Input& audio = *inputs[static_cast<size_t>(k)];
        const Input& panInput = *inputs[static_cast<size_t>(numChannels + k)];
        // A channel is skipped only when neither of its inputs is written; a pan-only channel
        // still runs, adding its level times the audio sum.
        if (!audio.isWritten() && !panInput.isWritten())
            continue;
        // out.lanes is 0 only before the first channel is mixed, so only the global lane's two
        // floats are cleared, and only once.
        if (out.lanes == 0)
            for (int f = 0; f < run.count; ++f)
                out.frame(f)[2 * globalLane] = out.frame(f)[2 * globalLane + 1] = 0.0f;
        out.lanes = 1u << globalLane;
        for (int f = 0; f < run.count; ++f)
        {
            const float* a = audio.frame(run.first + f);
            // The pan for each frame is the parameter position plus the left-channel sum of the
            // pan input over all lanes. It is cached in the global-lane slot of seenPans.
            refreshPan(positions[k] + Input::sumOfLanes(panInput.frame(run.first + f), 0), globalLane, k);
            float* o = out.frame(f) + 2 * globalLane;
            // Each audio channel is summed over all lanes before the level and pan gain are
            // applied.
            o[0] += panGainsLeft[k][globalLane] * (levels[k] * Input::sumOfLanes(a, 0));
            o[1] += panGainsRight[k][globalLane] * (levels[k] * Input::sumOfLanes(a, 1));
        }
    }
    sendRun(out, run);
}

juce::ValueTree Mixer::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "Mixer", nullptr);
    for (int k = 0; k < numChannels; ++k)
        saveParameter(tree, levelKeys[k], *levelParameters[k]);
    for (int k = 0; k < numChannels; ++k)
        saveParameter(tree, panKeys[k], *panParameters[k]);
    return tree;
}

void Mixer::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    for (int k = 0; k < numChannels; ++k)
        restoreParameter(tree, levelKeys[k], *levelParameters[k]);
    for (int k = 0; k < numChannels; ++k)
        restoreParameter(tree, panKeys[k], *panParameters[k]);
}

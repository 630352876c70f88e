#include "modules/Chorus.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"
#include "modules/QuietInput.h"

#include <cmath>

Chorus::Chorus()
{
    for (int v = 0; v < numLanes; ++v)
    {
        for (int t = 0; t < numTaps; ++t)
        {
            delayLines[v][t].initialise(maxDelay);
            smoothedDelay[v][t] = 0.0275f;
        }
    }

    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Rate", "Rate", true, this));
    inputs.push_back(makeInput("Depth", "Dpth", true, this));
    inputs.push_back(makeMixInput(true, this));

    name = "Chorus";
    abbreviatedName = "Chor";
    colour = colourFromHex("#00dddd");
    polyphonyMode.store(Poly);
}

float Chorus::getTempoSyncedRate() const noexcept
{
    return tempoSyncedRate(tempo.isSynced(), tempo.division(), rate.getValue(), effectBpm(synth));
}

void Chorus::restartLane(int lane) noexcept
{
    for (int t = 0; t < numTaps; ++t)
        lfos[lane][t].phase = tapStartPhases[t];
}

void Chorus::resetPhases() noexcept
{
    for (int v = 0; v < numLanes; ++v)
        restartLane(v);
}

void Chorus::reset()
{
    held.heldCount = 0;
    const float sr = static_cast<float>(getSampleRate());
    const float r = getTempoSyncedRate();
    for (int v = 0; v < numLanes; ++v)
    {
        for (int t = 0; t < numTaps; ++t)
        {
            delayLines[v][t].prepare(sr);
            lfos[v][t] = {sr, r > 0.0f ? r : 0.0f, tapStartPhases[t]};
            smoothedDelay[v][t] = 0.0275f;
            lfoValues[v][t] = 0.0f;
        }
    }
}

void Chorus::handleEvents(double)
{
    held.handle(
        eventQueue, getPolyphonyMode(), retrigger.getValue() != 0.0f, [this](int lane) { restartLane(lane); },
        [this] { resetPhases(); });
}

void Chorus::stepLfos(int lane, float r, SharedSineLFOStep* shared) noexcept
{
    const float clamped = r > 0.0f ? r : 0.0f;
    for (int t = 0; t < numTaps; ++t)
    {
        lfos[lane][t].rate = clamped;
        lfoValues[lane][t] = shared[t].step(lfos[lane][t]);
    }
}

void Chorus::updateDelayTime(int lane, int lfoLane, float d) noexcept
{
    for (int t = 0; t < numTaps; ++t)
    {
        const float target = lfoValues[lfoLane][t] * 0.012499999f * d + 0.0275f;
        const float next = smoothedDelay[lane][t] + (target - smoothedDelay[lane][t]) * 0.015f;
        // A NaN or overflowing depth must not poison the slew for good.
        if (std::isfinite(next))
            smoothedDelay[lane][t] = next;
        delayLines[lane][t].delayTime = clampFinite(smoothedDelay[lane][t], 0.015f, maxDelay);
    }
}

void Chorus::updateAllDelayTimes(const float* depths) noexcept
{
    // updateDelayTime for every lane, over the lane-major taps in one vector pass.
    constexpr int count = numLanes * numTaps;
    const float* __restrict lfo = &lfoValues[0][0];
    float* __restrict smoothed = &smoothedDelay[0][0];
    alignas(64) float depthOfTap[count];
    alignas(64) float times[count];
    for (int i = 0; i < count; ++i)
        depthOfTap[i] = depths[i / numTaps];
    for (int i = 0; i < count; ++i)
    {
        const float target = lfo[i] * 0.012499999f * depthOfTap[i] + 0.0275f;
        const float current = smoothed[i];
        const float next = current + (target - current) * 0.015f;
        // A NaN or overflowing depth must not poison the slew for good.
        const float kept = (next - next) == 0.0f ? next : current;
        smoothed[i] = kept;
        times[i] = clampFinite(kept, 0.015f, maxDelay);
    }
    for (int v = 0; v < numLanes; ++v)
        for (int t = 0; t < numTaps; ++t)
            delayLines[v][t].delayTime = times[v * numTaps + t];
}

StereoSample Chorus::mixTaps(StereoSample in, int lane, int n, float m) noexcept
{
    StereoSample sum;
    for (int t = 0; t < n; ++t)
    {
        const StereoSample y = delayLines[lane][t].process(in);
        sum.left += y.left;
        sum.right += y.right;
    }
    const float k = static_cast<float>(1.0 / n);
    const float dry = 1.0f - m;
    return {sum.left * k * m + in.left * dry, sum.right * k * m + in.right * dry};
}

int Chorus::stepModulation(bool poly) noexcept
{
    const float base = getTempoSyncedRate();
    // Every lane's rate and depth, read once a sample.
    alignas(64) float rates[numLanes];
    alignas(64) float depths[numLanes];
    modulatedLeftLanes(*inputs[rateInput], base, rates);
    modulatedLeftLanes(*inputs[depthInput], depth.getValue(), depths);
    SharedSineLFOStep shared[numTaps];
    if (poly)
    {
        // Lanes whose LFOs run in step (no retrigger, no rate modulation) share one sine per tap.
        for (int v = 0; v < numLanes; ++v)
            stepLfos(v, rates[v], shared);
        updateAllDelayTimes(depths);
    }
    else
    {
        stepLfos(globalLane, rates[globalLane], shared);
        updateDelayTime(globalLane, globalLane, depths[globalLane]);
    }
    return static_cast<int>(clampFinite(voices.getValue(), 1.0f, 4.0f));
}

void Chorus::processSample(double)
{
    const bool bypassed = isBypassed();
    const bool poly = isPoly();
    const Input& mainIn = *inputs[mainInput];
    StereoLanes out = {};
    alignas(64) float mixes[numLanes];
    modulatedLeftLanes(*inputs[mixInput], mix.getValue(), mixes);
    const int n = stepModulation(poly);

    if (poly)
    {
        for (int v = 0; v < numLanes; ++v)
        {
            const StereoValue in = mainIn.getStereoValue({}, v);
            const StereoSample y =
                bypassed ? StereoSample{in.left, in.right} : mixTaps({in.left, in.right}, v, n, mixes[v]);
            out[v][0] = y.left;
            out[v][1] = y.right;
        }
    }
    else
    {
        const StereoSample in{mainIn.getSum(0.0f, 0), mainIn.getSum(0.0f, 1)};
        const StereoSample y = bypassed ? in : mixTaps(in, globalLane, n, mixes[globalLane]);
        out[globalLane][0] = y.left;
        out[globalLane][1] = y.right;
    }
    addToConnections(out);
}

bool Chorus::isAtRest() const noexcept
{
    // With every line silent, silence in mixes to exactly zero out.
    for (const auto& lane : delayLines)
        for (const auto& line : lane)
            if (!line.isSilent())
                return false;
    return true;
}

void Chorus::restRun(const SampleRun& run) noexcept
{
    for (int f = 0; f < run.count; ++f)
    {
        const bool bypassed = isBypassed();
        const bool poly = isPoly();
        const int n = stepModulation(poly);
        if (bypassed)
            continue;
        for (int v = poly ? 0 : globalLane; v < numLanes; ++v)
            for (int t = 0; t < n; ++t)
                delayLines[v][t].skip(1);
    }
}

juce::ValueTree Chorus::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "Chorus", nullptr);
    saveParameter(tree, "rate", rate);
    saveParameter(tree, "depth", depth);
    saveParameter(tree, "mix", mix);
    saveParameter(tree, "voices", voices);
    saveParameter(tree, "retrigger", retrigger);
    tree.setProperty("tempoSynced", tempo.isSynced() ? 1 : 0, nullptr);
    tree.setProperty("noteDivision", static_cast<int>(tempo.division()), nullptr);
    return tree;
}

void Chorus::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreParameter(tree, "rate", rate);
    restoreParameter(tree, "depth", depth);
    restoreParameter(tree, "mix", mix);
    restoreParameter(tree, "voices", voices);
    restoreParameter(tree, "retrigger", retrigger);
    loadTempoFields(tree, tempo);
}

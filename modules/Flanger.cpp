#include "modules/Flanger.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"

#include <cmath>

Flanger::Flanger()
{
    for (auto& line : delayLines)
        line.initialise(maxDelay);
    for (float& d : smoothedDelay)
        d = 0.002f;

    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Rate", "Rate", true, this));
    inputs.push_back(makeInput("Depth", "Dpth", true, this));
    inputs.push_back(makeInput("Feedback", "Fdbk", true, this));
    inputs.push_back(makeMixInput(true, this));

    name = "Flanger";
    abbreviatedName = "Flngr";
    colour = colourFromHex("#00ffcc");
    polyphonyMode.store(Mono);
}

float Flanger::getTempoSyncedRate() const noexcept
{
    return tempoSyncedRate(tempo.isSynced(), tempo.division(), rate.getValue(), effectBpm(synth));
}

void Flanger::reset()
{
    held.heldCount = 0;
    const float sr = static_cast<float>(getSampleRate());
    const float r = getTempoSyncedRate();
    for (int v = 0; v < numLanes; ++v)
    {
        smoothedDelay[v] = 0.002f;
        lfoValues[v] = 0.0f;
        feedbackState[v] = {};
        delayLines[v].prepare(sr);
        lfos[v] = {sr, r > 0.0f ? r : 0.0f, 0.0f};
    }
}

void Flanger::handleEvents(double)
{
    held.handle(
        eventQueue, getPolyphonyMode(), retrigger.getValue() != 0.0f, [this](int lane) { lfos[lane].phase = 0.0f; },
        [this]
        {
            for (auto& lfo : lfos)
                lfo.phase = 0.0f;
        });
}

void Flanger::updateDelayTime(int lane, int lfoLane) noexcept
{
    const float d = inputs[depthInput]->getValue(depth.getValue(), lane, 0);
    const float target = lfoValues[lfoLane] * 0.001997396f * d + 0.0020026043f;
    const float next = smoothedDelay[lane] + (target - smoothedDelay[lane]) * 0.015f;
    // A NaN or overflowing depth must not poison the slew for good.
    if (std::isfinite(next))
        smoothedDelay[lane] = next;
    delayLines[lane].delayTime = clampFinite(smoothedDelay[lane], 5.2083333e-6f, maxDelay);
}

StereoSample Flanger::processDelay(StereoSample in, int lane) noexcept
{
    StereoSample& fbState = feedbackState[lane];
    const StereoSample wet = delayLines[lane].process({in.left + fbState.left, in.right + fbState.right});
    // Beyond unity gain the loop would grow without bound.
    const float fb = clampFinite(inputs[feedbackInput]->getValue(feedback.getValue(), lane, 0), -1.0f, 1.0f);
    fbState = {wet.left * fb, wet.right * fb};
    const float m = inputs[mixInput]->getValue(mix.getValue(), lane, 0);
    return {wet.left * m + in.left, wet.right * m + in.right};
}

void Flanger::stepModulation(bool poly) noexcept
{
    const float base = getTempoSyncedRate();
    const Input& rateIn = *inputs[rateInput];
    if (poly)
    {
        // Lanes whose LFOs run in step share one sine.
        SharedSineLFOStep shared;
        for (int v = 0; v < numLanes; ++v)
        {
            const float r = rateIn.getValue(base, v, 0);
            lfos[v].rate = r > 0.0f ? r : 0.0f;
            lfoValues[v] = shared.step(lfos[v]);
        }
        for (int v = 0; v < numLanes; ++v)
            updateDelayTime(v, v);
        return;
    }
    const float r = rateIn.getValue(base, globalLane, 0);
    lfos[globalLane].rate = r > 0.0f ? r : 0.0f;
    lfoValues[globalLane] = lfos[globalLane].step();
    updateDelayTime(globalLane, globalLane);
}

void Flanger::processSample(double)
{
    const bool bypassed = isBypassed();
    const bool poly = isPoly();
    const Input& mainIn = *inputs[mainInput];
    StereoLanes out = {};
    stepModulation(poly);

    if (poly)
    {
        for (int v = 0; v < numLanes; ++v)
        {
            const StereoValue in = mainIn.getStereoValue({}, v);
            const StereoSample y = bypassed ? StereoSample{in.left, in.right} : processDelay({in.left, in.right}, v);
            out[v][0] = y.left;
            out[v][1] = y.right;
        }
    }
    else
    {
        const StereoSample in{mainIn.getSum(0.0f, 0), mainIn.getSum(0.0f, 1)};
        const StereoSample y = bypassed ? in : processDelay(in, globalLane);
        out[globalLane][0] = y.left;
        out[globalLane][1] = y.right;
    }
    addToConnections(out);
}

bool Flanger::isAtRest() const noexcept
{
    // Silent lines and no feedback left: silence in gives exactly zero out.
    for (int v = 0; v < numLanes; ++v)
        if (!delayLines[v].isSilent() || feedbackState[v].left != 0.0f || feedbackState[v].right != 0.0f)
            return false;
    return true;
}

void Flanger::restRun(const SampleRun& run) noexcept
{
    for (int f = 0; f < run.count; ++f)
    {
        const bool bypassed = isBypassed();
        const bool poly = isPoly();
        stepModulation(poly);
        if (bypassed)
            continue;
        for (int v = poly ? 0 : globalLane; v < numLanes; ++v)
            delayLines[v].skip(1);
    }
}

juce::ValueTree Flanger::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "Flanger", nullptr);
    saveParameter(tree, "rate", rate);
    saveParameter(tree, "depth", depth);
    saveParameter(tree, "feedback", feedback);
    saveParameter(tree, "mix", mix);
    saveParameter(tree, "retrigger", retrigger);
    tree.setProperty("tempoSynced", tempo.isSynced() ? 1 : 0, nullptr);
    tree.setProperty("noteDivision", static_cast<int>(tempo.division()), nullptr);
    return tree;
}

void Flanger::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreParameter(tree, "rate", rate);
    restoreParameter(tree, "depth", depth);
    restoreParameter(tree, "feedback", feedback);
    restoreParameter(tree, "mix", mix);
    restoreParameter(tree, "retrigger", retrigger);
    loadTempoFields(tree, tempo);
}

#include "modules/Phaser.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"
#include "modules/QuietInput.h"
#include "modules/SameBits.h"

#include <cmath>

Phaser::Phaser()
{
    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Rate", "Rate", true, this));
    inputs.push_back(makeInput("Depth", "Dpth", true, this));
    inputs.push_back(makeInput("Frequency", "Freq", true, this));
    inputs.push_back(makeFeedbackInput(true, this));
    inputs.push_back(makeMixInput(true, this));

    name = "Phaser";
    abbreviatedName = "Phas";
    colour = colourFromHex("#7499ff");
    polyphonyMode.store(Mono);
}

void Phaser::reset()
{
    const float sr = static_cast<float>(getSampleRate());
    const float r = rate.getValue();
    for (int v = 0; v < numLanes; ++v)
    {
        for (auto& s : stages[v])
            s = {};
        lfos[v] = {sr, r > 0.0f ? r : 0.0f, 0.0f};
        lfoPhases[v] = 0.0f;
        feedbackState[v] = {};
    }
    held.heldCount = 0;
}

void Phaser::handleEvents(double)
{
    held.handle(
        eventQueue, getPolyphonyMode(), retrigger.getValue() != 0.0f, [this](int lane) { lfos[lane].phase = 0.0f; },
        [this]
        {
            for (auto& lfo : lfos)
                lfo.phase = 0.0f;
        });
}

void Phaser::computeCorners(const CornerKey& key) noexcept
{
    for (int i = 0; i < numStages; ++i)
    {
        const float o = static_cast<float>(i) * key.spread / 7.0f + key.lfoPhase;
        const float f = o - std::floor(o);
        const float w = static_cast<float>((std::sin(2.0 * 3.141592653589793 * static_cast<double>(f)) + 1.0) * 0.5);
        const float fc = w * key.range + key.low;
        const float angle = static_cast<float>(3.141592653589793 * static_cast<double>(fc / key.nyquist));
        const float t = static_cast<float>(std::tan(static_cast<double>(angle) * 0.5));
        const float a = static_cast<float>((1.0 - static_cast<double>(t)) / (static_cast<double>(t) + 1.0));
        // NaN (from non-finite inputs) lands on a bound too, keeping every stage stable.
        cornerCoefficients[i] = clampFinite(a, -0.999f, 0.999f);
    }
    cornerKey = key;
    cornersValid = true;
}

void Phaser::setCorners(int lane, float dep, float freq) noexcept
{
    const double sr = getSampleRate();
    // 2^depth, kept for the depth last seen.
    if (!sameBits(dep, spanDepth))
    {
        spanDepth = dep;
        span = std::pow(2.0f, dep);
    }
    const float lowRaw = freq / span;
    const float highRaw = freq * span;
    const float low = lowRaw > 20.0f ? lowRaw : 20.0f;
    const float highLimit = static_cast<float>(0.49 * sr);
    const float high = highRaw < highLimit ? highRaw : highLimit;
    const float range = high - low;
    const float nyquist = static_cast<float>(0.5 * sr);
    const float s2 = phaseSpread.getValue() * phaseSpread.getValue();

    // The corners are a pure function of these values; lanes sweeping in step (the usual case)
    // share them, so the sines and tangents run once a sample, not once a lane.
    const CornerKey key{lfoPhases[lane], s2, range, low, nyquist};
    if (!cornersValid || !sameBits(key.lfoPhase, cornerKey.lfoPhase) || !sameBits(key.spread, cornerKey.spread) ||
        !sameBits(key.range, cornerKey.range) || !sameBits(key.low, cornerKey.low) ||
        !sameBits(key.nyquist, cornerKey.nyquist))
        computeCorners(key);
    AllpassStage* st = stages[lane];
    for (int i = 0; i < numStages; ++i)
        st[i].coefficient = cornerCoefficients[i];
}

void Phaser::updateLfoRate(int lane) noexcept
{
    const float base = tempoSyncedRate(tempo.isSynced(), tempo.division(), rate.getValue(), effectBpm(synth));
    const float r = modulatedValue(*inputs[rateInput], base, lane, 0);
    SineLFO& lfo = lfos[lane];
    if (std::abs(static_cast<double>(lfo.rate) - static_cast<double>(r)) > 1e-6)
        lfo.rate = r > 0.0f ? r : 0.0f;
}

StereoSample Phaser::processVoice(StereoSample in, int lane) noexcept
{
    updateLfoRate(lane);
    const float dep = modulatedValue(*inputs[depthInput], depth.getValue(), lane, 0);
    const float freq = modulatedValue(*inputs[frequencyInput], frequency.getValue(), lane, 0);
    // Beyond unity gain the loop would grow without bound.
    const float fb = clampFinite(modulatedValue(*inputs[feedbackInput], feedback.getValue(), lane, 0), -1.0f, 1.0f);
    const float m = modulatedValue(*inputs[mixInput], mix.getValue(), lane, 0);

    AllpassStage* st = stages[lane];
    setCorners(lane, dep, freq);

    float x[2] = {fb * feedbackState[lane].left + in.left, fb * feedbackState[lane].right + in.right};
    for (float& c : x)
        if (!std::isfinite(c))
            c = 0.0f;
    for (int i = 0; i < numStages; ++i)
    {
        const float a = st[i].coefficient;
        for (int c = 0; c < 2; ++c)
        {
            const float y = a * st[i].y1[c] + (x[c] * (-a) + st[i].x1[c]);
            st[i].x1[c] = x[c];
            st[i].y1[c] = y;
            x[c] = y;
        }
    }
    feedbackState[lane] = {x[0], x[1]};
    const float dry = static_cast<float>(1.0 - static_cast<double>(m));
    return {x[0] * m + in.left * dry, x[1] * m + in.right * dry};
}

void Phaser::processSample(double)
{
    const bool bypassed = isBypassed();
    const Input& mainIn = *inputs[mainInput];
    StereoLanes out = {};

    if (isPoly())
    {
        for (int v = 0; v < numLanes; ++v)
        {
            lfos[v].advance();
            lfoPhases[v] = lfos[v].phase;
        }
        for (int v = 0; v < numLanes; ++v)
        {
            const StereoValue in = mainIn.getStereoValue({}, v);
            const StereoSample y = bypassed ? StereoSample{in.left, in.right} : processVoice({in.left, in.right}, v);
            out[v][0] = y.left;
            out[v][1] = y.right;
        }
    }
    else
    {
        lfos[globalLane].advance();
        lfoPhases[globalLane] = lfos[globalLane].phase;
        const StereoSample in{mainIn.getSum(0.0f, 0), mainIn.getSum(0.0f, 1)};
        const StereoSample y = bypassed ? in : processVoice(in, globalLane);
        out[globalLane][0] = y.left;
        out[globalLane][1] = y.right;
    }
    addToConnections(out);
}

bool Phaser::isAtRest() const noexcept
{
    // All-pass and feedback states at zero: silence in gives exactly zero out.
    for (int v = 0; v < numLanes; ++v)
    {
        if (feedbackState[v].left != 0.0f || feedbackState[v].right != 0.0f)
            return false;
        for (const auto& s : stages[v])
            if (s.x1[0] != 0.0f || s.x1[1] != 0.0f || s.y1[0] != 0.0f || s.y1[1] != 0.0f)
                return false;
    }
    return true;
}

void Phaser::restRun(const SampleRun& run) noexcept
{
    for (int f = 0; f < run.count; ++f)
    {
        const bool bypassed = isBypassed();
        const int first = isPoly() ? 0 : globalLane;
        for (int v = first; v < numLanes; ++v)
        {
            lfos[v].advance();
            lfoPhases[v] = lfos[v].phase;
        }
        if (!bypassed)
            for (int v = first; v < numLanes; ++v)
                updateLfoRate(v);
    }
}

juce::ValueTree Phaser::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "Phaser", nullptr);
    saveParameter(tree, "rate", rate);
    saveParameter(tree, "depth", depth);
    saveParameter(tree, "frequency", frequency);
    saveParameter(tree, "feedback", feedback);
    saveParameter(tree, "mix", mix);
    saveParameter(tree, "phaseSpread", phaseSpread);
    saveParameter(tree, "retrigger", retrigger);
    tree.setProperty("tempoSynced", tempo.isSynced() ? 1 : 0, nullptr);
    tree.setProperty("noteDivision", static_cast<int>(tempo.division()), nullptr);
    return tree;
}

void Phaser::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreParameter(tree, "rate", rate);
    restoreParameter(tree, "depth", depth);
    restoreParameter(tree, "frequency", frequency);
    restoreParameter(tree, "feedback", feedback);
    restoreParameter(tree, "mix", mix);
    restoreParameter(tree, "phaseSpread", phaseSpread);
    restoreParameter(tree, "retrigger", retrigger);
    loadTempoFields(tree, tempo);
}

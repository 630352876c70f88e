#include "modules/ClipDistortion.h"

#include "engine/ColourHex.h"
#include "modules/ClampHiFirst.h"

#include <algorithm>
#include <cmath>

namespace
{
// A non-finite value entering the sections would stay in their states for good (0 × NaN is NaN
// even with b = 0): it counts as silence instead, so the next finite sample sounds again.
inline float finiteOrZero(float x) noexcept
{
    return x - x == 0.0f ? x : 0.0f;
}
} // namespace

ClipDistortion::ClipDistortion()
{
    outputFilterMode.setListener(
        [this](float value)
        {
            const int m = static_cast<int>(value);
            requestedMode.store(m == 0 ? svfLowPass : (m == 1 ? svfBandPass : svfHighPass), std::memory_order_release);
        });
    applyFilterMode();
    name = "Clip Distortion";
    abbreviatedName = "Clip";
    colour = colourFromHex("#9432bd");
    polyphonyMode.store(Mono);
    initialiseInputs();
}

ClipDistortion::~ClipDistortion() = default;

void ClipDistortion::initialiseInputs()
{
    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Gain", "Gain", true, this));
    inputs.push_back(makeInput("Mix", "Mix", true, this));
    inputs.push_back(makeInput("Cutoff", "Cut", true, this));
    inputs.push_back(makeInput("Q", "Q", true, this));
}

void ClipDistortion::applyFilterMode() noexcept
{
    const int32_t m = requestedMode.load(std::memory_order_acquire);
    if (m == appliedMode)
        return;
    appliedMode = m;
    for (auto& f : filters)
    {
        f.mode = m;
        f.update();
    }
}

void ClipDistortion::reset()
{
    silentSinceReset = true;
    for (auto& lane : previousDriven)
        lane[0] = lane[1] = 0.0f;

    // b = exp(-2π f) with f in hertz: zero at any rate, so the sections pass their samples
    // unchanged and the clipper's output is the tangent of the driven current sample.
    const float f = static_cast<float>(getSampleRate() * 0.5);
    for (auto* sections : {&preSections, &postSections})
        for (auto& lane : *sections)
            for (auto& s : lane)
            {
                s.stateL = s.stateR = 0.0f;
                if (f != s.cutoff)
                {
                    s.cutoff = f;
                    const double b = std::exp(-6.283185307179586 * static_cast<double>(f));
                    s.b = static_cast<float>(b);
                    s.a = static_cast<float>(1.0 - b);
                }
            }

    applyFilterMode();
    const float rate = std::max(static_cast<float>(getSampleRate()), 1.0f);
    for (auto& filter : filters)
    {
        filter.sampleRate = rate;
        filter.update();
        filter.clearState();
    }
}

StereoValue ClipDistortion::clip(StereoValue pair, int v) noexcept
{
    const float drive = finiteOrZero(clampHiFirst(inputs[1]->getValue(gain, v, 0), 1.0f, 30.0f));
    float eL = finiteOrZero(pair.left * drive);
    float eR = finiteOrZero(pair.right * drive);
    float mL = finiteOrZero(eL - (eL - previousDriven[v][0]) * 0.5f);
    float mR = finiteOrZero(eR - (eR - previousDriven[v][1]) * 0.5f);
    previousDriven[v][0] = eL;
    previousDriven[v][1] = eR;

    for (auto& s : preSections[v])
    {
        s.run(mL, eL, s.stateL);
        s.run(mR, eR, s.stateR);
    }
    mL = std::tanh(mL);
    mR = std::tanh(mR);
    eL = std::tanh(eL);
    eR = std::tanh(eR);
    for (auto& s : postSections[v])
    {
        s.run(mL, eL, s.stateL);
        s.run(mR, eR, s.stateR);
    }
    return {eL, eR};
}

StereoValue ClipDistortion::filterOutput(StereoValue pair, int v) noexcept
{
    const float half = static_cast<float>(getSampleRate()) * 0.5f;
    const float u = inputs[3]->getValue(0.0f, v, 0);
    const float fc = clampHiFirst((u == 0.0f ? 1.0f : std::exp2(u)) * outputFilterCutoff.getValue(), 20.0f, half);
    const float qv = clampHiFirst(inputs[4]->getValue(outputFilterQ, v, 0), 0.05f, 20.0f);
    StereoSVF& f = filters[v];
    f.setCutoff(fc);
    f.setQ(qv);
    return f.process(pair);
}

void ClipDistortion::processSample(double)
{
    applyFilterMode();

    const Input& main = *inputs[0];
    const Input& mixIn = *inputs[2];
    const bool bypassed = isBypassed();

    if (isPoly())
    {
        const bool pre = outputFilterPosition.getValue() == static_cast<float>(filterPre);
        alignas(64) StereoLanes out;
        for (int v = 0; v < numLanes; ++v)
        {
            const StereoValue dry{main.lanes[v][0], main.lanes[v][1]};
            if (bypassed)
            {
                out[v][0] = dry.left;
                out[v][1] = dry.right;
                continue;
            }
            const StereoValue wet = pre ? clip(filterOutput(dry, v), v) : filterOutput(clip(dry, v), v);
            const float m = mixIn.getValue(mix, v, 0);
            const float dryShare = static_cast<float>(1.0 - static_cast<double>(m));
            out[v][0] = wet.left * m + dry.left * dryShare;
            out[v][1] = wet.right * m + dry.right * dryShare;
        }
        addToConnections(out);
        return;
    }

    const StereoValue dry{main.getSum(0.0f, 0), main.getSum(0.0f, 1)};
    if (bypassed)
    {
        addLaneToConnections(globalLane, dry.left, dry.right);
        return;
    }
    const StereoValue wet = filterOutput(clip(dry, globalLane), globalLane);
    const float m = mixIn.getSum(mix, 0);
    const float dryShare = static_cast<float>(1.0 - static_cast<double>(m));
    addLaneToConnections(globalLane, wet.left * m + dry.left * dryShare, wet.right * m + dry.right * dryShare);
}

namespace
{
struct Key
{
    const char* name;
    Parameter ClipDistortion::*parameter;
};

constexpr Key keys[] = {
    {"gain", &ClipDistortion::gain},
    {"mix", &ClipDistortion::mix},
    {"outputFilterCutoff", &ClipDistortion::outputFilterCutoff},
    {"outputFilterQ", &ClipDistortion::outputFilterQ},
    {"outputFilterMode", &ClipDistortion::outputFilterMode},
    {"outputFilterPosition", &ClipDistortion::outputFilterPosition},
};
} // namespace

juce::ValueTree ClipDistortion::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "ClipDistortion", nullptr);
    for (const auto& k : keys)
        tree.setProperty(k.name, static_cast<double>((this->*k.parameter).getValue()), nullptr);
    return tree;
}

void ClipDistortion::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    for (const auto& k : keys)
    {
        Parameter& p = this->*k.parameter;
        p.setValue(static_cast<float>(static_cast<double>(tree.getProperty(k.name, p.defaultValue))));
    }
}

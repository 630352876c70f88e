#include "modules/DigitalReverb.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"
#include "modules/QuietInput.h"
#include "modules/TempoSync.h"

#include <cmath>

namespace
{
constexpr float defaultDiffuserTimes[DigitalReverb::numChannels] = {0.0037f, 0.0059f, 0.0083f, 0.0112f,
                                                                    0.0149f, 0.0187f, 0.0235f, 0.0279f};
constexpr float defaultFdnTimes[DigitalReverb::numChannels] = {0.031f, 0.037f, 0.043f, 0.052f,
                                                               0.061f, 0.073f, 0.089f, 0.109f};
// Decay times are held where every feedback gain stays below 1: at or below 0 the gains would
// reach or pass 1 and the network would grow without limit.
constexpr float minDecayTime = 0.001f;
constexpr float maxDecayTime = 100.0f;
} // namespace

void DigitalReverb::StereoOnePole::setCutoff(float fc, float sampleRate) noexcept
{
    cutoff = fc;
    b = static_cast<float>(
        std::exp(-2.0 * 3.141592653589793 * static_cast<double>(fc) / static_cast<double>(sampleRate)));
    a = 1.0f - b;
}

DigitalReverb::DigitalReverb()
{
    const std::string prefix = "reverb" + std::to_string(id);
    for (int i = 0; i < numChannels; ++i)
    {
        diffuserTimes[i] = Parameter(prefix + "diff_t" + std::to_string(i), 0.0f, 0.03f, defaultDiffuserTimes[i]);
        fdnTimes[i] = Parameter(prefix + "fdn_t" + std::to_string(i), 0.0f, 0.12f, defaultFdnTimes[i]);
    }
    for (auto& lane : fdnLines)
        for (auto& line : lane)
            line.initialise(fdnMaxDelay);

    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Dry", "Dry", true, this));
    inputs.push_back(makeInput("Wet", "Wet", true, this));
    inputs.push_back(makeInput("Time", "Time", true, this));
    inputs.push_back(makeInput("AP Cutoff", "APCut", true, this));
    inputs.push_back(makeInput("AP Q", "AP Q", true, this));
    inputs.push_back(makeInput("LP Cutoff", "LPCut", true, this));
    for (int i = 0; i < numChannels; ++i)
        inputs.push_back(
            makeInput(("Diffuser Time " + std::to_string(i)).c_str(), ("DT" + std::to_string(i)).c_str(), true, this));
    for (int i = 0; i < numChannels; ++i)
        inputs.push_back(
            makeInput(("FDN Time " + std::to_string(i)).c_str(), ("FT" + std::to_string(i)).c_str(), true, this));

    // The all-pass corner and quality reach the filters through processing, which compares them
    // with each filter's own every sample; only the modulation switch needs a listener.
    modulateDiffuserDelays.setListener(
        [this](float v)
        {
            for (auto& stage : stages)
                stage.modulate.store(v != 0.0f, std::memory_order_relaxed);
        });

    polyphonyMode.store(Mono);
    name = "Digital Reverb";
    abbreviatedName = "DRvb";
    colour = colourFromHex("#8b5cf6");
}

void DigitalReverb::reset()
{
    const float sr = static_cast<float>(getSampleRate());
    float delays[numChannels];
    for (int i = 0; i < numChannels; ++i)
        delays[i] = diffuserTimes[i].getValue();

    auto generator = ShuffleGenerator::reserveShared(numStages * 15);
    for (auto& stage : stages)
        stage.reset(sr, modulateDiffuserDelays.getValue() != 0.0f, delays, apCutoff.getValue(), apQ.getValue(),
                    generator);

    for (int v = 0; v < numLanes; ++v)
    {
        for (int k = 0; k < numChannels; ++k)
        {
            fdnLines[v][k].prepare(sr);
            fdnLines[v][k].delayTime = fdnTimes[k].getValue();
            feedback[v][k] = {};
            StereoOnePole& damping = dampingFilters[v][k];
            damping.setCutoff(lpCutoff.getValue(), sr);
            damping.yLeft = damping.yRight = 0.0f;
            lastDelaySamples[v][k] = -1.0f;
            gains[v][k] = 1.0f;
        }
        lastDecayTime[v] = -1.0f;
    }
    nyquist = sr * 0.5f;
}

void DigitalReverb::processVoice(StereoSample in, int lane) noexcept
{
    StereoSample* signal = diffuserSignal[lane];
    StereoSample acc[numChannels];
    for (int k = 0; k < numChannels; ++k)
        signal[k] = lineOutputs[lane][k] = acc[k] = in;

    const float apC = clampFinite(modulatedValue(*inputs[apCutoffInput], apCutoff.getValue(), lane, 0), 20.0f, nyquist);
    const float apQValue = clampFinite(modulatedValue(*inputs[apQInput], apQ.getValue(), lane, 0), 0.1f, 10.0f);
    const float lpC = clampFinite(modulatedValue(*inputs[lpCutoffInput], lpCutoff.getValue(), lane, 0), 20.0f, nyquist);

    const float stageCount = diffusionStages.getValue();
    SharedSineLFOStep shared[numChannels];
    for (int s = 0; s < numStages && static_cast<float>(s) < stageCount; ++s)
    {
        stages[s].process(signal, lane, apC, apQValue, shared);
        for (int k = 0; k < numChannels; ++k)
        {
            acc[k].left += signal[k].left;
            acc[k].right += signal[k].right;
        }
    }

    const float T =
        clampFinite(modulatedValue(*inputs[timeInput], time.getValue(), lane, 0), minDecayTime, maxDecayTime);
    const bool decayChanged = T != lastDecayTime[lane];
    if (decayChanged)
        lastDecayTime[lane] = T;

    const float sr = static_cast<float>(getSampleRate());
    constexpr float ln001 = -6.9077552789821368f;
    StereoSample* fb = feedback[lane];
    for (int k = 0; k < numChannels; ++k)
    {
        ModulatedDelayLine& line = fdnLines[lane][k];
        line.delayTime = fdnDelays[k];
        const StereoSample r = line.process({fb[k].left + acc[k].left, fb[k].right + acc[k].right});

        const float R = line.delayInSamples();
        if (decayChanged || R != lastDelaySamples[lane][k])
        {
            lastDelaySamples[lane][k] = R;
            // A line shorter than one sample still recirculates: count it as one, so its gain
            // stays below 1 too.
            const float effective = R > 1.0f ? R : 1.0f;
            gains[lane][k] = std::exp(effective * ln001 / (T * sr));
        }

        StereoOnePole& damping = dampingFilters[lane][k];
        if (damping.cutoff != lpC)
            damping.setCutoff(lpC, sr);
        const float g = gains[lane][k];
        fb[k] = damping.process({r.left * g, r.right * g});
        lineOutputs[lane][k] = r;
    }

    StereoSample sum;
    for (int k = 0; k < numChannels; ++k)
    {
        sum.left += fb[k].left;
        sum.right += fb[k].right;
    }
    for (int k = 0; k < numChannels; ++k)
    {
        fb[k].left -= 0.25f * sum.left;
        fb[k].right -= 0.25f * sum.right;
    }
}

void DigitalReverb::takeDelayTimes() noexcept
{
    for (int i = 0; i < numChannels; ++i)
    {
        const float t = modulatedValue(*inputs[static_cast<size_t>(firstDiffuserTimeInput + i)],
                                       diffuserTimes[i].getValue(), globalLane, 0);
        for (auto& stage : stages)
            stage.baseDelays[i] = t;
        fdnDelays[i] =
            modulatedValue(*inputs[static_cast<size_t>(firstFdnTimeInput + i)], fdnTimes[i].getValue(), globalLane, 0);
    }
}

bool DigitalReverb::isAtRest() const noexcept
{
    // Every line silent and every filter and feedback path at zero: silence in gives zero out.
    for (int v = 0; v < numLanes; ++v)
        for (int k = 0; k < numChannels; ++k)
        {
            const StereoOnePole& d = dampingFilters[v][k];
            if (!fdnLines[v][k].isSilent() || feedback[v][k].left != 0.0f || feedback[v][k].right != 0.0f ||
                d.yLeft != 0.0f || d.yRight != 0.0f)
                return false;
        }
    for (const auto& stage : stages)
        for (int v = 0; v < numLanes; ++v)
            for (int i = 0; i < numChannels; ++i)
            {
                const AllpassBiquad& ap = stage.allpasses[v][i];
                if (!stage.lines[v][i].isSilent() || ap.s1.left != 0.0f || ap.s1.right != 0.0f || ap.s2.left != 0.0f ||
                    ap.s2.right != 0.0f)
                    return false;
            }
    return true;
}

void DigitalReverb::restRun(const SampleRun& run) noexcept
{
    for (int f = 0; f < run.count; ++f)
    {
        takeDelayTimes();
        if (isBypassed())
            continue;
        // processVoice's moves in silence: each processed lane steps every heard stage's LFOs (a
        // shared step leaves the phase an own step would) and moves every line one position.
        for (int lane = isPoly() ? 0 : globalLane; lane < numLanes; ++lane)
        {
            const float stageCount = diffusionStages.getValue();
            for (int s = 0; s < numStages && static_cast<float>(s) < stageCount; ++s)
                for (int i = 0; i < numChannels; ++i)
                {
                    stages[s].lfos[i].advance();
                    stages[s].lines[lane][i].skip(1);
                }
            for (int k = 0; k < numChannels; ++k)
                fdnLines[lane][k].skip(1);
        }
    }
}

void DigitalReverb::processSample(double)
{
    const Input& mainIn = *inputs[mainInput];
    takeDelayTimes();

    const bool bypassed = isBypassed();
    StereoLanes out = {};
    auto render = [&](int lane, StereoSample in)
    {
        if (bypassed)
        {
            out[lane][0] = in.left;
            out[lane][1] = in.right;
            return;
        }
        processVoice(in, lane);
        StereoSample wet;
        for (const auto& s : lineOutputs[lane])
        {
            wet.left += s.left;
            wet.right += s.right;
        }
        const float dryGain = modulatedValue(*inputs[dryInput], dryMix.getValue(), lane, 0);
        const float wetGain = modulatedValue(*inputs[wetInput], wetMix.getValue(), lane, 0);
        out[lane][0] = wet.left * 0.125f * wetGain + in.left * dryGain;
        out[lane][1] = wet.right * 0.125f * wetGain + in.right * dryGain;
    };

    if (isPoly())
    {
        for (int v = 0; v < numLanes; ++v)
        {
            const StereoValue in = mainIn.getStereoValue({}, v);
            render(v, {in.left, in.right});
        }
    }
    else
    {
        render(globalLane, {mainIn.getSum(0.0f, 0), mainIn.getSum(0.0f, 1)});
    }
    addToConnections(out);
}

juce::ValueTree DigitalReverb::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "DigitalReverb", nullptr);
    saveParameter(tree, "time", time);
    saveParameter(tree, "dryMix", dryMix);
    saveParameter(tree, "wetMix", wetMix);
    saveParameter(tree, "diffusionStages", diffusionStages);
    saveParameter(tree, "allpassCutoff", apCutoff);
    saveParameter(tree, "allpassQ", apQ);
    saveParameter(tree, "lowpassCutoff", lpCutoff);
    for (int i = 0; i < numChannels; ++i)
        saveParameter(tree, ("diffuserTime" + std::to_string(i)).c_str(), diffuserTimes[i]);
    for (int i = 0; i < numChannels; ++i)
        saveParameter(tree, ("fdnTime" + std::to_string(i)).c_str(), fdnTimes[i]);
    saveParameter(tree, "modulateDiffuserDelays", modulateDiffuserDelays);
    return tree;
}

void DigitalReverb::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreParameter(tree, "time", time);
    restoreParameter(tree, "dryMix", dryMix);
    restoreParameter(tree, "wetMix", wetMix);
    restoreParameter(tree, "diffusionStages", diffusionStages);
    restoreParameter(tree, "allpassCutoff", apCutoff);
    restoreParameter(tree, "allpassQ", apQ);
    restoreParameter(tree, "lowpassCutoff", lpCutoff);
    for (int i = 0; i < numChannels; ++i)
        restoreParameter(tree, ("diffuserTime" + std::to_string(i)).c_str(), diffuserTimes[i]);
    for (int i = 0; i < numChannels; ++i)
        restoreParameter(tree, ("fdnTime" + std::to_string(i)).c_str(), fdnTimes[i]);
    // Trees from before the switch existed load with the modulation off.
    if (tree.hasProperty("modulateDiffuserDelays"))
        restoreParameter(tree, "modulateDiffuserDelays", modulateDiffuserDelays);
    else
        modulateDiffuserDelays.setValue(0.0f);
}

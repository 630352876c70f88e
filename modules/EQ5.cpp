#include "modules/EQ5.h"

#include "engine/ColourHex.h"

#include <algorithm>
#include <cmath>

namespace
{
inline float clampHiFirst(float x, float lo, float hi) noexcept
{
    return x > hi ? hi : (x < lo ? lo : x);
}

constexpr int32_t bandModes[EQ5::numBands] = {svfHighPass, svfLowShelf, svfPeak, svfHighShelf, svfLowPass};

inline float octaves(float u) noexcept
{
    return u == 0.0f ? 1.0f : std::exp2(u);
}
} // namespace

EQ5::EQ5()
{
    for (auto& lane : bands)
        for (int b = 0; b < numBands; ++b)
        {
            lane[b].mode = bandModes[b];
            lane[b].update();
        }
    for (int v = 0; v < numLanes; ++v)
    {
        lastLevel[v] = 0.0f;
        lastFactor[v] = 1.0f;
    }
    name = "5-band EQ";
    abbreviatedName = "EQ5";
    colour = colourFromHex("#ab1800");
    polyphonyMode.store(Poly);
    initialiseInputs();
}

EQ5::~EQ5() = default;

void EQ5::initialiseInputs()
{
    static const char* const names[][2] = {
        {"Main", "Main"},
        {"Gain", "Gain"},
        {"High Pass Cutoff", "HP Cut"},
        {"Low Shelf Cutoff", "LS Cut"},
        {"Peak Cutoff", "Pk Cut"},
        {"High Shelf Cutoff", "HS Cut"},
        {"Low Pass Cutoff", "LP Cut"},
        {"High Pass Q", "HP Q"},
        {"Low Shelf Q", "LS Q"},
        {"Peak Q", "Pk Q"},
        {"High Shelf Q", "HS Q"},
        {"Low Pass Q", "LP Q"},
        {"Low Shelf Gain", "LS Gain"},
        {"Peak Gain", "Pk Gain"},
        {"High Shelf Gain", "HS Gain"},
    };
    for (int i = 0; i < 15; ++i)
        inputs.push_back(makeInput(names[i][0], names[i][1], i != 0, this));
}

void EQ5::reset()
{
    const float rate = std::max(static_cast<float>(getSampleRate()), 1.0f);
    for (auto& lane : bands)
        for (auto& band : lane)
        {
            band.sampleRate = rate;
            band.update();
            band.clearState();
        }
}

StereoValue EQ5::processVoice(StereoValue pair, int v) noexcept
{
    const Parameter* const cutoffs[numBands] = {&cutoffHP, &cutoffLS, &cutoffPeak, &cutoffHS, &cutoffLP};
    const Parameter* const qs[numBands] = {&qHP, &qLS, &qPeak, &qHS, &qLP};
    const Parameter* const gains[numBands] = {nullptr, &gainLS, &gainPeak, &gainHS, nullptr};
    const float half = static_cast<float>(getSampleRate()) * 0.5f;

    for (int b = 0; b < numBands; ++b)
    {
        StereoSVF& band = bands[v][b];
        bool changed = false;

        const float fc = clampHiFirst(octaves(inputs[static_cast<size_t>(cutoffInput + b)]->getValue(0.0f, v, 0)) *
                                          cutoffs[b]->getValue(),
                                      1.0f, half);
        if (fc != band.cutoff)
        {
            band.cutoff = clampHiFirst(fc, 1.0f, band.sampleRate * 0.5f);
            changed = true;
        }
        // The Q input scales Q in octaves; the clamped value is compared, so a Q held at a
        // limit does not recompute every sample.
        const float qv = clampHiFirst(
            octaves(inputs[static_cast<size_t>(qInput + b)]->getValue(0.0f, v, 0)) * qs[b]->getValue(), 0.05f, 100.0f);
        if (qv != band.Q)
        {
            band.Q = qv;
            changed = true;
        }
        if (gains[b] != nullptr)
        {
            const float g = clampHiFirst(
                inputs[static_cast<size_t>(gainInput + b)]->getValue(gains[b]->getValue(), v, 0), -60.0f, 60.0f);
            if (g != band.gainDb)
            {
                band.gainDb = g;
                changed = true;
            }
        }
        if (changed)
            band.update();
        pair = band.process(pair);
    }
    return pair;
}

float EQ5::outputFactor(int v, float level) noexcept
{
    if (level != lastLevel[v])
    {
        lastLevel[v] = level;
        // Held at +100 dB, mirroring the -100 dB floor, so a huge "Gain" input cannot make the
        // factor infinite.
        lastFactor[v] = level > -100.0f ? std::pow(10.0f, std::min(level, 100.0f) * 0.05f) : 0.0f;
    }
    return lastFactor[v];
}

void EQ5::processSample(double)
{
    const Input& main = *inputs[0];
    const Input& level = *inputs[gainInputIndex];
    const bool bypassed = isBypassed();

    if (isPoly())
    {
        alignas(64) StereoLanes out;
        for (int v = 0; v < numLanes; ++v)
        {
            StereoValue pair{main.lanes[v][0], main.lanes[v][1]};
            if (!bypassed)
            {
                pair = processVoice(pair, v);
                const float factor = outputFactor(v, level.getValue(outputGain, v, 0));
                pair.left *= factor;
                pair.right *= factor;
            }
            out[v][0] = pair.left;
            out[v][1] = pair.right;
        }
        addToConnections(out);
        return;
    }

    StereoValue pair{main.getSum(0.0f, 0), main.getSum(0.0f, 1)};
    if (!bypassed)
    {
        pair = processVoice(pair, globalLane);
        const float factor = outputFactor(globalLane, level.getValue(outputGain, globalLane, 0));
        pair.left *= factor;
        pair.right *= factor;
    }
    addLaneToConnections(globalLane, pair.left, pair.right);
}

namespace
{
struct Key
{
    const char* name;
    Parameter EQ5::*parameter;
};

constexpr Key keys[] = {
    {"outputGain", &EQ5::outputGain},
    {"cutoffHP", &EQ5::cutoffHP},
    {"cutoffLS", &EQ5::cutoffLS},
    {"cutoffPeak", &EQ5::cutoffPeak},
    {"cutoffHS", &EQ5::cutoffHS},
    {"cutoffLP", &EQ5::cutoffLP},
    {"qHP", &EQ5::qHP},
    {"qLS", &EQ5::qLS},
    {"qPeak", &EQ5::qPeak},
    {"qHS", &EQ5::qHS},
    {"qLP", &EQ5::qLP},
    {"gainLS", &EQ5::gainLS},
    {"gainPeak", &EQ5::gainPeak},
    {"gainHS", &EQ5::gainHS},
};
} // namespace

juce::ValueTree EQ5::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "EQ5", nullptr);
    for (const auto& k : keys)
        tree.setProperty(k.name, static_cast<double>((this->*k.parameter).getValue()), nullptr);
    return tree;
}

void EQ5::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    for (const auto& k : keys)
    {
        Parameter& p = this->*k.parameter;
        p.setValue(static_cast<float>(static_cast<double>(tree.getProperty(k.name, p.defaultValue))));
    }
}

#include "modules/StateVariableFilter.h"

#include "engine/ColourHex.h"

#include <algorithm>
#include <cmath>

namespace
{
// Upper bound first, so a NaN passes through unchanged.
inline float clampHiFirst(float x, float lo, float hi) noexcept
{
    return x > hi ? hi : (x < lo ? lo : x);
}
} // namespace

StateVariableFilter::StateVariableFilter()
{
    for (auto& d : dirty)
        d.store(0, std::memory_order_relaxed);

    mode.setListener(
        [this](float)
        {
            clearRequested.store(true, std::memory_order_release);
            raiseDirty();
        });
    order.setListener(
        [this](float)
        {
            clearRequested.store(true, std::memory_order_release);
            raiseDirty();
        });
    cutoff.setListener([this](float) { raiseDirty(); });
    q.setListener([this](float) { raiseDirty(); });
    gain.setListener([this](float) { raiseDirty(); });
    clearState();
    clearRequested.store(false, std::memory_order_relaxed);

    initialiseInputs();
    polyphonyMode.store(Poly);
    name = "SV Filter";
    abbreviatedName = "SFilt";
    colour = colourFromHex("#a9005a");
}

StateVariableFilter::~StateVariableFilter() = default;

void StateVariableFilter::initialiseInputs()
{
    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Cutoff", "Cut", true, this));
    inputs.push_back(makeInput("Quality", "Q", true, this));
    inputs.push_back(makeInput("Gain", "Gain", true, this));
    midiConnections.push_back({MidiState::controllers + 74, 1, 2.0f});
    midiConnections.push_back({MidiState::controllers + 71, 2, 2.0f});
}

void StateVariableFilter::raiseDirty() noexcept
{
    for (auto& d : dirty)
        d.store(1, std::memory_order_release);
}

void StateVariableFilter::clearState() noexcept
{
    std::fill(&ic1[0][0], &ic1[0][0] + maxStages * numValues, 0.0f);
    std::fill(&ic2[0][0], &ic2[0][0] + maxStages * numValues, 0.0f);
    const float fc = cutoff, qv = q, g = gain;
    for (int v = 0; v < numLanes; ++v)
        for (int c = 0; c < 2; ++c)
        {
            lastCutoff[v][c] = fc;
            lastQ[v][c] = qv;
            lastGain[v][c] = g;
        }
}

void StateVariableFilter::reset()
{
    clearState();
    for (int v = 0; v < numLanes; ++v)
        for (int c = 0; c < 2; ++c)
            updateCoefficients(cutoff, q, gain, v, c);
}

void StateVariableFilter::updateCoefficients(float fc, float Q, float gainDb, int v, int c) noexcept
{
    const double rate = getSampleRate();
    // tanf() turns negative at exactly half the rate: stay just below it.
    const double f = std::fmin(static_cast<double>(fc), 0.49 * rate);
    float g = std::tan(static_cast<float>(3.141592653589793 * f / rate));
    const int m = static_cast<int>(mode.getValue());
    const float k = 1.0f / Q;

    float A = 1.0f;
    if (m >= svfmBell)
    {
        A = clampHiFirst(std::pow(10.0f, gainDb / 40.0f), 1e-8f, 100.0f);
        if (m != svfmBell)
            g = g / std::sqrt(A);
    }
    const float denominator = 1.0f + g * (g + k);
    const float c1 = 1.0f / (m >= svfmBell ? std::max(1e-10f, denominator) : denominator);
    const float c2 = g * c1;
    const float c3 = g * c2;

    float w0 = 0.0f, w1 = 0.0f, w2 = 0.0f;
    switch (m)
    {
    case svfmLowPass:
        w2 = 1.0f;
        break;
    case svfmHighPass:
        w0 = 1.0f;
        w1 = -k;
        w2 = -1.0f;
        break;
    case svfmBandPass:
        w1 = 1.0f;
        break;
    case svfmNotch:
        w0 = 1.0f;
        w1 = -k;
        break;
    case svfmPeak:
        w0 = 1.0f;
        w1 = -k;
        w2 = -2.0f;
        break;
    case svfmBell:
        w0 = 1.0f;
        w1 = k * (A * A - 1.0f);
        break;
    case svfmLowShelf:
        w0 = 1.0f;
        w1 = k * (A - 1.0f);
        w2 = A * A - 1.0f;
        break;
    default:
        w0 = A * A;
        w1 = k * (1.0f - A) * A;
        w2 = 1.0f - A * A;
        break;
    }

    const int i = 2 * v + c;
    for (int s = 0; s < maxStages; ++s)
    {
        a1[s][i] = c1;
        a2[s][i] = c2;
        a3[s][i] = c3;
        m0[s][i] = w0;
        m1[s][i] = w1;
        m2[s][i] = w2;
    }
}

void StateVariableFilter::refreshCoefficients(int v, int c, float half) noexcept
{
    const float u = inputs[1]->getValue(0.0f, v, c);
    const float fc = clampHiFirst(cutoff.getValue() * (u == 0.0f ? 1.0f : std::exp2(u)), 1.0f, half);
    const float Q = clampHiFirst(inputs[2]->getValue(q, v, c), 0.05f, 100.0f);
    const float gainDb = inputs[3]->getValue(gain, v, c);

    const bool changed = fc != lastCutoff[v][c] || Q != lastQ[v][c] || gainDb != lastGain[v][c];
    lastCutoff[v][c] = fc;
    lastQ[v][c] = Q;
    lastGain[v][c] = gainDb;

    // A raised flag is taken by the left channel and refreshes both with its values.
    if (dirty[v].load(std::memory_order_relaxed) != 0 && dirty[v].exchange(0, std::memory_order_acq_rel) != 0)
    {
        updateCoefficients(fc, Q, gainDb, v, 0);
        updateCoefficients(fc, Q, gainDb, v, 1);
    }
    else if (changed)
    {
        updateCoefficients(fc, Q, gainDb, v, c);
    }
}

template <int Begin, int End> void StateVariableFilter::runStages(float* __restrict x, int stages) noexcept
{
    for (int s = 0; s < stages; ++s)
    {
        float* __restrict s1p = ic1[s];
        float* __restrict s2p = ic2[s];
        const float* __restrict c1 = a1[s];
        const float* __restrict c2 = a2[s];
        const float* __restrict c3 = a3[s];
        const float* __restrict w0 = m0[s];
        const float* __restrict w1 = m1[s];
        const float* __restrict w2 = m2[s];
        for (int i = Begin; i < End; ++i)
        {
            const float s1 = std::fabs(s1p[i]) < 1e-20f ? 0.0f : s1p[i];
            const float s2 = std::fabs(s2p[i]) < 1e-20f ? 0.0f : s2p[i];
            const float d = x[i] - s2;
            const float bp = c1[i] * s1 + c2[i] * d;
            const float lp = s2 + c2[i] * s1 + c3[i] * d;
            const float n1 = 2.0f * bp - s1;
            const float n2 = 2.0f * lp - s2;
            const float y = w1[i] * bp + w0[i] * x[i] + w2[i] * lp;
            // A non-finite value never stays: that stage restarts from silence.
            const float t = n1 + n2 + y;
            const bool finite = (t - t) == 0.0f;
            s1p[i] = finite ? n1 : 0.0f;
            s2p[i] = finite ? n2 : 0.0f;
            x[i] = finite ? y : 0.0f;
        }
    }
}

void StateVariableFilter::processSample(double)
{
    if (clearRequested.load(std::memory_order_relaxed) && clearRequested.exchange(false, std::memory_order_acq_rel))
        clearState();

    const Input& main = *inputs[0];
    const bool bypassed = isBypassed();
    const int stages = static_cast<int>(order.getValue());
    const float half = static_cast<float>(getSampleRate() * 0.5);

    if (isPoly())
    {
        alignas(64) StereoLanes out;
        std::copy(&main.lanes[0][0], &main.lanes[0][0] + numValues, &out[0][0]);
        if (!bypassed)
        {
            for (int v = 0; v < numLanes; ++v)
            {
                refreshCoefficients(v, 0, half);
                refreshCoefficients(v, 1, half);
            }
            runStages<0, numValues>(&out[0][0], stages);
        }
        addToConnections(out);
        return;
    }

    alignas(64) float x[numValues];
    x[2 * globalLane] = main.getSum(0.0f, 0);
    x[2 * globalLane + 1] = main.getSum(0.0f, 1);
    if (!bypassed)
    {
        refreshCoefficients(globalLane, 0, half);
        refreshCoefficients(globalLane, 1, half);
        runStages<2 * globalLane, numValues>(x, stages);
    }
    addLaneToConnections(globalLane, x[2 * globalLane], x[2 * globalLane + 1]);
}

juce::ValueTree StateVariableFilter::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "StateVariableFilter", nullptr);
    tree.setProperty("mode", static_cast<double>(mode.getValue()), nullptr);
    tree.setProperty("cutoff", static_cast<double>(cutoff.getValue()), nullptr);
    tree.setProperty("Q", static_cast<double>(q.getValue()), nullptr);
    tree.setProperty("gain", static_cast<double>(gain.getValue()), nullptr);
    tree.setProperty("order", static_cast<double>(order.getValue()), nullptr);
    return tree;
}

void StateVariableFilter::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    for (auto [key, parameter] : {std::pair<const char*, Parameter*>{"mode", &mode},
                                  {"cutoff", &cutoff},
                                  {"Q", &q},
                                  {"gain", &gain},
                                  {"order", &order}})
        parameter->setValue(static_cast<float>(static_cast<double>(tree.getProperty(key, parameter->defaultValue))));
}

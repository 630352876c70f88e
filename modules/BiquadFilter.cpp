#include "modules/BiquadFilter.h"

#include "engine/ColourHex.h"

#include <algorithm>
#include <cmath>

namespace
{
inline float clampHiFirst(float x, float lo, float hi) noexcept
{
    return x > hi ? hi : (x < lo ? lo : x);
}

inline bool isFinite(float x) noexcept
{
    return std::isfinite(x);
}
} // namespace

BiquadCoefficients cookbookBiquad(int32_t mode, float fc, float Q, float gainDb, float sampleRate) noexcept
{
    if (!isFinite(fc))
        fc = 1000.0f;
    if (!isFinite(Q))
        Q = 1.0f;
    if (!isFinite(gainDb))
        gainDb = 0.0f;

    const float rate = std::max(1.0f, sampleRate);
    Q = clampHiFirst(Q, 0.1f, 10.0f);
    gainDb = clampHiFirst(gainDb, -48.0f, 48.0f);
    const float A = clampHiFirst(std::pow(10.0f, gainDb / 40.0f), 1e-8f, 100.0f);
    fc = clampHiFirst(fc, 1.0f, rate * 0.5f);

    // At exactly half the rate the poles leave the unit circle in single precision.
    const float f = std::min(fc, 0.49f * rate);
    const float w0 = static_cast<float>(6.283185307179586 * static_cast<double>(f) / static_cast<double>(rate));
    const float sn = std::sin(w0);
    const float cs = std::cos(w0);
    const float alpha = sn / (Q + Q);
    const float shelf = 2.0f * std::sqrt(A) * alpha;

    float nb0, nb1, nb2, na0, na1, na2;
    switch (mode)
    {
        case biquadLowPass:
            nb0 = (1.0f - cs) / 2.0f; nb1 = 1.0f - cs; nb2 = (1.0f - cs) / 2.0f;
            na0 = 1.0f + alpha; na1 = -2.0f * cs; na2 = 1.0f - alpha;
            break;
        case biquadHighPass:
            nb0 = (1.0f + cs) / 2.0f; nb1 = -(1.0f + cs); nb2 = (1.0f + cs) / 2.0f;
            na0 = 1.0f + alpha; na1 = -2.0f * cs; na2 = 1.0f - alpha;
            break;
        case biquadBandPass:
            nb0 = alpha; nb1 = 0.0f; nb2 = -alpha;
            na0 = 1.0f + alpha; na1 = -2.0f * cs; na2 = 1.0f - alpha;
            break;
        case biquadNotch:
            nb0 = 1.0f; nb1 = -2.0f * cs; nb2 = 1.0f;
            na0 = 1.0f + alpha; na1 = -2.0f * cs; na2 = 1.0f - alpha;
            break;
        case biquadPeak:
            nb0 = 1.0f + alpha * A; nb1 = -2.0f * cs; nb2 = 1.0f - alpha * A;
            na0 = 1.0f + alpha / A; na1 = -2.0f * cs; na2 = 1.0f - alpha / A;
            break;
        case biquadLowShelf:
            nb0 = A * ((A + 1.0f) - (A - 1.0f) * cs + shelf);
            nb1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * cs);
            nb2 = A * ((A + 1.0f) - (A - 1.0f) * cs - shelf);
            na0 = (A + 1.0f) + (A - 1.0f) * cs + shelf;
            na1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * cs);
            na2 = (A + 1.0f) + (A - 1.0f) * cs - shelf;
            break;
        case biquadHighShelf:
            nb0 = A * ((A + 1.0f) + (A - 1.0f) * cs + shelf);
            nb1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cs);
            nb2 = A * ((A + 1.0f) + (A - 1.0f) * cs - shelf);
            na0 = (A + 1.0f) - (A - 1.0f) * cs + shelf;
            na1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cs);
            na2 = (A + 1.0f) - (A - 1.0f) * cs - shelf;
            break;
        default:
            nb0 = 1.0f - alpha; nb1 = -2.0f * cs; nb2 = 1.0f + alpha;
            na0 = 1.0f + alpha; na1 = -2.0f * cs; na2 = 1.0f - alpha;
            break;
    }

    if (!isFinite(na0) || std::fabs(static_cast<double>(na0)) < 1e-10)
        na0 = 1e-10f;
    const float inv = 1.0f / na0;
    BiquadCoefficients k { nb0 * inv, nb1 * inv, nb2 * inv, na1 * inv, na2 * inv };
    if (!isFinite(k.b0) || !isFinite(k.b1) || !isFinite(k.b2) || !isFinite(k.a1) || !isFinite(k.a2))
        k = BiquadCoefficients {};
    return k;
}

BiquadFilter::BiquadFilter()
{
    for (auto& d : dirty)
        d.store(0, std::memory_order_relaxed);

    mode.setListener([this](float) { clearRequested.store(true, std::memory_order_release); raiseDirty(); });
    order.setListener([this](float) { clearRequested.store(true, std::memory_order_release); raiseDirty(); });
    cutoff.setListener([this](float) { raiseDirty(); });
    q.setListener([this](float) { raiseDirty(); });
    gain.setListener([this](float) { raiseDirty(); });
    clearState();
    clearRequested.store(false, std::memory_order_relaxed);

    initialiseInputs();
    polyphonyMode.store(Poly);
    name = "Biquad Filter";
    abbreviatedName = "BFilt";
    colour = colourFromHex("#d70606");
}

BiquadFilter::~BiquadFilter() = default;

void BiquadFilter::initialiseInputs()
{
    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Cutoff", "Cut", true, this));
    inputs.push_back(makeInput("Q", "Q", true, this));
    inputs.push_back(makeInput("Gain", "Gain", true, this));
}

void BiquadFilter::raiseDirty() noexcept
{
    for (auto& d : dirty)
        d.store(1, std::memory_order_release);
}

void BiquadFilter::clearState() noexcept
{
    for (auto* state : { &x1, &x2, &y1, &y2 })
        std::fill(&(*state)[0][0], &(*state)[0][0] + maxSections * numValues, 0.0f);
    const float fc = cutoff, qv = q, g = gain;
    for (int v = 0; v < numLanes; ++v)
        for (int c = 0; c < 2; ++c)
        {
            lastCutoff[v][c] = fc;
            lastQ[v][c] = qv;
            lastGain[v][c] = g;
        }
}

void BiquadFilter::reset()
{
    clearState();
    for (int v = 0; v < numLanes; ++v)
        for (int c = 0; c < 2; ++c)
            updateCoefficients(cutoff, q, gain, v, c);
}

void BiquadFilter::updateCoefficients(float fc, float Q, float gainDb, int v, int c) noexcept
{
    const auto k = cookbookBiquad(static_cast<int32_t>(mode.getValue()), fc, Q, gainDb, static_cast<float>(getSampleRate()));
    const int i = 2 * v + c;
    for (int s = 0; s < maxSections; ++s)
    {
        b0[s][i] = k.b0;
        b1[s][i] = k.b1;
        b2[s][i] = k.b2;
        a1[s][i] = k.a1;
        a2[s][i] = k.a2;
    }
}

void BiquadFilter::refreshCoefficients(int v, int c, float half) noexcept
{
    float u = inputs[1]->getValue(0.0f, v, c);
    if (!isFinite(u))
        u = 0.0f;
    const float fc = clampHiFirst((u == 0.0f ? 1.0f : std::exp2(u)) * cutoff.getValue(), 1.0f, half);
    float Q = inputs[2]->getValue(q, v, c);
    if (!isFinite(Q))
        Q = q;
    Q = clampHiFirst(Q, 0.1f, 10.0f);
    float gainDb = inputs[3]->getValue(gain, v, c);
    if (!isFinite(gainDb))
        gainDb = gain;
    gainDb = clampHiFirst(gainDb, -48.0f, 48.0f);

    const bool changed = fc != lastCutoff[v][c] || Q != lastQ[v][c] || gainDb != lastGain[v][c];
    lastCutoff[v][c] = fc;
    lastQ[v][c] = Q;
    lastGain[v][c] = gainDb;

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

// Lanes flagged in `skip` had a non-finite input: they output 0 and keep their history.
template <int Begin, int End>
void BiquadFilter::runSections(float* __restrict x, const float* __restrict skip, int sections) noexcept
{
    for (int s = 0; s < sections; ++s)
    {
        float* __restrict px1 = x1[s];
        float* __restrict px2 = x2[s];
        float* __restrict py1 = y1[s];
        float* __restrict py2 = y2[s];
        const float* __restrict k0 = b0[s];
        const float* __restrict k1 = b1[s];
        const float* __restrict k2 = b2[s];
        const float* __restrict d1 = a1[s];
        const float* __restrict d2 = a2[s];
        for (int i = Begin; i < End; ++i)
        {
            const float in = x[i];
            const float y = k1[i] * px1[i] + k0[i] * in + k2[i] * px2[i] - d1[i] * py1[i] - d2[i] * py2[i];
            const bool keep = skip[i] != 0.0f;
            // A non-finite output clears the section, which restarts from silence.
            const bool finite = (y - y) == 0.0f;
            px2[i] = keep ? px2[i] : (finite ? px1[i] : 0.0f);
            px1[i] = keep ? px1[i] : (finite ? in : 0.0f);
            py2[i] = keep ? py2[i] : (finite ? py1[i] : 0.0f);
            py1[i] = keep ? py1[i] : (finite ? y : 0.0f);
            x[i] = keep || !finite ? 0.0f : y;
        }
    }
}

void BiquadFilter::processSample(double)
{
    if (clearRequested.load(std::memory_order_relaxed) && clearRequested.exchange(false, std::memory_order_acq_rel))
        clearState();

    const Input& main = *inputs[0];
    const bool bypassed = isBypassed();
    const int sections = static_cast<int>(order.getValue());
    const float half = static_cast<float>(getSampleRate()) * 0.5f;

    alignas(64) float skip[numValues];
    if (isPoly())
    {
        alignas(64) StereoLanes out;
        std::copy(&main.lanes[0][0], &main.lanes[0][0] + numValues, &out[0][0]);
        if (!bypassed)
        {
            float* x = &out[0][0];
            for (int i = 0; i < numValues; ++i)
            {
                skip[i] = isFinite(x[i]) ? 0.0f : 1.0f;
                if (skip[i] != 0.0f)
                    x[i] = 0.0f;
            }
            for (int v = 0; v < numLanes; ++v)
                for (int c = 0; c < 2; ++c)
                    if (skip[2 * v + c] == 0.0f)
                        refreshCoefficients(v, c, half);
            runSections<0, numValues>(x, skip, sections);
        }
        addToConnections(out);
        return;
    }

    alignas(64) float x[numValues];
    x[2 * globalLane] = main.getSum(0.0f, 0);
    x[2 * globalLane + 1] = main.getSum(0.0f, 1);
    if (!bypassed)
    {
        for (int c = 0; c < 2; ++c)
        {
            const int i = 2 * globalLane + c;
            skip[i] = isFinite(x[i]) ? 0.0f : 1.0f;
            if (skip[i] != 0.0f)
                x[i] = 0.0f;
            else
                refreshCoefficients(globalLane, c, half);
        }
        runSections<2 * globalLane, numValues>(x, skip, sections);
    }
    addLaneToConnections(globalLane, x[2 * globalLane], x[2 * globalLane + 1]);
}

juce::ValueTree BiquadFilter::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "BiquadFilter", nullptr);
    tree.setProperty("mode", static_cast<double>(mode.getValue()), nullptr);
    tree.setProperty("cutoff", static_cast<double>(cutoff.getValue()), nullptr);
    tree.setProperty("Q", static_cast<double>(q.getValue()), nullptr);
    tree.setProperty("gain", static_cast<double>(gain.getValue()), nullptr);
    tree.setProperty("order", static_cast<double>(order.getValue()), nullptr);
    return tree;
}

void BiquadFilter::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    for (auto [key, parameter] : { std::pair<const char*, Parameter*> { "mode", &mode }, { "cutoff", &cutoff },
                                   { "Q", &q }, { "gain", &gain }, { "order", &order } })
        parameter->setValue(static_cast<float>(static_cast<double>(tree.getProperty(key, parameter->defaultValue))));
}

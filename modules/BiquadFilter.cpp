#include "modules/BiquadFilter.h"

#include "engine/ColourHex.h"
#include "modules/ClampHiFirst.h"
#include "modules/QuietInput.h"

#include <algorithm>
#include <cmath>

namespace
{
inline bool isFinite(float x) noexcept
{
    return std::isfinite(x);
}
} // namespace

BiquadSection cookbookSection(int32_t mode, float fc, float Q, float gainDb, float sampleRate) noexcept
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

    // The bilinear transform prewarped at the cutoff, as the cookbook does; taken just below
    // half the rate, where the prewarp would be infinite.
    const double f = std::min(static_cast<double>(fc), 0.49 * static_cast<double>(rate));
    float g = static_cast<float>(std::tan(3.141592653589793 * f / static_cast<double>(rate)));
    float k = 1.0f / Q;

    BiquadSection s;
    switch (mode)
    {
    case biquadLowPass:
        s.m0 = 0.0f;
        s.m1 = 0.0f;
        s.m2 = 1.0f;
        break;
    case biquadHighPass:
        s.m0 = 1.0f;
        s.m1 = -k;
        s.m2 = -1.0f;
        break;
    case biquadBandPass:
        s.m0 = 0.0f;
        s.m1 = k;
        s.m2 = 0.0f;
        break;
    case biquadNotch:
        s.m0 = 1.0f;
        s.m1 = -k;
        s.m2 = 0.0f;
        break;
    case biquadPeak:
        k = 1.0f / (A * Q);
        s.m0 = 1.0f;
        s.m1 = k * (A * A - 1.0f);
        s.m2 = 0.0f;
        break;
    case biquadLowShelf:
        g = g / std::sqrt(A);
        s.m0 = 1.0f;
        s.m1 = k * (A - 1.0f);
        s.m2 = A * A - 1.0f;
        break;
    case biquadHighShelf:
        g = g * std::sqrt(A);
        s.m0 = A * A;
        s.m1 = k * (1.0f - A) * A;
        s.m2 = 1.0f - A * A;
        break;
    default:
        s.m0 = 1.0f;
        s.m1 = -2.0f * k;
        s.m2 = 0.0f;
        break;
    }
    s.a1 = 1.0f / (1.0f + g * (g + k));
    s.a2 = g * s.a1;
    s.a3 = g * s.a2;

    if (!isFinite(s.a1) || !isFinite(s.a2) || !isFinite(s.a3) || !isFinite(s.m0) || !isFinite(s.m1) || !isFinite(s.m2))
        s = BiquadSection{};
    return s;
}

BiquadFilter::BiquadFilter() : CoefficientFilter("biquad", "BiquadFilter", "Q")
{
    name = "Biquad Filter";
    abbreviatedName = "BFilt";
    colour = colourFromHex("#d70606");
}

BiquadFilter::~BiquadFilter() = default;

BiquadSection BiquadFilter::sectionFor(float fc, float Q, float gainDb) const noexcept
{
    return cookbookSection(static_cast<int32_t>(mode.getValue()), fc, Q, gainDb, static_cast<float>(getSampleRate()));
}

void BiquadFilter::refreshCoefficients(int v, int c, float half) noexcept
{
    settledPass.valid = false;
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

    commitLane(fc, Q, gainDb, v, c);
}

void BiquadFilter::refreshAllCoefficients(const float* skip, float half) noexcept
{
    // The values refreshCoefficients reads, for all lanes at once; the updates then follow in
    // the same order, so the unmodulated case costs a few vector passes.
    const float base = cutoff.getValue();
    const float qBase = q.getValue();
    const float gainBase = gain.getValue();

    // Unmodulated, with every lane taking part and no refresh requested, the values below are a
    // function of the settings alone: settings that repeat those of the last such pass find
    // nothing changed.
    int skipped = 0;
    for (int i = 0; i < numValues; ++i)
        skipped |= skip[i] != 0.0f;
    bool raised = false;
    for (const auto& d : dirty)
        raised |= d.load(std::memory_order_relaxed) != 0;
    const bool settled = skipped == 0 && !raised && holdsOnlyZeros(*inputs[1]) && holdsOnlyZeros(*inputs[2]) &&
                         holdsOnlyZeros(*inputs[3]);
    if (settled && settledPass.valid && settledPass.cutoff == base && settledPass.q == qBase &&
        settledPass.gain == gainBase && settledPass.half == half)
        return;
    settledPass = {base, qBase, gainBase, half, settled};

    alignas(64) float fc[numValues];
    alignas(64) float Q[numValues];
    alignas(64) float gainDb[numValues];
    modulatedLanes(*inputs[1], 0.0f, fc);
    modulatedLanes(*inputs[2], qBase, Q);
    modulatedLanes(*inputs[3], gainBase, gainDb);
    // x - x is 0 exactly for finite x: the test std::isfinite makes, in a form that vectorises.
    bool modulated = false;
    for (int i = 0; i < numValues; ++i)
    {
        fc[i] = (fc[i] - fc[i]) == 0.0f ? fc[i] : 0.0f;
        modulated |= fc[i] != 0.0f;
    }
    for (int i = 0; i < numValues; ++i)
        fc[i] = clampHiFirst((modulated && fc[i] != 0.0f ? std::exp2(fc[i]) : 1.0f) * base, 1.0f, half);

    float* __restrict lastC = &lastCutoff[0][0];
    float* __restrict lastQv = &lastQ[0][0];
    float* __restrict lastG = &lastGain[0][0];
    alignas(64) int32_t changed[numValues];
    alignas(64) float keptC[numValues];
    alignas(64) float keptQ[numValues];
    alignas(64) float keptG[numValues];
    for (int i = 0; i < numValues; ++i)
    {
        Q[i] = clampHiFirst((Q[i] - Q[i]) == 0.0f ? Q[i] : qBase, 0.1f, 10.0f);
        gainDb[i] = clampHiFirst((gainDb[i] - gainDb[i]) == 0.0f ? gainDb[i] : gainBase, -48.0f, 48.0f);
        changed[i] = (fc[i] != lastC[i]) | (Q[i] != lastQv[i]) | (gainDb[i] != lastG[i]);
        // Skipped lanes keep their last values; selected into temporaries and stored whole, so
        // the loop has no conditional stores and vectorises.
        const bool keep = skip[i] != 0.0f;
        keptC[i] = keep ? lastC[i] : fc[i];
        keptQ[i] = keep ? lastQv[i] : Q[i];
        keptG[i] = keep ? lastG[i] : gainDb[i];
    }
    std::copy(keptC, keptC + numValues, lastC);
    std::copy(keptQ, keptQ + numValues, lastQv);
    std::copy(keptG, keptG + numValues, lastG);

    for (int v = 0; v < numLanes; ++v)
        for (int c = 0; c < 2; ++c)
        {
            const int i = 2 * v + c;
            if (skip[i] != 0.0f)
                continue;
            if (takeDirty(v))
            {
                updateCoefficients(fc[i], Q[i], gainDb[i], v, 0);
                updateCoefficients(fc[i], Q[i], gainDb[i], v, 1);
            }
            else if (changed[i] != 0)
            {
                updateCoefficients(fc[i], Q[i], gainDb[i], v, c);
            }
        }
}

// Lanes flagged in `skip` had a non-finite input: they output 0 and keep their states.
template <int Begin, int End>
void BiquadFilter::runSections(float* __restrict x, const float* __restrict skip, int sections) noexcept
{
    for (int s = 0; s < sections; ++s)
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
            const float s1 = s1p[i];
            const float s2 = s2p[i];
            const float d = x[i] - s2;
            const float bp = c1[i] * s1 + c2[i] * d;
            const float lp = s2 + c2[i] * s1 + c3[i] * d;
            const float n1 = 2.0f * bp - s1;
            const float n2 = 2.0f * lp - s2;
            const float y = w0[i] * x[i] + w1[i] * bp + w2[i] * lp;
            const bool keep = skip[i] != 0.0f;
            // A non-finite output clears the section, which restarts from silence.
            const float t = n1 + n2 + y;
            const bool finite = (t - t) == 0.0f;
            const float r1 = finite ? n1 : 0.0f;
            const float r2 = finite ? n2 : 0.0f;
            const float out = finite ? y : 0.0f;
            // All selects before the stores: GCC then vectorises the loop across the lanes.
            const float kept1 = keep ? s1 : r1;
            const float kept2 = keep ? s2 : r2;
            const float result = keep ? 0.0f : out;
            s1p[i] = kept1;
            s2p[i] = kept2;
            x[i] = result;
        }
    }
}

void BiquadFilter::processSample(double)
{
    takeClearRequest();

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
            refreshAllCoefficients(skip, half);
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

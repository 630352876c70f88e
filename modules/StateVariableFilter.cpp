#include "modules/StateVariableFilter.h"

#include "engine/ColourHex.h"
#include "modules/ClampHiFirst.h"
#include "modules/MergedLanes.h"
#include "modules/SameBits.h"

#include <algorithm>
#include <cmath>

StateVariableFilter::StateVariableFilter() : CoefficientFilter("svf", "StateVariableFilter", "Quality")
{
    midiConnections.push_back({MidiState::controllers + 74, 1, 2.0f});
    midiConnections.push_back({MidiState::controllers + 71, 2, 2.0f});
    name = "SV Filter";
    abbreviatedName = "SFilt";
    colour = colourFromHex("#a9005a");
}

StateVariableFilter::~StateVariableFilter() = default;

SectionCoefficients StateVariableFilter::sectionFor(float fc, float Q, float gainDb) const noexcept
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

    return {c1, c2, c3, w0, w1, w2};
}

void StateVariableFilter::refreshCoefficients(int v, int c, float half) noexcept
{
    const float u = inputs[1]->getValue(0.0f, v, c);
    const float fc = clampHiFirst(cutoff.getValue() * (u == 0.0f ? 1.0f : std::exp2(u)), 1.0f, half);
    const float Q = clampHiFirst(inputs[2]->getValue(q, v, c), 0.05f, 100.0f);
    const float gainDb = inputs[3]->getValue(gain, v, c);

    commitLane(fc, Q, gainDb, v, c);
}

void StateVariableFilter::refreshAllCoefficients(float half) noexcept
{
    // The same values and the same order of updates as refreshing lane by lane, left then right,
    // but the unchanged case (no modulation) costs a few vector compares.
    alignas(64) float u[numValues];
    alignas(64) float fc[numValues];
    alignas(64) float Q[numValues];
    alignas(64) float gainDb[numValues];
    mergedLanes(*inputs[1], 0.0f, u);
    mergedLanes(*inputs[2], q.getValue(), Q);
    mergedLanes(*inputs[3], gain.getValue(), gainDb);

    const float base = cutoff.getValue();
    bool modulated = false;
    for (int i = 0; i < numValues; ++i)
        modulated |= u[i] != 0.0f;
    if (modulated)
        for (int i = 0; i < numValues; ++i)
        {
            // A modulation source usually sends the same value to many lanes: reuse the result
            // of the same input from the other channel or the lane before.
            if (i >= 1 && sameBits(u[i], u[i - 1]))
                fc[i] = fc[i - 1];
            else if (i >= 2 && sameBits(u[i], u[i - 2]))
                fc[i] = fc[i - 2];
            else
                fc[i] = clampHiFirst(base * (u[i] == 0.0f ? 1.0f : std::exp2(u[i])), 1.0f, half);
        }
    else
        for (int i = 0; i < numValues; ++i)
            fc[i] = clampHiFirst(base, 1.0f, half);

    float* __restrict lastC = &lastCutoff[0][0];
    float* __restrict lastQv = &lastQ[0][0];
    float* __restrict lastG = &lastGain[0][0];
    alignas(64) int32_t changed[numValues];
    int32_t anyChanged = 0;
    for (int i = 0; i < numValues; ++i)
    {
        Q[i] = clampHiFirst(Q[i], 0.05f, 100.0f);
        changed[i] = (fc[i] != lastC[i]) | (Q[i] != lastQv[i]) | (gainDb[i] != lastG[i]);
        anyChanged |= changed[i];
        lastC[i] = fc[i];
        lastQv[i] = Q[i];
        lastG[i] = gainDb[i];
    }

    // Coefficients are a pure function of (cutoff, Q, gain) for this sample's mode and rate:
    // lanes asking for the values last computed copy them instead of running tan and pow again.
    int memo = -1;
    float memoFc = 0.0f, memoQ = 0.0f, memoGain = 0.0f;
    const auto update = [&](int from, int v, int c)
    {
        const int to = 2 * v + c;
        if (memo >= 0 && sameBits(fc[from], memoFc) && sameBits(Q[from], memoQ) && sameBits(gainDb[from], memoGain))
        {
            copyCoefficients(memo, to);
            return;
        }
        updateCoefficients(fc[from], Q[from], gainDb[from], v, c);
        memo = to;
        memoFc = fc[from];
        memoQ = Q[from];
        memoGain = gainDb[from];
    };

    for (int v = 0; v < numLanes; ++v)
    {
        const int left = 2 * v, right = left + 1;
        if (takeDirty(v))
        {
            update(left, v, 0);
            update(left, v, 1);
        }
        else if (anyChanged != 0 && changed[left] != 0)
        {
            update(left, v, 0);
        }
        if (anyChanged != 0 && changed[right] != 0)
            update(right, v, 1);
    }
}

void StateVariableFilter::copyCoefficients(int from, int to) noexcept
{
    for (int s = 0; s < maxSections; ++s)
    {
        a1[s][to] = a1[s][from];
        a2[s][to] = a2[s][from];
        a3[s][to] = a3[s][from];
        m0[s][to] = m0[s][from];
        m1[s][to] = m1[s][from];
        m2[s][to] = m2[s][from];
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
    takeClearRequest();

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
            refreshAllCoefficients(half);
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

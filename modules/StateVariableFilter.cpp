/*
 * Computes the coefficients of trapezoidal state-variable sections for the shared coefficient
 * filter base. sectionFor maps a cutoff, a Q and a gain to three integrator coefficients and three
 * output weights for the selected mode. For each modulation frame, refreshRun refreshes either the
 * global lane's two channels or every lane at once. Both paths apply cutoff modulation in octaves
 * and add Q and gain modulation to the settings before clamping. The all-lanes path skips
 * lane-channels whose settings did not change and reuses the coefficients of equal settings.
 */
#include "modules/StateVariableFilter.h"

#include "engine/ColourHex.h"
#include "modules/ClampHiFirst.h"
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
    // g is the prewarped integrator gain tan(π·f/rate): 1000 Hz at 48 kHz gives about 0.0655.
    float g = std::tan(static_cast<float>(3.141592653589793 * f / rate));
    const int m = static_cast<int>(mode.getValue());
    // k is the damping: Q 0.5 gives 2, and Q 10 gives 0.1.
    const float k = 1.0f / Q;

    float A = 1.0f;
    // The bell and shelf modes use A = 10^(gain/40), the square root of the linear gain, so 6 dB
    // gives about 1.41. The shelves also divide g by √A, which moves the corner with the shelf
    // gain.
    if (m >= svfmBell)
    {
        A = clampHiFirst(std::pow(10.0f, gainDb / 40.0f), 1e-8f, 100.0f);
        if (m != svfmBell)
            g = g / std::sqrt(A);
    }
    // Only the gain modes keep the denominator from reaching zero.
    const float denominator = 1.0f + g * (g + k);
    const float c1 = 1.0f / (m >= svfmBell ? std::max(1e-10f, denominator) : denominator);
    const float c2 = g * c1;
    const float c3 = g * c2;

    float w0 = 0.0f, w1 = 0.0f, w2 = 0.0f;
    // w0 weighs the input, w1 the band-pass and w2 the low-pass output. So high-pass is x − k·bp −
    // lp, notch is x − k·bp and peak is x − k·bp − 2·lp.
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
    // This branch covers the high shelf and any mode value outside 0–6.
    default:
        w0 = A * A;
        w1 = k * (1.0f - A) * A;
        w2 = 1.0f - A * A;
        break;
    }

    return {c1, c2, c3, w0, w1, w2};
}

StateVariableFilter::SectionSettings StateVariableFilter::settledSettings() const noexcept
{
    // Cutoff is clamped to 1 Hz through half the rate, and Q to 0.05–100. Adding +0 turns a -0
    // setting into +0.
    return {clampHiFirst(cutoff.getValue(), 1.0f, halfRate()), clampHiFirst(q.getValue() + 0.0f, 0.05f, 100.0f),
            gain.getValue() + 0.0f};
}

bool StateVariableFilter::refreshRun(const SampleRun& run, bool poly, uint32_t groups) noexcept
{
    const float half = halfRate();
    // These are the unclamped settings; each refresh adds modulation to them and clamps
    // afterwards.
    const SectionSettings base{cutoff.getValue(), q.getValue(), gain.getValue()};
    // The lambda captures open by reference, so its state carries from frame to frame through
    // commitLane and takeDirty.
    uint32_t open = Input::allLanes;
    return refreshFrames(run, true, groups,
                         [&](int, const float* const* modulation)
                         {
                             if (poly)
                             {
                                 refreshAllCoefficients(modulation, base, half, open);
                                 return;
                             }
                             refreshCoefficients(0, modulation, base, half, open);
                             refreshCoefficients(1, modulation, base, half, open);
                         });
}

void StateVariableFilter::refreshCoefficients(int c, const float* const* modulation, const SectionSettings& base,
                                              float half, uint32_t& open) noexcept
{
    const float u = mergedGlobal(modulation[0], 0.0f, c);
    // Cutoff modulation counts in octaves: a base of 1000 Hz with u = −1 gives 500 Hz, and u = 0
    // skips exp2.
    const float fc = clampHiFirst(base.cutoff * (u == 0.0f ? 1.0f : std::exp2(u)), 1.0f, half);
    // Q and gain modulation add to the settings, and only Q is clamped afterwards.
    const float Q = clampHiFirst(mergedGlobal(modulation[1], base.q, c), 0.05f, 100.0f);
    const float gainDb = mergedGlobal(modulation[2], base.gain, c);

    commitLane(fc, Q, gainDb, globalLane, c, open);
}

void StateVariableFilter::refreshAllCoefficients(const float* const* modulation, const SectionSettings& base,
                                                 float half, uint32_t& open) noexcept
{
    // The same values and the same order of updates as refreshing lane by lane, left then right,
    // but the unchanged case (no modulation) costs a few vector compares.
    alignas(64) float u[numValues];
    alignas(64) float fc[numValues];
    alignas(64) float Q[numValues];
    alignas(64) float gainDb[numValues];
    // The frames are merged into one value per lane-channel, at index 2·lane + channel.
    mergedFrame(modulation[0], 0.0f, u);
    mergedFrame(modulation[1], base.q, Q);
    mergedFrame(modulation[2], base.gain, gainDb);

    // Without cutoff modulation every fc is the clamped base cutoff, and exp2 never runs.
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
                fc[i] = clampHiFirst(base.cutoff * (u[i] == 0.0f ? 1.0f : std::exp2(u[i])), 1.0f, half);
        }
    else
        for (int i = 0; i < numValues; ++i)
            fc[i] = clampHiFirst(base.cutoff, 1.0f, half);

    float* __restrict lastC = &lastCutoff[0][0];
    float* __restrict lastQv = &lastQ[0][0];
    float* __restrict lastG = &lastGain[0][0];
    alignas(64) int32_t changed[numValues];
    int32_t anyChanged = 0;
    // The change flags compare with !=, so -0 and +0 count as equal and a NaN counts as changed
    // every time. The last values are stored at every index either way.
    for (int i = 0; i < numValues; ++i)
    {
        Q[i] = clampHiFirst(Q[i], 0.05f, 100.0f);
        changed[i] = (fc[i] != lastC[i]) | (Q[i] != lastQv[i]) | (gainDb[i] != lastG[i]);
        anyChanged |= changed[i];
        lastC[i] = fc[i];
        lastQv[i] = Q[i];
        lastG[i] = gainDb[i];
    }

    // Coefficients are a pure function of (cutoff, Q, gain) for this run's mode and rate: lanes
    // asking for the values last computed copy them instead of running tan and pow again.
    int memo = -1;
    float memoFc = 0.0f, memoQ = 0.0f, memoGain = 0.0f;
    // to = 2·lane + channel names the column written. memo remembers the last column computed
    // together with its settings, which are compared bit for bit.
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

    // Lanes go in order, left before right, so the memo usually holds the values just written. A
    // lane that takeDirty reports is written on both channels from its left settings before its
    // right channel is checked; in any other lane only the changed channels are written.
    for (int v = 0; v < numLanes; ++v)
    {
        const int left = 2 * v, right = left + 1;
        if (takeDirty(v, open))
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

// Each coefficient's array is indexed by lane-channel, and its value is copied from one index to
// the other.
void StateVariableFilter::copyCoefficients(int from, int to) noexcept
{
    for (auto& k : coefficients)
        k[to] = k[from];
}

/*
 * Builds Audio EQ Cookbook sections in trapezoidal state-variable form and keeps BiquadFilter's
 * per-lane coefficients current as modulation arrives. cookbookSection turns mode, cutoff, Q, gain
 * and rate into the mixing weights m0..m2 and the integrator gains a1..a3, and sectionFor feeds it
 * the current mode and rate. refreshRun runs once per run. In Poly it flags lanes whose Main
 * sample is not finite and passes each frame to refreshAllCoefficients. Otherwise it refreshes
 * only the global lane through refreshCoefficients. settledPass records the last unmodulated
 * all-lane pass so that a repeat of it returns at once.
 */
#include "modules/BiquadFilter.h"

#include "engine/ColourHex.h"
#include "modules/ClampHiFirst.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
inline bool isFinite(float x) noexcept
{
    return std::isfinite(x);
}
} // namespace

BiquadSection cookbookSection(int32_t mode, float fc, float Q, float gainDb, float sampleRate) noexcept
{
    // Non-finite arguments fall back to 1000 Hz, Q 1 and 0 dB before any clamping.
    if (!isFinite(fc))
        fc = 1000.0f;
    if (!isFinite(Q))
        Q = 1.0f;
    if (!isFinite(gainDb))
        gainDb = 0.0f;

    // Flooring the rate at 1 keeps the divisions and the half-rate bound finite for a zero or
    // negative rate.
    const float rate = std::max(1.0f, sampleRate);
    Q = clampHiFirst(Q, 0.1f, 10.0f);
    gainDb = clampHiFirst(gainDb, -48.0f, 48.0f);
    // For example, +6 dB gives A = 10^0.15 ≈ 1.413, and -6 dB gives about 0.708.
    const float A = clampHiFirst(std::pow(10.0f, gainDb / 40.0f), 1e-8f, 100.0f);
    // For example, 30000 Hz at a 48000 Hz rate clamps to 24000, and the next line then caps it at
    // 0.49 × 48000 = 23520.
    fc = clampHiFirst(fc, 1.0f, rate * 0.5f);

    // The bilinear transform prewarped at the cutoff, as the cookbook does; taken just below
    // half the rate, where the prewarp would be infinite.
    const double f = std::min(static_cast<double>(fc), 0.49 * static_cast<double>(rate));
    // For example, 1000 Hz at 48000 Hz gives g = tan(π/48) ≈ 0.0655.
    float g = static_cast<float>(std::tan(3.141592653589793 * f / static_cast<double>(rate)));
    // For example, Q 0.707 gives k ≈ 1.414, and the peak mode below replaces k.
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
        // Peak scales the damping by 1/A, so boosts and cuts of the same size get mirrored widths.
        k = 1.0f / (A * Q);
        s.m0 = 1.0f;
        s.m1 = k * (A * A - 1.0f);
        s.m2 = 0.0f;
        break;
    case biquadLowShelf:
        // Shelves move g by √A, down for the low shelf and up for the high shelf, so the shelf
        // corner stays at fc.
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
    // This branch serves biquadAllPass and also any mode value outside the enum.
    default:
        s.m0 = 1.0f;
        s.m1 = -2.0f * k;
        s.m2 = 0.0f;
        break;
    }
    // With g ≈ 0.0655 and k ≈ 1.414, a1 = 1/1.0969 ≈ 0.9116, a2 ≈ 0.0597 and a3 ≈ 0.0039.
    s.a1 = 1.0f / (1.0f + g * (g + k));
    s.a2 = g * s.a1;
    s.a3 = g * s.a2;

    // If any of the six values came out non-finite, the whole section is replaced by a
    // default-constructed one.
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
    // The mode parameter's float is truncated to the enum value, so 4.0 selects biquadPeak.
    return cookbookSection(static_cast<int32_t>(mode.getValue()), fc, Q, gainDb, static_cast<float>(getSampleRate()));
}

BiquadFilter::SectionSettings BiquadFilter::settledSettings() const noexcept
{
    return {clampHiFirst(1.0f * cutoff.getValue(), 1.0f, halfRate()), clampHiFirst(q.getValue() + 0.0f, 0.1f, 10.0f),
            clampHiFirst(gain.getValue() + 0.0f, -48.0f, 48.0f)};
}

namespace
{
// Whether any lane of the run's frames of `in` holds a value that is not finite.
bool holdsNonFinite(const Input& in, const SampleRun& run) noexcept
{
    // An unwritten input counts as holding nothing non-finite.
    if (!in.isWritten())
        return false;
    int bad = 0;
    for (int f = 0; f < run.count; ++f)
    {
        const float* x = in.frame(run.first + f);
        for (int i = 0; i < Input::floatsPerInput; ++i)
            bad |= (x[i] - x[i]) != 0.0f;
    }
    return bad != 0;
}

// Whether a frame is absent or holds +0 in every lane.
bool holdsOnlyZeros(const float* frame) noexcept
{
    if (frame == nullptr)
        return true;
    uint32_t bits[Input::floatsPerInput];
    // Comparing raw bits means -0 and NaN both count as non-zero, so only true +0 frames pass as
    // unmodulated.
    std::memcpy(bits, frame, sizeof(bits));
    uint32_t any = 0;
    for (uint32_t b : bits)
        any |= b;
    return any == 0;
}
} // namespace

bool BiquadFilter::refreshRun(const SampleRun& run, bool poly, uint32_t groups) noexcept
{
    const float half = halfRate();
    const SectionSettings base{cutoff.getValue(), q.getValue(), gain.getValue()};
    uint32_t open = Input::allLanes;
    const Input& main = *inputs[0];
    if (poly)
    {
        alignas(64) float skip[numValues] = {};
        // Steady is true only when no Main value in the run is non-finite, which lets
        // refreshFrames avoid going frame by frame.
        return refreshFrames(run, !holdsNonFinite(main, run), groups,
                             [&](int f, const float* const* modulation)
                             {
                                 // A negative frame index leaves skip as it is, and the array
                                 // starts all zero, so no lane is held back on such a call.
                                 if (f >= 0)
                                 {
                                     const float* x = main.frame(run.first + f);
                                     for (int i = 0; i < numValues; ++i)
                                         skip[i] = isFinite(x[i]) ? 0.0f : 1.0f;
                                 }
                                 // Lanes flagged 1 in skip keep their previous settings for this
                                 // frame.
                                 refreshAllCoefficients(modulation, skip, base, half, open);
                             });
    }

    // The global lane filters the sum of all lanes.
    const auto sum = [&main, &run](int f, int c)
    { return f >= 0 && main.isWritten() ? 0.0f + Input::sumOfLanes(main.frame(run.first + f), c) : 0.0f; };
    bool steady = true;
    for (int f = 0; f < run.count; ++f)
        steady = steady && isFinite(sum(f, 0)) && isFinite(sum(f, 1));
    return refreshFrames(run, steady, groups,
                         [&](int f, const float* const* modulation)
                         {
                             // A channel whose summed Main is not finite keeps its previous
                             // coefficients for that frame.
                             for (int c = 0; c < 2; ++c)
                                 if (isFinite(sum(f, c)))
                                     refreshCoefficients(c, modulation, base, half, open);
                         });
}

void BiquadFilter::refreshCoefficients(int c, const float* const* modulation, const SectionSettings& base, float half,
                                       uint32_t& open) noexcept
{
    // Any single-lane refresh changes the stored last values outside the all-lane pass, so that
    // pass's cache can no longer be trusted.
    settledPass.valid = false;
    float u = mergedGlobal(modulation[0], 0.0f, c);
    if (!isFinite(u))
        u = 0.0f;
    // u = 0 multiplies by exactly 1 without calling exp2. For example, u = 1 doubles a 1000 Hz
    // base to 2000 Hz before the clamp to [1, half].
    const float fc = clampHiFirst((u == 0.0f ? 1.0f : std::exp2(u)) * base.cutoff, 1.0f, half);
    float Q = mergedGlobal(modulation[1], base.q, c);
    if (!isFinite(Q))
        Q = base.q;
    Q = clampHiFirst(Q, 0.1f, 10.0f);
    float gainDb = mergedGlobal(modulation[2], base.gain, c);
    if (!isFinite(gainDb))
        gainDb = base.gain;
    gainDb = clampHiFirst(gainDb, -48.0f, 48.0f);

    commitLane(fc, Q, gainDb, globalLane, c, open);
}

void BiquadFilter::refreshAllCoefficients(const float* const* modulation, const float* skip,
                                          const SectionSettings& base, float half, uint32_t& open) noexcept
{
    // The values refreshCoefficients reads, for all lanes at once; the updates then follow in
    // the same order, so the unmodulated case costs a few vector passes.

    // Unmodulated, with every lane taking part and no refresh requested, the values below are a
    // function of the settings alone: settings that repeat those of the last such pass find
    // nothing changed.
    int skipped = 0;
    for (int i = 0; i < numValues; ++i)
        skipped |= skip[i] != 0.0f;
    bool raised = false;
    // The dirty flags are only read here and are not cleared.
    for (const auto& d : dirty)
        raised |= d.load(std::memory_order_relaxed) != 0;
    // holdsOnlyZeros compares bits, so a -0 modulation value makes the pass count as unsettled.
    const bool settled = skipped == 0 && !raised && holdsOnlyZeros(modulation[0]) && holdsOnlyZeros(modulation[1]) &&
                         holdsOnlyZeros(modulation[2]);
    if (settled && settledPass.valid && settledPass.cutoff == base.cutoff && settledPass.q == base.q &&
        settledPass.gain == base.gain && settledPass.half == half)
        return;
    // Records the settings on every pass, and valid is set only when this pass was settled.
    settledPass = {base.cutoff, base.q, base.gain, half, settled};

    alignas(64) float fc[numValues];
    alignas(64) float Q[numValues];
    alignas(64) float gainDb[numValues];
    mergedFrame(modulation[0], 0.0f, fc);
    mergedFrame(modulation[1], base.q, Q);
    mergedFrame(modulation[2], base.gain, gainDb);
    // x - x is 0 exactly for finite x: the test std::isfinite makes, in a form that vectorises.
    bool modulated = false;
    for (int i = 0; i < numValues; ++i)
    {
        // Non-finite cutoff modulation becomes 0, meaning no change to the base cutoff.
        fc[i] = (fc[i] - fc[i]) == 0.0f ? fc[i] : 0.0f;
        modulated |= fc[i] != 0.0f;
    }
    for (int i = 0; i < numValues; ++i)
        fc[i] = clampHiFirst((modulated && fc[i] != 0.0f ? std::exp2(fc[i]) : 1.0f) * base.cutoff, 1.0f, half);

    float* __restrict lastC = &lastCutoff[0][0];
    float* __restrict lastQv = &lastQ[0][0];
    float* __restrict lastG = &lastGain[0][0];
    alignas(64) int32_t changed[numValues];
    alignas(64) float keptC[numValues];
    alignas(64) float keptQ[numValues];
    alignas(64) float keptG[numValues];
    for (int i = 0; i < numValues; ++i)
    {
        // Non-finite Q or gain falls back to the base value before clamping.
        Q[i] = clampHiFirst((Q[i] - Q[i]) == 0.0f ? Q[i] : base.q, 0.1f, 10.0f);
        gainDb[i] = clampHiFirst((gainDb[i] - gainDb[i]) == 0.0f ? gainDb[i] : base.gain, -48.0f, 48.0f);
        // This must be compared against the stored values before the copies below overwrite them.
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
            // When takeDirty reports the lane, both of its channels are updated. Otherwise only a
            // channel whose settings changed is updated.
            if (takeDirty(v, open))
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

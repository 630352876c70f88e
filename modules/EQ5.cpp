#include "modules/EQ5.h"

#include "engine/ColourHex.h"
#include "modules/ClampHiFirst.h"
#include "modules/QuietInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The middle band is a bell, so its gain boosts or cuts around its centre.
constexpr int32_t bandModes[EQ5::numBands] = {svfHighPass, svfLowShelf, svfBell, svfHighShelf, svfLowPass};

// fmax(|a|, |b|) < 1e-20 as StereoSVF tests its state pairs in double (a NaN counts only if both
// are), in float compares: below 1e-20 is below the float just above it.
inline bool bothTiny(float a, float b) noexcept
{
    constexpr float aboveLimit = 0x1.79ca12p-67f;
    const bool smallA = !(std::fabs(a) >= aboveLimit);
    const bool smallB = !(std::fabs(b) >= aboveLimit);
    const bool notBothNaN = (a == a) | (b == b);
    return smallA & smallB & notBothNaN;
}

inline float octaves(float u) noexcept
{
    return u == 0.0f ? 1.0f : std::exp2(u);
}
} // namespace

EQ5::EQ5()
{
    for (int v = 0; v < numLanes; ++v)
        for (int b = 0; b < numBands; ++b)
        {
            bands[v][b].mode = bandModes[b];
            bands[v][b].update();
            takeCoefficients(v, b);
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
    for (int v = 0; v < numLanes; ++v)
        for (int b = 0; b < numBands; ++b)
        {
            bands[v][b].sampleRate = rate;
            bands[v][b].update();
            takeCoefficients(v, b);
        }
    for (auto& st : states)
        st = BandState{};
    for (auto& keys : lastKeys)
        keys.valid = false;
}

void EQ5::refreshLanes(int begin, int end, float half) noexcept
{
    const Parameter* const cutoffs[numBands] = {&cutoffHP, &cutoffLS, &cutoffPeak, &cutoffHS, &cutoffLP};
    const Parameter* const qs[numBands] = {&qHP, &qLS, &qPeak, &qHS, &qLP};
    const Parameter* const gains[numBands] = {nullptr, &gainLS, &gainPeak, &gainHS, nullptr};
    alignas(64) float fc[numLanes];
    alignas(64) float qv[numLanes];
    alignas(64) float g[numLanes];
    for (int b = 0; b < numBands; ++b)
    {
        const float cutoffValue = cutoffs[b]->getValue();
        const float qValue = qs[b]->getValue();
        const float gainValue = gains[b] != nullptr ? gains[b]->getValue() : 0.0f;
        const bool quiet = holdsOnlyZeros(*inputs[static_cast<size_t>(cutoffInput + b)]) &&
                           holdsOnlyZeros(*inputs[static_cast<size_t>(qInput + b)]) &&
                           (gains[b] == nullptr || holdsOnlyZeros(*inputs[static_cast<size_t>(gainInput + b)]));
        // Unmodulated, the values below are a function of the settings alone: settings that
        // repeat those of the last unmodulated check repeat its values too.
        BandKeys& keys = lastKeys[b];
        if (quiet && keys.valid && keys.quiet && keys.cutoffSetting == cutoffValue && keys.qSetting == qValue &&
            keys.gainSetting == gainValue && keys.half == half && keys.begin == begin && keys.end == end)
            continue;

        // Every lane's modulated values in vector passes; the octave conversion runs only for
        // lanes with modulation.
        modulatedLeftLanes(*inputs[static_cast<size_t>(cutoffInput + b)], 0.0f, fc);
        modulatedLeftLanes(*inputs[static_cast<size_t>(qInput + b)], 0.0f, qv);
        int modulated = 0;
        for (int v = begin; v < end; ++v)
            modulated |= (fc[v] != 0.0f) | (qv[v] != 0.0f);
        if (modulated != 0)
            for (int v = begin; v < end; ++v)
            {
                fc[v] = octaves(fc[v]);
                qv[v] = octaves(qv[v]);
            }
        else
            for (int v = begin; v < end; ++v)
                fc[v] = qv[v] = 1.0f;
        for (int v = begin; v < end; ++v)
        {
            fc[v] = clampHiFirst(fc[v] * cutoffValue, 1.0f, half);
            // The Q input scales Q in octaves; the clamped value is compared, so a Q held at a
            // limit does not recompute every sample.
            qv[v] = clampHiFirst(qv[v] * qValue, 0.05f, 100.0f);
        }
        if (gains[b] != nullptr)
        {
            modulatedLeftLanes(*inputs[static_cast<size_t>(gainInput + b)], gainValue, g);
            for (int v = begin; v < end; ++v)
                g[v] = clampHiFirst(g[v], -60.0f, 60.0f);
        }

        // The bands hold what these same values set last sample (a repeat would at most
        // recompute identical coefficients), so unchanged values skip the per-band checks.
        const size_t span = sizeof(float) * static_cast<size_t>(end - begin);
        const bool repeat = keys.valid && std::memcmp(keys.cutoff + begin, fc + begin, span) == 0 &&
                            std::memcmp(keys.q + begin, qv + begin, span) == 0 &&
                            (gains[b] == nullptr || std::memcmp(keys.gain + begin, g + begin, span) == 0) &&
                            keys.begin == begin && keys.end == end;
        if (repeat)
            continue;
        std::memcpy(keys.cutoff + begin, fc + begin, span);
        std::memcpy(keys.q + begin, qv + begin, span);
        if (gains[b] != nullptr)
            std::memcpy(keys.gain + begin, g + begin, span);
        keys.begin = begin;
        keys.end = end;
        keys.valid = true;
        keys.quiet = quiet;
        keys.cutoffSetting = cutoffValue;
        keys.qSetting = qValue;
        keys.gainSetting = gainValue;
        keys.half = half;

        for (int v = begin; v < end; ++v)
        {
            StereoSVF& band = bands[v][b];
            bool changed = false;
            if (fc[v] != band.cutoff)
            {
                band.cutoff = clampHiFirst(fc[v], 1.0f, band.sampleRate * 0.5f);
                changed = true;
            }
            if (qv[v] != band.Q)
            {
                band.Q = qv[v];
                changed = true;
            }
            if (gains[b] != nullptr && g[v] != band.gainDb)
            {
                band.gainDb = g[v];
                changed = true;
            }
            if (changed)
            {
                band.update();
                takeCoefficients(v, b);
            }
        }
    }
}

void EQ5::takeCoefficients(int v, int b) noexcept
{
    const StereoSVF& band = bands[v][b];
    Coefficients& k = coefficients[b];
    k.a1[v] = band.a1;
    k.a2[v] = band.a2;
    k.a3[v] = band.a3;
    k.m0[v] = band.m0;
    k.m1[v] = band.m1;
    k.m2[v] = band.m2;
}

template <int Begin, int End> void EQ5::runBands(float* __restrict left, float* __restrict right) noexcept
{
    // StereoSVF::process for lanes Begin..End-1 side by side: the same operations in the same
    // order per lane, so the results are the same bits.
    for (int b = 0; b < numBands; ++b)
    {
        const Coefficients& k = coefficients[b];
        BandState& st = states[b];
        for (int v = Begin; v < End; ++v)
        {
            float s1L = st.ic1L[v], s1R = st.ic1R[v], s2L = st.ic2L[v], s2R = st.ic2R[v];
            // Tiny decaying states are cleared pairwise, before they turn denormal.
            const bool tiny1 = bothTiny(s1L, s1R);
            const bool tiny2 = bothTiny(s2L, s2R);
            s1L = tiny1 ? 0.0f : s1L;
            s1R = tiny1 ? 0.0f : s1R;
            s2L = tiny2 ? 0.0f : s2L;
            s2R = tiny2 ? 0.0f : s2R;
            const float xL = left[v], xR = right[v];

            const float dL = xL - s2L;
            const float bpL = k.a1[v] * s1L + k.a2[v] * dL;
            const float lpL = s2L + k.a2[v] * s1L + k.a3[v] * dL;
            const float n1L = 2.0f * bpL - s1L;
            const float n2L = 2.0f * lpL - s2L;
            const float yL = k.m0[v] * xL + k.m1[v] * bpL + k.m2[v] * lpL;

            const float dR = xR - s2R;
            const float bpR = k.a1[v] * s1R + k.a2[v] * dR;
            const float lpR = s2R + k.a2[v] * s1R + k.a3[v] * dR;
            const float n1R = 2.0f * bpR - s1R;
            const float n2R = 2.0f * lpR - s2R;
            const float yR = k.m0[v] * xR + k.m1[v] * bpR + k.m2[v] * lpR;

            // A non-finite input or state must not stay in the filter.
            const float t = yL + yR + n1L + n1R + n2L + n2R;
            const bool finite = (t - t) == 0.0f;
            st.ic1L[v] = finite ? n1L : 0.0f;
            st.ic1R[v] = finite ? n1R : 0.0f;
            st.ic2L[v] = finite ? n2L : 0.0f;
            st.ic2R[v] = finite ? n2R : 0.0f;
            left[v] = finite ? yL : 0.0f;
            right[v] = finite ? yR : 0.0f;
        }
    }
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
    const float half = static_cast<float>(getSampleRate()) * 0.5f;

    if (isPoly())
    {
        alignas(64) StereoLanes out;
        if (bypassed)
        {
            std::copy(&main.lanes[0][0], &main.lanes[0][0] + 2 * numLanes, &out[0][0]);
            addToConnections(out);
            return;
        }
        alignas(64) float left[numLanes];
        alignas(64) float right[numLanes];
        refreshLanes(0, numLanes, half);
        for (int v = 0; v < numLanes; ++v)
        {
            left[v] = main.lanes[v][0];
            right[v] = main.lanes[v][1];
        }
        runBands<0, numLanes>(left, right);
        alignas(64) float levels[numLanes];
        modulatedLeftLanes(level, outputGain.getValue(), levels);
        int moved = 0;
        for (int v = 0; v < numLanes; ++v)
            moved |= levels[v] != lastLevel[v];
        if (moved != 0)
            for (int v = 0; v < numLanes; ++v)
                outputFactor(v, levels[v]);
        for (int v = 0; v < numLanes; ++v)
        {
            out[v][0] = left[v] * lastFactor[v];
            out[v][1] = right[v] * lastFactor[v];
        }
        addToConnections(out);
        return;
    }

    alignas(64) float left[numLanes];
    alignas(64) float right[numLanes];
    left[globalLane] = main.getSum(0.0f, 0);
    right[globalLane] = main.getSum(0.0f, 1);
    if (!bypassed)
    {
        refreshLanes(globalLane, numLanes, half);
        runBands<globalLane, numLanes>(left, right);
        const float factor = outputFactor(globalLane, level.getValue(outputGain, globalLane, 0));
        left[globalLane] *= factor;
        right[globalLane] *= factor;
    }
    addLaneToConnections(globalLane, left[globalLane], right[globalLane]);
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

/*
 * Filters each voice lane through five state-variable bands (high-pass, low shelf, bell, high
 * shelf and low-pass) and then an output gain, working four lanes at a time in vectors. Each lane
 * and band keeps a StereoSVF that recomputes its coefficients when its cutoff, Q or gain changes.
 * takeCoefficients copies these into per-band arrays laid out by lane, so a single vector load
 * fetches a whole group, while the filter states live in each band's BandState arrays. processRun
 * picks the lanes that are reached or still sounding, splits each group's interleaved frames into
 * left and right vectors, runs runGroup, and interleaves the result back. runGroup also records in
 * soundingLanes which lanes' filters still hold anything.
 */
#include "modules/EQ5.h"

#include "engine/ColourHex.h"
#include "modules/ClampHiFirst.h"
#include "modules/LaneVectors.h"
#include "modules/RunLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The middle band is a bell, so its gain boosts or cuts around its centre.
constexpr int32_t bandModes[EQ5::numBands] = {svfHighPass, svfLowShelf, svfBell, svfHighShelf, svfLowPass};

// fmax(|a|, |b|) < 1e-20 per lane, as StereoSVF tests its state pairs in double, in float
// compares: below 1e-20 is below the float just above it. The states are always finite (a
// non-finite step clears them), so no NaN needs the care StereoSVF gives it.
inline LaneMask4 bothTiny(Lanes4 a, Lanes4 b) noexcept
{
    constexpr float aboveLimit = 0x1.79ca12p-67f;
    const Lanes4 absA = magnitudeOf(a);
    const Lanes4 absB = magnitudeOf(b);
    // The larger magnitude is tested, so a pair is cleared only when both of its values are below
    // the limit.
    return (absA > absB ? absA : absB) < aboveLimit;
}

// One band's six coefficients, each vector holding four lanes.
struct BandCoefficients
{
    Lanes4 a1, a2, a3, m0, m1, m2;
};

// One channel's step of the filter: the output and the next two states.
struct Tick
{
    Lanes4 y, n1, n2;
};

// bp and lp are computed from the two states and x − s2. The output mixes the input, bp and lp
// with the weights m0, m1 and m2, and each new state is twice its value minus the old state. The
// weights alone set the response, so this one step serves all five modes.
inline Tick tick(const BandCoefficients& c, Lanes4 x, Lanes4 s1, Lanes4 s2) noexcept
{
    const Lanes4 two = Lanes4{} + 2.0f;
    const Lanes4 d = x - s2;
    const Lanes4 bp = c.a1 * s1 + c.a2 * d;
    const Lanes4 lp = s2 + c.a2 * s1 + c.a3 * d;
    return {c.m0 * x + c.m1 * bp + c.m2 * lp, two * bp - s1, two * lp - s2};
}

// StereoSVF::process for four lanes over a run, in place: the same operations in the same order
// per lane, so the results are the same bits. The states stay in registers through the run; the
// coefficients are those of every frame, or the first for all.
template <bool PerFrame>
void filterBand(Lanes4* __restrict left, Lanes4* __restrict right, int count, const BandCoefficients* __restrict k,
                float* __restrict s1L, float* __restrict s1R, float* __restrict s2L, float* __restrict s2R) noexcept
{
    const Lanes4 zero{};
    Lanes4 c1L = loadLanes(s1L), c1R = loadLanes(s1R), c2L = loadLanes(s2L), c2R = loadLanes(s2R);
    for (int f = 0; f < count; ++f)
    {
        // With PerFrame false, k[0] is read on every frame, so an unmodulated band passes a single
        // set of coefficients.
        const BandCoefficients& c = k[PerFrame ? f : 0];
        // Tiny decaying states are cleared pairwise, before they turn denormal.
        const LaneMask4 tiny1 = bothTiny(c1L, c1R);
        const LaneMask4 tiny2 = bothTiny(c2L, c2R);
        c1L = tiny1 ? zero : c1L;
        c1R = tiny1 ? zero : c1R;
        c2L = tiny2 ? zero : c2L;
        c2R = tiny2 ? zero : c2R;
        const Lanes4 xL = left[f], xR = right[f];

        const Tick l = tick(c, xL, c1L, c2L);
        const Tick r = tick(c, xR, c1R, c2R);

        // A non-finite input or state must not stay in the filter.
        const Lanes4 t = l.y + r.y + l.n1 + r.n1 + l.n2 + r.n2;
        // x − x is 0 only for finite x, so a single test on the sum catches an infinity or NaN in
        // any of the six values. When it fails, that lane's output and states become 0.
        const LaneMask4 finite = (t - t) == zero;
        c1L = finite ? l.n1 : zero;
        c1R = finite ? r.n1 : zero;
        c2L = finite ? l.n2 : zero;
        c2R = finite ? r.n2 : zero;
        left[f] = finite ? l.y : zero;
        right[f] = finite ? r.y : zero;
    }
    // The states go back to memory once per run.
    storeLanes(s1L, c1L);
    storeLanes(s1R, c1R);
    storeLanes(s2L, c2L);
    storeLanes(s2R, c2R);
}

// Turns an octave offset into a factor: 1 doubles, −1 halves, and 0 gives exactly 1 without
// calling exp2. For example, a 1000 Hz cutoff with an input of 1 becomes 2000 Hz.
inline float octaves(float u) noexcept
{
    return u == 0.0f ? 1.0f : std::exp2(u);
}
} // namespace

// Each band gets its mode and initial coefficients. lastLevel 0 with lastFactor 1 is a consistent
// pair (10^0 = 1), so outputFactor's cache needs no special first case.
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
    // runGroup finds these inputs by position (Main, then Gain, then the cutoffs, Qs and gains
    // band by band), so this order must stay in step with the indices it uses. Main is the only
    // input made with false as the third argument.
    for (int i = 0; i < 15; ++i)
        inputs.push_back(makeInput(names[i][0], names[i][1], i != 0, this));
}

// Rebuilds every band's coefficients for the sample rate, which is taken as at least 1, and clears
// every filter state, so no lane is left sounding.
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
    soundingLanes = 0;
}

// Recomputes a band only when its cutoff, Q or gain differs from what the band holds, so per-frame
// calls with steady values cost three comparisons. Only the cutoff is clamped here, to the band's
// own half rate; callers clamp Q and gain themselves.
void EQ5::retune(int v, int b, float cutoff, float q, float gainDb) noexcept
{
    StereoSVF& band = bands[v][b];
    bool changed = false;
    if (cutoff != band.cutoff)
    {
        band.cutoff = clampHiFirst(cutoff, 1.0f, band.sampleRate * 0.5f);
        changed = true;
    }
    if (q != band.Q)
    {
        band.Q = q;
        changed = true;
    }
    if (gainDb != band.gainDb)
    {
        band.gainDb = gainDb;
        changed = true;
    }
    if (changed)
    {
        band.update();
        takeCoefficients(v, b);
    }
}

// Copies a band's coefficients into lane v's slot of that band's lane-major arrays, which
// filterBand then loads four lanes at a time.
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

// Converts a level in dB to a factor of 10^(dB/20), cached per lane so pow runs only when the
// level changes. For example, −6 dB gives about 0.501, and −100 dB or less gives exactly 0. A NaN
// level fails the > test and also gives 0.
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

struct EQ5::GroupSignal
{
    Lanes4 left[maxRunLength];
    Lanes4 right[maxRunLength];
};

// Filters one group of up to four lanes in place through the five bands, then applies the output
// gain, then updates the group's bits in soundingLanes.
void EQ5::runGroup(int group, const SampleRun& run, GroupSignal& signal) noexcept
{
    const Parameter* const cutoffs[numBands] = {&cutoffHP, &cutoffLS, &cutoffPeak, &cutoffHS, &cutoffLP};
    const Parameter* const qs[numBands] = {&qHP, &qLS, &qPeak, &qHS, &qLP};
    const Parameter* const gains[numBands] = {nullptr, &gainLS, &gainPeak, &gainHS, nullptr};
    const int first = group * lanesPerGroup;
    const int end = std::min(first + lanesPerGroup, numLanes);
    // Bit mask of the group's lanes. For example, group 1 with four lanes gives 0b1111 << 4 =
    // 0xF0.
    const uint32_t groupLanes = ((1u << (end - first)) - 1u) << first;
    const float half = static_cast<float>(getSampleRate()) * 0.5f;

    for (int b = 0; b < numBands; ++b)
    {
        const Input& cutoffIn = *inputs[static_cast<size_t>(cutoffInput + b)];
        const Input& qIn = *inputs[static_cast<size_t>(qInput + b)];
        // The high- and low-pass bands have no gain input or parameter, so their gain stays as the
        // band holds it.
        const Input* gainIn = gains[b] != nullptr ? inputs[static_cast<size_t>(gainInput + b)].get() : nullptr;
        const float cutoffValue = cutoffs[b]->getValue();
        const float qValue = qs[b]->getValue();
        const float gainValue = gains[b] != nullptr ? gains[b]->getValue() : 0.0f;
        const uint32_t modulated =
            (cutoffIn.lanesReached() | qIn.lanesReached() | (gainIn != nullptr ? gainIn->lanesReached() : 0u)) & groupLanes;
        const Coefficients& k = coefficients[b];
        BandState& st = states[b];
        float* const s1L = st.ic1L + first;
        float* const s1R = st.ic1R + first;
        float* const s2L = st.ic2L + first;
        float* const s2R = st.ic2R + first;

        if (modulated == 0)
        {
            // Unmodulated, every lane of the run has the settings' own values.
            const float fc = clampHiFirst(cutoffValue, 1.0f, half);
            const float qv = clampHiFirst(qValue, 0.05f, 100.0f);
            // Adding +0 turns a −0 setting into +0 before the clamp.
            const float g = clampHiFirst(gainValue + 0.0f, -60.0f, 60.0f);
            for (int v = first; v < end; ++v)
                retune(v, b, fc, qv, gains[b] != nullptr ? g : bands[v][b].gainDb);
            const BandCoefficients c{loadLanes(k.a1 + first), loadLanes(k.a2 + first), loadLanes(k.a3 + first),
                                     loadLanes(k.m0 + first), loadLanes(k.m1 + first), loadLanes(k.m2 + first)};
            filterBand<false>(signal.left, signal.right, run.count, &c, s1L, s1R, s2L, s2R);
            continue;
        }

        // The Q input scales Q in octaves; the clamped values are compared, so a value held at a
        // limit does not recompute every sample.
        BandCoefficients perFrame[maxRunLength];
        // Every lane of the group is retuned on every frame, including lanes that no input
        // reaches, and all four lanes' coefficients are loaded for that frame.
        for (int f = 0; f < run.count; ++f)
        {
            const int frame = run.first + f;
            for (int v = first; v < end; ++v)
            {
                const float fc = clampHiFirst(octaves(cutoffIn.read(frame, v, 0)) * cutoffValue, 1.0f, half);
                const float qv = clampHiFirst(octaves(qIn.read(frame, v, 0)) * qValue, 0.05f, 100.0f);
                // The gain input adds decibels to the setting before the ±60 dB clamp.
                const float g = gainIn != nullptr ? clampHiFirst(gainValue + gainIn->read(frame, v, 0), -60.0f, 60.0f)
                                                  : bands[v][b].gainDb;
                retune(v, b, fc, qv, g);
            }
            perFrame[f] = {loadLanes(k.a1 + first), loadLanes(k.a2 + first), loadLanes(k.a3 + first),
                           loadLanes(k.m0 + first), loadLanes(k.m1 + first), loadLanes(k.m2 + first)};
        }
        filterBand<true>(signal.left, signal.right, run.count, perFrame, s1L, s1R, s2L, s2R);
    }

    // The output gain, per lane.
    const Input& level = *inputs[gainInputIndex];
    const float base = outputGain.getValue();
    const bool levelModulated = (level.lanesReached() & groupLanes) != 0;
    // Lanes past the group's end keep a factor of 0.
    Lanes4 factor{};
    for (int f = 0; f < run.count; ++f)
    {
        // Without modulation, the factor is taken at frame 0 and held for the whole run.
        if (f == 0 || levelModulated)
            for (int v = first; v < end; ++v)
                factor[v - first] = outputFactor(v, base + (levelModulated ? level.read(run.first + f, v, 0) : 0.0f));
        signal.left[f] *= factor;
        signal.right[f] *= factor;
    }

    // Which lanes still hold anything but +0.
    LaneMask4 held{};
    // The states' bits are read as integers, so any nonzero pattern, −0 included, counts as held;
    // only an exact +0 lets a lane rest.
    for (const BandState& s : states)
    {
        LaneMask4 bits[4];
        std::memcpy(&bits[0], s.ic1L + first, sizeof(LaneMask4));
        std::memcpy(&bits[1], s.ic1R + first, sizeof(LaneMask4));
        std::memcpy(&bits[2], s.ic2L + first, sizeof(LaneMask4));
        std::memcpy(&bits[3], s.ic2R + first, sizeof(LaneMask4));
        held |= bits[0] | bits[1] | bits[2] | bits[3];
    }
    for (int v = first; v < end; ++v)
    {
        if (held[v - first] != 0)
            soundingLanes |= 1u << v;
        else
            soundingLanes &= ~(1u << v);
    }
}

void EQ5::processRun(const SampleRun& run) noexcept
{
    beginRun(run);
    const Input& main = *inputs[0];
    const bool poly = isPoly();

    RunOutput out;
    if (isBypassed())
    {
        // Main passes as it is; the filters keep their state.
        passThrough(main, poly, run, out);
        sendRun(out, run);
        return;
    }

    // A lane that Main does not reach and whose filters hold only zeros gives +0 and stays so:
    // it is left out.
    constexpr uint32_t global = 1u << globalLane;
    // In Poly, a lane is awake if Main reaches it or its filters still hold state. Otherwise only
    // the global lane can be awake, when Main is written or the global lane's filters hold state.
    const uint32_t awake =
        poly ? (main.lanesReached() | soundingLanes) : ((main.isWritten() ? global : 0u) | (soundingLanes & global));
    out.lanes = awake;
    GroupSignal signal;
    for (int group = 0; group < numGroups; ++group)
    {
        const int first = group * lanesPerGroup;
        const int end = std::min(first + lanesPerGroup, numLanes);
        // A group with no awake lane is skipped and its states are left untouched. A group with
        // any awake lane is filtered in full.
        if ((awake >> first & ((1u << (end - first)) - 1u)) == 0)
            continue;
        for (int f = 0; f < run.count; ++f)
        {
            const float* m = main.frame(run.first + f);
            if (!poly)
            {
                // Legato and Mono put the sum of Main's lanes in vector slot 0.
                signal.left[f] = Lanes4{Input::sumOfLanes(m, 0), 0.0f, 0.0f, 0.0f};
                signal.right[f] = Lanes4{Input::sumOfLanes(m, 1), 0.0f, 0.0f, 0.0f};
                continue;
            }
            if (end - first == lanesPerGroup)
            {
                // Four interleaved stereo lanes split into a left and a right vector (a shuffle
                // GCC and clang both take).
                const Lanes4 a = loadLanes(m + 2 * first);
                const Lanes4 b = loadLanes(m + 2 * first + lanesPerGroup);
                signal.left[f] = __builtin_shufflevector(a, b, 0, 2, 4, 6);
                signal.right[f] = __builtin_shufflevector(a, b, 1, 3, 5, 7);
                continue;
            }
            // A group smaller than four is read as the global lane alone.
            signal.left[f] = Lanes4{m[2 * globalLane], 0.0f, 0.0f, 0.0f};
            signal.right[f] = Lanes4{m[2 * globalLane + 1], 0.0f, 0.0f, 0.0f};
        }
        runGroup(group, run, signal);
        for (int f = 0; f < run.count; ++f)
        {
            float* o = out.frame(f) + 2 * first;
            const Lanes4 l = signal.left[f];
            const Lanes4 r = signal.right[f];
            if (end - first == lanesPerGroup)
            {
                // The inverse shuffle interleaves back to L0 R0 L1 R1 and L2 R2 L3 R3.
                storeLanes(o, __builtin_shufflevector(l, r, 0, 4, 1, 5));
                storeLanes(o + lanesPerGroup, __builtin_shufflevector(l, r, 2, 6, 3, 7));
                continue;
            }
            // Only slot 0 is written out for a partial group.
            o[0] = l[0];
            o[1] = r[0];
        }
    }
    sendRun(out, run);
}

namespace
{
struct Key
{
    const char* name;
    Parameter EQ5::*parameter;
};

// One table of keys and member pointers serves both saving and loading, so both use the same key
// for each parameter.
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
        // A missing property loads the parameter's default value.
        p.setValue(static_cast<float>(static_cast<double>(tree.getProperty(k.name, p.defaultValue))));
    }
}

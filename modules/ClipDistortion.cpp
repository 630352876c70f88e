/*
 * Drives each lane's stereo signal into tanh, runs the driven sample and its average with the
 * previous one through one-pole sections before and after clipping, filters with a state-variable
 * filter before or after the clipper, and crossfades with the dry signal. A filter mode chosen
 * through the listener is passed in requestedMode and applied by applyFilterMode at reset and at
 * the start of each run. processRun runs the lanes Main reaches plus soundingLanes, the lanes
 * runLane last left with non-zero state. Lanes reached only by Mix get just the mix of zeros.
 */
#include "modules/ClipDistortion.h"

#include "engine/ColourHex.h"
#include "modules/ClampHiFirst.h"
#include "modules/RunLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// A non-finite value entering the sections would stay in their states for good (0 × NaN is NaN
// even with b = 0): it counts as silence instead, so the next finite sample sounds again.
inline float finiteOrZero(float x) noexcept
{
    // For example, NaN and ±infinity give 0, while 0.3 stays 0.3.
    return x - x == 0.0f ? x : 0.0f;
}

// Whether any value is anything but +0.
inline bool holdsAnything(const float* values, int count) noexcept
{
    uint32_t any = 0;
    for (int i = 0; i < count; ++i)
    {
        uint32_t bits;
        // Testing bits means -0 and NaN count as something.
        std::memcpy(&bits, values + i, sizeof(bits));
        any |= bits;
    }
    return any != 0;
}
} // namespace

ClipDistortion::ClipDistortion()
{
    outputFilterMode.setListener(
        [this](float value)
        {
            const int m = static_cast<int>(value);
            // Mode value 0 selects low-pass, 1 band-pass and any other value high-pass. The
            // release store pairs with the acquire load in applyFilterMode.
            requestedMode.store(m == 0 ? svfLowPass : (m == 1 ? svfBandPass : svfHighPass), std::memory_order_release);
        });
    // The constructor applies the initial requested mode so the filters start in a defined mode.
    applyFilterMode();
    name = "Clip Distortion";
    abbreviatedName = "Clip";
    colour = colourFromHex("#9432bd");
    polyphonyMode.store(Mono);
    initialiseInputs();
}

ClipDistortion::~ClipDistortion() = default;

void ClipDistortion::initialiseInputs()
{
    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Gain", "Gain", true, this));
    inputs.push_back(makeInput("Mix", "Mix", true, this));
    inputs.push_back(makeInput("Cutoff", "Cut", true, this));
    inputs.push_back(makeInput("Q", "Q", true, this));
}

void ClipDistortion::applyFilterMode() noexcept
{
    const int32_t m = requestedMode.load(std::memory_order_acquire);
    // An unchanged mode costs one load and no filter updates.
    if (m == appliedMode)
        return;
    appliedMode = m;
    for (auto& f : filters)
    {
        f.mode = m;
        f.update();
    }
}

void ClipDistortion::reset()
{
    soundingLanes = 0;
    for (auto& lane : previousDriven)
        lane[0] = lane[1] = 0.0f;

    // b = exp(-2π f) with f in hertz: zero at any rate, so the sections pass their samples
    // unchanged and the clipper's output is the tangent of the driven current sample.
    const float f = static_cast<float>(getSampleRate() * 0.5);
    for (auto* sections : {&preSections, &postSections})
        for (auto& lane : *sections)
            for (auto& s : lane)
            {
                s.stateL = s.stateR = 0.0f;
                // Coefficients are recomputed only when the cutoff differs, while the states are
                // cleared every time.
                if (f != s.cutoff)
                {
                    s.cutoff = f;
                    const double b = std::exp(-6.283185307179586 * static_cast<double>(f));
                    s.b = static_cast<float>(b);
                    s.a = static_cast<float>(1.0 - b);
                }
            }

    applyFilterMode();
    // Rate is floored at 1 so the filters never get a zero or negative rate.
    const float rate = std::max(static_cast<float>(getSampleRate()), 1.0f);
    for (auto& filter : filters)
    {
        filter.sampleRate = rate;
        filter.update();
        filter.clearState();
    }
}

StereoValue ClipDistortion::LaneState::clip(StereoValue pair, float drive) noexcept
{
    float eL = finiteOrZero(pair.left * drive);
    float eR = finiteOrZero(pair.right * drive);
    // This is the mean of the current and previous driven samples. For example, eL = 1.0 and
    // previousL = 0.5 give 0.75.
    float mL = finiteOrZero(eL - (eL - previousL) * 0.5f);
    float mR = finiteOrZero(eR - (eR - previousR) * 0.5f);
    previousL = eL;
    previousR = eR;

    for (auto& s : pre)
    {
        s.run(mL, eL, s.stateL);
        s.run(mR, eR, s.stateR);
    }
    // Both the mean and the driven values are clipped, and only the driven pair is returned.
    mL = std::tanh(mL);
    mR = std::tanh(mR);
    eL = std::tanh(eL);
    eR = std::tanh(eR);
    for (auto& s : post)
    {
        s.run(mL, eL, s.stateL);
        s.run(mR, eR, s.stateR);
    }
    return {eL, eR};
}

void ClipDistortion::runLane(int v, bool filterFirst, const SampleRun& run, const float* dryL, const float* dryR,
                             RunOutput& out) noexcept
{
    const Input& gainIn = *inputs[1];
    const Input& mixIn = *inputs[2];
    const Input& cutoffIn = *inputs[3];
    const Input& qIn = *inputs[4];
    const uint32_t bit = 1u << v;
    // Each input is read for this lane only when its lanesReached bit for the lane is set, and
    // otherwise contributes 0.
    const bool gainModulated = (gainIn.lanesReached() & bit) != 0;
    const bool mixModulated = (mixIn.lanesReached() & bit) != 0;
    const bool filterModulated = ((cutoffIn.lanesReached() | qIn.lanesReached()) & bit) != 0;
    const float gainValue = gain.getValue();
    const float mixValue = mix.getValue();
    const float cutoffValue = outputFilterCutoff.getValue();
    const float qValue = outputFilterQ.getValue();
    const float half = static_cast<float>(getSampleRate()) * 0.5f;

    // The lane's state in locals through the run.
    LaneState lane;
    lane.previousL = previousDriven[v][0];
    lane.previousR = previousDriven[v][1];
    std::copy(std::begin(preSections[v]), std::end(preSections[v]), lane.pre);
    std::copy(std::begin(postSections[v]), std::end(postSections[v]), lane.post);
    StereoSVF filter = filters[v];

    const auto tune = [&](int frame)
    {
        const float u = filterModulated ? cutoffIn.read(frame, v, 0) : 0.0f;
        // For example, Cutoff modulation 1 doubles a 1000 Hz cutoff to 2000 Hz, clamped to [20,
        // half]. Q is clamped to [0.05, 20].
        const float fc = clampHiFirst((u == 0.0f ? 1.0f : std::exp2(u)) * cutoffValue, 20.0f, half);
        const float qv = clampHiFirst(qValue + (filterModulated ? qIn.read(frame, v, 0) : 0.0f), 0.05f, 20.0f);
        filter.setCutoff(fc);
        filter.setQ(qv);
    };
    // Drive is clamped to [1, 30], and a NaN gain passes the clamp and then becomes 0.
    const float steadyDrive = finiteOrZero(clampHiFirst(gainValue + 0.0f, 1.0f, 30.0f));
    if (!filterModulated)
        tune(run.first);

    for (int f = 0; f < run.count; ++f)
    {
        const int frame = run.first + f;
        if (filterModulated)
            tune(frame);
        const float drive =
            gainModulated ? finiteOrZero(clampHiFirst(gainValue + gainIn.read(frame, v, 0), 1.0f, 30.0f)) : steadyDrive;
        const StereoValue dry{dryL[f], dryR[f]};
        const StereoValue wet =
            filterFirst ? lane.clip(filter.process(dry), drive) : filter.process(lane.clip(dry, drive));
        const float m = mixValue + (mixModulated ? mixIn.read(frame, v, 0) : 0.0f);
        // For example, m = 0.3 gives a dry share of 0.7. Values outside [0, 1] are not clamped.
        const float dryShare = static_cast<float>(1.0 - static_cast<double>(m));
        float* o = out.frame(f) + 2 * v;
        o[0] = wet.left * m + dry.left * dryShare;
        o[1] = wet.right * m + dry.right * dryShare;
    }

    previousDriven[v][0] = lane.previousL;
    previousDriven[v][1] = lane.previousR;
    std::copy(std::begin(lane.pre), std::end(lane.pre), preSections[v]);
    std::copy(std::begin(lane.post), std::end(lane.post), postSections[v]);
    filters[v] = filter;

    // Any state not exactly +0 keeps the lane in soundingLanes, so it runs next time even with no
    // Main signal.
    bool held = holdsAnything(previousDriven[v], 2) || holdsAnything(&filter.ic1L, 1) ||
                holdsAnything(&filter.ic1R, 1) || holdsAnything(&filter.ic2L, 1) || holdsAnything(&filter.ic2R, 1);
    for (const auto& s : lane.pre)
        held = held || holdsAnything(&s.stateL, 1) || holdsAnything(&s.stateR, 1);
    for (const auto& s : lane.post)
        held = held || holdsAnything(&s.stateL, 1) || holdsAnything(&s.stateR, 1);
    soundingLanes = held ? soundingLanes | bit : soundingLanes & ~bit;
}

void ClipDistortion::processRun(const SampleRun& run) noexcept
{
    beginRun(run);
    applyFilterMode();

    const Input& main = *inputs[0];
    const Input& mixIn = *inputs[2];
    const bool poly = isPoly();
    RunOutput out;
    alignas(16) float dryL[maxRunLength];
    alignas(16) float dryR[maxRunLength];

    // Bypass leaves every state untouched, and soundingLanes too.
    if (isBypassed())
    {
        // Main passes as it is; the state stays.
        passThrough(main, poly, run, out);
        sendRun(out, run);
        return;
    }

    // A lane that Main does not reach, with every state at +0, clips and filters +0 into +0 and
    // keeps its state: only the mix is left, which a Mix input reaching the lane can make a NaN.
    constexpr uint32_t global = 1u << globalLane;
    const uint32_t lanes = poly ? Input::allLanes : global;
    // Outside Poly the global lane counts as reached whenever Main is written.
    const uint32_t reached = poly ? main.lanesReached() : (main.isWritten() ? global : 0u);
    const uint32_t awake = (reached | soundingLanes) & lanes;
    // These are lanes Mix reaches that would otherwise not run.
    const uint32_t mixOnly = mixIn.lanesReached() & lanes & ~awake;
    // Filter-first order applies only in Poly, when the position parameter equals filterPre.
    const bool filterFirst = poly && outputFilterPosition.getValue() == static_cast<float>(filterPre);
    // Walks the set bits from lowest to highest. For example, 0b1010 runs lane 1 and then lane 3.
    for (uint32_t rest = awake; rest != 0; rest &= rest - 1)
    {
        const int v = __builtin_ctz(rest);
        for (int f = 0; f < run.count; ++f)
        {
            const float* m = main.frame(run.first + f);
            // Outside Poly the dry signal is the sum of all lanes.
            dryL[f] = poly ? m[2 * v] : Input::sumOfLanes(m, 0);
            dryR[f] = poly ? m[2 * v + 1] : Input::sumOfLanes(m, 1);
        }
        runLane(v, filterFirst, run, dryL, dryR, out);
    }
    for (uint32_t rest = mixOnly; rest != 0; rest &= rest - 1)
    {
        const int v = __builtin_ctz(rest);
        for (int f = 0; f < run.count; ++f)
        {
            const float m = mix.getValue() + mixIn.read(run.first + f, v, 0);
            const float dryShare = static_cast<float>(1.0 - static_cast<double>(m));
            float* o = out.frame(f) + 2 * v;
            // Multiplying zeros by m still yields NaN when m is not finite, as the full path in
            // runLane would.
            o[0] = 0.0f * m + 0.0f * dryShare;
            o[1] = o[0];
        }
    }
    // Only awake and mix-only lanes are marked as written.
    out.lanes = awake | mixOnly;
    sendRun(out, run);
}

namespace
{
struct Key
{
    const char* name;
    Parameter ClipDistortion::*parameter;
};

// Each parameter is saved and restored under its name in this table.
constexpr Key keys[] = {
    {"gain", &ClipDistortion::gain},
    {"mix", &ClipDistortion::mix},
    {"outputFilterCutoff", &ClipDistortion::outputFilterCutoff},
    {"outputFilterQ", &ClipDistortion::outputFilterQ},
    {"outputFilterMode", &ClipDistortion::outputFilterMode},
    {"outputFilterPosition", &ClipDistortion::outputFilterPosition},
};
} // namespace

juce::ValueTree ClipDistortion::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "ClipDistortion", nullptr);
    for (const auto& k : keys)
        tree.setProperty(k.name, static_cast<double>((this->*k.parameter).getValue()), nullptr);
    return tree;
}

void ClipDistortion::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    for (const auto& k : keys)
    {
        Parameter& p = this->*k.parameter;
        // A missing property falls back to the parameter's default value.
        p.setValue(static_cast<float>(static_cast<double>(tree.getProperty(k.name, p.defaultValue))));
    }
}

/*
 * Runs a stereo phaser on each voice lane: a chain of first-order all-pass stages whose corner
 * frequencies sweep with a per-lane sine LFO, with the output fed back into the input and blended
 * with the dry signal. processRun calls beginLfoRun before any lane is handled. Each lane then
 * advances its LFO, gets one row of all-pass coefficients per frame from laneCorners, and filters
 * in runStages. LFO phase rows and corner rows can be shared between lanes. They are cleared at
 * the start of each run, so advanceLfo needs beginLfoRun first and laneCorners needs
 * cornerRunsUsed set to 0 first. While at rest, restRun only advances the LFOs, so they keep time.
 */
#include "modules/Phaser.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"
#include "modules/SameBits.h"

#include <cmath>
#include <cstring>

Phaser::Phaser()
{
    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Rate", "Rate", true, this));
    inputs.push_back(makeInput("Depth", "Dpth", true, this));
    inputs.push_back(makeInput("Frequency", "Freq", true, this));
    inputs.push_back(makeFeedbackInput(true, this));
    inputs.push_back(makeMixInput(true, this));

    name = "Phaser";
    abbreviatedName = "Phas";
    colour = colourFromHex("#7499ff");
    // The phaser starts in Mono, so only the global lane is processed until the polyphony mode
    // changes.
    polyphonyMode.store(Mono);
}

void Phaser::reset()
{
    const float sr = static_cast<float>(getSampleRate());
    const float r = rate.getValue();
    for (int v = 0; v < numLanes; ++v)
    {
        for (auto& s : stages[v])
            s = {};
        // The phase starts at 0, and a negative rate is stored as 0 so the LFO never runs
        // backwards.
        lfos[v] = {sr, r > 0.0f ? r : 0.0f, 0.0f};
        feedbackState[v] = {};
    }
    held.heldCount = 0;
}

void Phaser::handleEvents(double)
{
    // The per-lane callback restarts one lane's LFO and the other restarts all of them. Only the
    // LFO phase is reset; the filter states carry on.
    held.handle(
        eventQueue, getPolyphonyMode(), retrigger.getValue() != 0.0f, [this](int lane) { lfos[lane].phase = 0.0f; },
        [this]
        {
            for (auto& lfo : lfos)
                lfo.phase = 0.0f;
        });
}

void Phaser::computeCorners(const CornerKey& key) noexcept
{
    for (int i = 0; i < numStages; ++i)
    {
        // Stage i is offset by i·spread/7 of a cycle from the LFO phase, and the sum is wrapped
        // into [0, 1). For example, with spread 0.25, stage 2 sits about 0.071 of a cycle ahead.
        const float o = static_cast<float>(i) * key.spread / 7.0f + key.lfoPhase;
        const float f = o - std::floor(o);
        const float w = static_cast<float>((std::sin(2.0 * 3.141592653589793 * static_cast<double>(f)) + 1.0) * 0.5);
        // w is the sine mapped to [0, 1], so fc sweeps from low to low + range.
        const float fc = w * key.range + key.low;
        const float angle = static_cast<float>(3.141592653589793 * static_cast<double>(fc / key.nyquist));
        const float t = static_cast<float>(std::tan(static_cast<double>(angle) * 0.5));
        // This is the bilinear one-pole all-pass coefficient. At fc = nyquist/2, the angle is π/2,
        // t = tan(π/4) = 1, and a = 0. As fc approaches 0, a approaches 1.
        const float a = static_cast<float>((1.0 - static_cast<double>(t)) / (static_cast<double>(t) + 1.0));
        // NaN (from non-finite inputs) lands on a bound too, keeping every stage stable.
        cornerCoefficients[i] = clampFinite(a, -0.999f, 0.999f);
    }
    // The key is stored so that laneCorners can skip this work while every field of the next key
    // matches bit for bit.
    cornerKey = key;
    cornersValid = true;
}

void Phaser::beginLfoRun(const SampleRun& run) noexcept
{
    const float base = tempoSyncedRate(tempo.isSynced(), tempo.division(), rate.getValue(), effectBpm(synth));
    // Per-frame rates come from the Rate input on top of the base rate. The base rate is the
    // tempo-synced rate when tempo sync is on and the rate parameter otherwise.
    rates.begin(*inputs[rateInput], base, run);
    lfoRuns.clear();
    // advanceLfo reads runLength, so it must follow this call within the same run.
    runLength = run.count;
}

const float* Phaser::advanceLfo(int lane, bool bypassed) noexcept
{
    const float* r = rates.lane(lane, rateRows[lane]);
    const int count = runLength;
    // Lanes whose LFOs run in step share one run.
    return lfoRuns.run(lfos[lane], r, count, phaseRows[lane],
                       [r, count, bypassed](SineLFO& lfo, float* phases)
                       {
                           SineLFO l = lfo;
                           for (int f = 0; f < count; ++f)
                           {
                               // The phase is advanced before it is recorded, so phases[0] is
                               // already one step past the stored state. A rate change at frame f
                               // only takes effect from frame f + 1.
                               l.advance();
                               phases[f] = l.phase;
                               // While bypassed, the rate stays frozen but the phase keeps moving.
                               if (!bypassed &&
                                   std::abs(static_cast<double>(l.rate) - static_cast<double>(r[f])) > 1e-6)
                                   l.rate = r[f] > 0.0f ? r[f] : 0.0f;
                           }
                           lfo = l;
                       });
}

const Phaser::Corners& Phaser::laneCorners(int lane, const float* phases, const float* depths, const float* frequencies,
                                           int count) noexcept
{
    float* lows = lowRows[lane];
    float* ranges = rangeRows[lane];
    for (int f = 0; f < count; ++f)
    {
        // 2^depth, kept for the depth last seen.
        if (!sameBits(depths[f], spanDepth))
        {
            spanDepth = depths[f];
            // pow runs only when the depth bits change, so a constant depth costs one pow per run.
            // The cached span is shared by all lanes.
            span = std::pow(2.0f, depths[f]);
        }
        const float lowRaw = frequencies[f] / span;
        const float highRaw = frequencies[f] * span;
        // The band is limited to between 20 Hz and highLimit. For example, at frequency 1000 and
        // depth 1, span is 2, low is 500, high is 2000 and range is 1500.
        const float low = lowRaw > 20.0f ? lowRaw : 20.0f;
        const float high = highRaw < highLimit ? highRaw : highLimit;
        lows[f] = low;
        ranges[f] = high - low;
    }

    const size_t rowBytes = static_cast<size_t>(count) * sizeof(float);
    // An earlier lane in this run with the same phases, lows and ranges reuses that lane's corner
    // rows. The pointer test catches lanes that share an LFO run without comparing their contents.
    for (int i = 0; i < cornerRunsUsed; ++i)
    {
        const CornerRun& c = cornerRuns[i];
        if ((c.phases == phases || std::memcmp(c.phases, phases, rowBytes) == 0) &&
            std::memcmp(c.lows, lows, rowBytes) == 0 && std::memcmp(c.ranges, ranges, rowBytes) == 0)
            return *c.corners;
    }

    Corners& corners = cornerRows[lane];
    for (int f = 0; f < count; ++f)
    {
        const CornerKey key{phases[f], spread, ranges[f], lows[f], nyquist};
        // Comparing bits instead of values means -0 and +0 count as different, and a NaN matches
        // itself.
        if (!cornersValid || !sameBits(key.lfoPhase, cornerKey.lfoPhase) || !sameBits(key.spread, cornerKey.spread) ||
            !sameBits(key.range, cornerKey.range) || !sameBits(key.low, cornerKey.low) ||
            !sameBits(key.nyquist, cornerKey.nyquist))
            computeCorners(key);
        for (int i = 0; i < numStages; ++i)
            corners[f][i] = cornerCoefficients[i];
    }
    // lows and ranges are this lane's own rows, so later lanes can compare against them until the
    // next run resets cornerRunsUsed.
    cornerRuns[cornerRunsUsed++] = {phases, lows, ranges, &corners};
    return corners;
}

bool Phaser::statesSilent(int lane) const noexcept
{
    // Each float is copied as its raw bits, and the bits are ORed together. Only if every value is
    // +0 is the result zero; -0 sets the sign bit and counts as not silent.
    uint32_t bits[2 + 4 * numStages];
    std::memcpy(bits, &feedbackState[lane], 2 * sizeof(float));
    for (int i = 0; i < numStages; ++i)
    {
        std::memcpy(bits + 2 + 4 * i, stages[lane][i].x1, 2 * sizeof(float));
        std::memcpy(bits + 4 + 4 * i, stages[lane][i].y1, 2 * sizeof(float));
    }
    uint32_t any = 0;
    for (uint32_t b : bits)
        any |= b;
    return any == 0;
}

void Phaser::runStages(int lane, const Corners& corners, const float* inL, const float* inR, const float* feedbacks,
                       const float* mixes, int count, RunOutput& out) noexcept
{
    AllpassStage* st = stages[lane];
    float x1[numStages][2];
    float y1[numStages][2];
    for (int i = 0; i < numStages; ++i)
        for (int c = 0; c < 2; ++c)
        {
            x1[i][c] = st[i].x1[c];
            y1[i][c] = st[i].y1[c];
        }
    // Feedback takes the last stage's output from the previous frame, before the wet/dry mix.
    float state[2] = {feedbackState[lane].left, feedbackState[lane].right};
    for (int f = 0; f < count; ++f)
    {
        // Beyond unity gain the loop would grow without bound.
        const float fb = clampFinite(feedbacks[f], -1.0f, 1.0f);
        float x[2] = {fb * state[0] + inL[f], fb * state[1] + inR[f]};
        // A non-finite input sample or feedback value is zeroed so that it cannot enter the stage
        // states.
        for (float& c : x)
            if (!std::isfinite(c))
                c = 0.0f;
        for (int i = 0; i < numStages; ++i)
        {
            const float a = corners[f][i];
            for (int c = 0; c < 2; ++c)
            {
                // This is y[n] = -a·x[n] + x[n-1] + a·y[n-1], a first-order all-pass applied to
                // each channel in turn, with each stage's output feeding the next.
                const float y = a * y1[i][c] + (x[c] * (-a) + x1[i][c]);
                x1[i][c] = x[c];
                y1[i][c] = y;
                x[c] = y;
            }
        }
        state[0] = x[0];
        state[1] = x[1];
        const float m = mixes[f];
        // At mix 0 the output is all dry, at 1 it is all wet, and 0.5 gives an equal blend.
        const float dry = static_cast<float>(1.0 - static_cast<double>(m));
        // Each lane writes its left and right samples to slots 2·lane and 2·lane + 1 of the frame.
        float* o = out.frame(f) + 2 * lane;
        o[0] = x[0] * m + inL[f] * dry;
        o[1] = x[1] * m + inR[f] * dry;
    }
    for (int i = 0; i < numStages; ++i)
    {
        // The stored coefficient is the one from the last frame, so this reads corners[count - 1]
        // and relies on the run holding at least one frame.
        st[i].coefficient = corners[count - 1][i];
        for (int c = 0; c < 2; ++c)
        {
            st[i].x1[c] = x1[i][c];
            st[i].y1[c] = y1[i][c];
        }
    }
    feedbackState[lane] = {state[0], state[1]};
}

void Phaser::processRun(const SampleRun& run) noexcept
{
    beginRun(run);
    const Input& mainIn = *inputs[mainInput];
    const EffectRun r(*this, mainIn, run);
    beginLfoRun(run);
    const InputRows depths(*inputs[depthInput], depth.getValue(), run);
    const InputRows frequencies(*inputs[frequencyInput], frequency.getValue(), run);
    const InputRows feedbacks(*inputs[feedbackInput], feedback.getValue(), run);
    const InputRows mixes(*inputs[mixInput], mix.getValue(), run);
    const double sr = getSampleRate();
    // Corner frequencies are capped just below Nyquist, so the tangent in computeCorners stays
    // below tan(π/4) and a stays above 0.
    highLimit = static_cast<float>(0.49 * sr);
    nyquist = static_cast<float>(0.5 * sr);
    // The spread is the square of the knob, so a setting of 0.5 spreads the stages over a quarter
    // as much.
    spread = phaseSpread.getValue() * phaseSpread.getValue();
    cornerRunsUsed = 0;

    RunOutput out;
    out.lanes = 0;
    for (int v = r.firstLane; v < numLanes; ++v)
    {
        // The LFO is advanced before any lane is skipped, so skipped lanes stay in time with the
        // rest.
        const float* phases = advanceLfo(v, r.bypassed);
        if (!r.reaches(v) && r.bypassed)
            continue;
        float mixRow[maxRunLength];
        const float* m = mixes.lane(v, mixRow);
        // A lane nothing reaches whose states hold only +0 stays so, and gives +0 at a finite mix.
        if (!r.reaches(v) && statesSilent(v) && allFinite(m, r.count))
            continue;
        const LaneInput in(mainIn, run, v, r.poly, r.bypassed, out);
        // A bypassed lane stops after its LaneInput is built, so its filter states and corner rows
        // are left untouched.
        if (r.bypassed)
            continue;
        float depthRow[maxRunLength];
        float frequencyRow[maxRunLength];
        float feedbackRow[maxRunLength];
        const auto& corners =
            laneCorners(v, phases, depths.lane(v, depthRow), frequencies.lane(v, frequencyRow), r.count);
        runStages(v, corners, in.left, in.right, feedbacks.lane(v, feedbackRow), m, r.count, out);
    }
    sendRun(out, run);
}

bool Phaser::isAtRest() const noexcept
{
    // All-pass and feedback states at zero: silence in gives exactly zero out.
    for (int v = 0; v < numLanes; ++v)
    {
        if (feedbackState[v].left != 0.0f || feedbackState[v].right != 0.0f)
            return false;
        for (const auto& s : stages[v])
            if (s.x1[0] != 0.0f || s.x1[1] != 0.0f || s.y1[0] != 0.0f || s.y1[1] != 0.0f)
                return false;
    }
    return true;
}

void Phaser::restRun(const SampleRun& run) noexcept
{
    const bool bypassed = isBypassed();
    beginLfoRun(run);
    // beginLfoRun must come first to reset the shared LFO runs and set the run length that
    // advanceLfo reads. The lanes walked here match the ones processRun would start from.
    for (int v = isPoly() ? 0 : globalLane; v < numLanes; ++v)
        advanceLfo(v, bypassed);
}

juce::ValueTree Phaser::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "Phaser", nullptr);
    saveParameter(tree, "rate", rate);
    saveParameter(tree, "depth", depth);
    saveParameter(tree, "frequency", frequency);
    saveParameter(tree, "feedback", feedback);
    saveParameter(tree, "mix", mix);
    saveParameter(tree, "phaseSpread", phaseSpread);
    saveParameter(tree, "retrigger", retrigger);
    // Tempo sync and the note division are stored as integers, not as Parameters, and
    // loadTempoFields reads them back.
    tree.setProperty("tempoSynced", tempo.isSynced() ? 1 : 0, nullptr);
    tree.setProperty("noteDivision", static_cast<int>(tempo.division()), nullptr);
    return tree;
}

void Phaser::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    // restoreParameter clamps each stored value to its Parameter's range. A missing or non-finite
    // value restores the default.
    restoreParameter(tree, "rate", rate);
    restoreParameter(tree, "depth", depth);
    restoreParameter(tree, "frequency", frequency);
    restoreParameter(tree, "feedback", feedback);
    restoreParameter(tree, "mix", mix);
    restoreParameter(tree, "phaseSpread", phaseSpread);
    restoreParameter(tree, "retrigger", retrigger);
    loadTempoFields(tree, tempo);
}

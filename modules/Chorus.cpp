/*
 * Runs a multi-tap chorus over each lane, with one ModulatedDelayLine, SineLFO and smoothed delay
 * time per lane and tap. Each run first begins the shared sweep from the Rate and Depth inputs and
 * parameters. It then advances the sweep per lane for per-frame delay times. mixTaps reads the
 * heard taps, averages them and crossfades with the dry input. Both processRun and restRun advance
 * the sweep for every lane they visit, heard or not, so LFO phases keep moving through silence.
 * handleEvents restarts phases per lane or all together through HeldNotes.
 */
#include "modules/Chorus.h"

#include "engine/ColourHex.h"
#include "modules/InputRows.h"
#include "modules/ParameterState.h"

Chorus::Chorus()
{
    for (int v = 0; v < numLanes; ++v)
    {
        for (int t = 0; t < numTaps; ++t)
        {
            // Each line is sized for the 40 ms maximum delay.
            delayLines[v][t].initialise(maxDelay);
            // Delay smoothing starts at 27.5 ms, the centre of the sweep.
            smoothedDelay[v][t] = 0.0275f;
        }
    }

    // Order must match InputIndex: Main, Rate, Depth, then Mix.
    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Rate", "Rate", true, this));
    inputs.push_back(makeInput("Depth", "Dpth", true, this));
    inputs.push_back(makeMixInput(true, this));

    name = "Chorus";
    abbreviatedName = "Chor";
    colour = colourFromHex("#00dddd");
    polyphonyMode.store(Poly);
}

float Chorus::getTempoSyncedRate() const noexcept
{
    return tempoSyncedRate(tempo.isSynced(), tempo.division(), rate.getValue(), effectBpm(synth));
}

void Chorus::restartLane(int lane) noexcept
{
    for (int t = 0; t < numTaps; ++t)
        lfos[lane][t].phase = tapStartPhases[t];
}

void Chorus::resetPhases() noexcept
{
    for (int v = 0; v < numLanes; ++v)
        restartLane(v);
}

void Chorus::reset()
{
    // Clearing the held count means no earlier note is remembered after a reset.
    held.heldCount = 0;
    const float sr = static_cast<float>(getSampleRate());
    const float r = getTempoSyncedRate();
    for (int v = 0; v < numLanes; ++v)
    {
        for (int t = 0; t < numTaps; ++t)
        {
            delayLines[v][t].prepare(sr);
            // A rate that is zero, negative or NaN fails r > 0, so the LFO starts at 0 Hz, and
            // each tap starts from its fixed phase offset.
            lfos[v][t] = {sr, r > 0.0f ? r : 0.0f, tapStartPhases[t]};
            smoothedDelay[v][t] = 0.0275f;
        }
    }
}

void Chorus::handleEvents(double)
{
    // The first callback restarts one lane's LFOs, and the second restarts every lane's.
    held.handle(
        eventQueue, getPolyphonyMode(), retrigger.getValue() != 0.0f, [this](int lane) { restartLane(lane); },
        [this] { resetPhases(); });
}

int Chorus::tapsHeard() const noexcept
{
    // The clamped value is truncated, so a voices setting of 2.7 hears 2 taps.
    return static_cast<int>(clampFinite(voices.getValue(), 1.0f, 4.0f));
}

void Chorus::beginSweep(const SampleRun& run) noexcept
{
    sweep.begin(*inputs[rateInput], getTempoSyncedRate(), *inputs[depthInput], depth.getValue(), run);
}

const Chorus::Sweep::Times& Chorus::advanceSweep(int lane, int count) noexcept
{
    const auto& times = sweep.advance(lane, lfos[lane], smoothedDelay[lane]);
    for (int t = 0; t < numTaps; ++t)
        delayLines[lane][t].delayTime = times[t][count - 1];
    return times;
}

bool Chorus::linesSilent(int lane, int n) const noexcept
{
    for (int t = 0; t < n; ++t)
        if (!delayLines[lane][t].isSilent())
            return false;
    return true;
}

void Chorus::mixTaps(int lane, int n, const Sweep::Times& times, const float* inL, const float* inR, const float* m,
                     int count, RunOutput& out) noexcept
{
    alignas(16) float sumL[maxRunLength] = {};
    alignas(16) float sumR[maxRunLength] = {};
    for (int t = 0; t < n; ++t)
    {
        ModulatedDelayLine& line = delayLines[lane][t];
        auto c = line.cursor();
        for (int f = 0; f < count; ++f)
        {
            const StereoSample y = c.step({inL[f], inR[f]}, times[t][f]);
            sumL[f] += y.left;
            sumR[f] += y.right;
        }
        line.store(c);
    }
    // For example, three heard taps scale the sum by 1/3 to average them.
    const float k = static_cast<float>(1.0 / n);
    for (int f = 0; f < count; ++f)
    {
        // For example, mix 0.5 gives half the tap average and half the dry input, mix 0 gives dry
        // only, and mix 1 gives taps only.
        const float dry = 1.0f - m[f];
        float* o = out.frame(f) + 2 * lane;
        o[0] = sumL[f] * k * m[f] + inL[f] * dry;
        o[1] = sumR[f] * k * m[f] + inR[f] * dry;
    }
}

void Chorus::processRun(const SampleRun& run) noexcept
{
    beginRun(run);
    const Input& mainIn = *inputs[mainInput];
    const EffectRun r(*this, mainIn, run);
    const int n = tapsHeard();
    const InputRows mixes(*inputs[mixInput], mix.getValue(), run);
    beginSweep(run);

    RunOutput out;
    out.lanes = 0;
    for (int v = r.firstLane; v < numLanes; ++v)
    {
        // The sweep advances before the lane is tested, so a skipped lane's LFOs stay in step.
        const auto& times = advanceSweep(v, r.count);
        float mixRow[maxRunLength];
        const float* m = mixes.lane(v, mixRow);
        // A lane nothing reaches, with silent lines and a finite mix, gives exactly +0.
        if (!r.reaches(v) && (r.bypassed || (linesSilent(v, n) && allFinite(m, r.count))))
        {
            if (!r.bypassed)
                for (int t = 0; t < n; ++t)
                    delayLines[v][t].skip(r.count);
            continue;
        }
        const LaneInput in(mainIn, run, v, r.poly, r.bypassed, out);
        // When bypassed, only LaneInput runs for the lane, and the taps are neither read nor
        // advanced.
        if (!r.bypassed)
            mixTaps(v, n, times, in.left, in.right, m, r.count, out);
    }
    sendRun(out, run);
}

bool Chorus::isAtRest() const noexcept
{
    // With every line silent, silence in mixes to exactly zero out.
    for (const auto& lane : delayLines)
        for (const auto& line : lane)
            if (!line.isSilent())
                return false;
    return true;
}

void Chorus::restRun(const SampleRun& run) noexcept
{
    const bool poly = isPoly();
    beginSweep(run);
    // Outside Poly only the global lane is swept and advanced.
    for (int v = poly ? 0 : globalLane; v < numLanes; ++v)
        advanceSweep(v, run.count);
    // Bypassed lines are not advanced, which matches processRun.
    if (isBypassed())
        return;
    const int n = tapsHeard();
    for (int v = poly ? 0 : globalLane; v < numLanes; ++v)
        for (int t = 0; t < n; ++t)
            delayLines[v][t].skip(run.count);
}

juce::ValueTree Chorus::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "Chorus", nullptr);
    saveParameter(tree, "rate", rate);
    saveParameter(tree, "depth", depth);
    saveParameter(tree, "mix", mix);
    saveParameter(tree, "voices", voices);
    saveParameter(tree, "retrigger", retrigger);
    tree.setProperty("tempoSynced", tempo.isSynced() ? 1 : 0, nullptr);
    tree.setProperty("noteDivision", static_cast<int>(tempo.division()), nullptr);
    return tree;
}

void Chorus::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreParameter(tree, "rate", rate);
    restoreParameter(tree, "depth", depth);
    restoreParameter(tree, "mix", mix);
    restoreParameter(tree, "voices", voices);
    restoreParameter(tree, "retrigger", retrigger);
    loadTempoFields(tree, tempo);
}

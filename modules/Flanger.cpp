/*
 * Runs a flanger with one modulated delay line, one sine LFO and one feedback state per lane. Each
 * run, the shared sweep is begun once and then advanced lane by lane, so each computed lane's LFO
 * and smoothed delay move every run, whether or not the lane is heard. After that, a lane is
 * skipped, passed through when bypassed, or run through the delay with feedback and mix. restRun
 * keeps the same sweep moving while the module rests. handleEvents counts held notes and zeroes
 * LFO phases on note-on.
 */
#include "modules/Flanger.h"

#include "engine/ColourHex.h"
#include "modules/InputRows.h"
#include "modules/ParameterState.h"

Flanger::Flanger()
{
    // Sizes each line for the 4 ms maximum delay; reset later prepares it for the current sample
    // rate.
    for (auto& line : delayLines)
        line.initialise(maxDelay);
    // Starts every lane's smoothed delay at 2 ms, the centre of the sweep.
    for (float& d : smoothedDelay)
        d = 0.002f;

    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Rate", "Rate", true, this));
    inputs.push_back(makeInput("Depth", "Dpth", true, this));
    inputs.push_back(makeInput("Feedback", "Fdbk", true, this));
    inputs.push_back(makeMixInput(true, this));

    name = "Flanger";
    abbreviatedName = "Flngr";
    colour = colourFromHex("#00ffcc");
    // Mono by default, so only the global lane is computed until the mode becomes Poly.
    polyphonyMode.store(Mono);
}

float Flanger::getTempoSyncedRate() const noexcept
{
    // Hands the free rate, the tempo sync settings and the effect BPM to tempoSyncedRate; the
    // result drives every LFO at reset and every sweep.
    return tempoSyncedRate(tempo.isSynced(), tempo.division(), rate.getValue(), effectBpm(synth));
}

void Flanger::reset()
{
    // Clearing the count matters because Legato retriggers only on the first held note (count 0);
    // a stale count would block that.
    held.heldCount = 0;
    const float sr = static_cast<float>(getSampleRate());
    const float r = getTempoSyncedRate();
    for (int v = 0; v < numLanes; ++v)
    {
        smoothedDelay[v] = 0.002f;
        feedbackState[v] = {};
        delayLines[v].prepare(sr);
        // A negative rate is stored as 0; every LFO restarts at phase 0.
        lfos[v] = {sr, r > 0.0f ? r : 0.0f, 0.0f};
    }
}

void Flanger::handleEvents(double)
{
    // With retrigger off, note-ons are only counted. With it on, Poly zeroes the note's own lane,
    // Mono zeroes all lanes on each note-on, and Legato zeroes them only on the first held note.
    held.handle(
        eventQueue, getPolyphonyMode(), retrigger.getValue() != 0.0f, [this](int lane) { lfos[lane].phase = 0.0f; },
        [this]
        {
            for (auto& lfo : lfos)
                lfo.phase = 0.0f;
        });
}

void Flanger::beginSweep(const SampleRun& run) noexcept
{
    sweep.begin(*inputs[rateInput], getTempoSyncedRate(), *inputs[depthInput], depth.getValue(), run);
}

const Flanger::Sweep::Times& Flanger::advanceSweep(int lane, int count) noexcept
{
    const auto& times = sweep.advance(lane, &lfos[lane], &smoothedDelay[lane]);
    // Leaves the line holding the delay time of the run's last frame.
    delayLines[lane].delayTime = times[0][count - 1];
    return times;
}

void Flanger::processDelay(int lane, const float* times, const float* inL, const float* inR, const float* feedbacks,
                           const float* mixes, int count, RunOutput& out) noexcept
{
    ModulatedDelayLine& line = delayLines[lane];
    auto c = line.cursor();
    // Works on local copies of the cursor and feedback and writes both back after the loop.
    StereoSample fbState = feedbackState[lane];
    for (int f = 0; f < count; ++f)
    {
        // The previous frame's scaled wet output is added to the input, giving a one-sample
        // feedback loop.
        const StereoSample wet = c.step({inL[f] + fbState.left, inR[f] + fbState.right}, times[f]);
        // Beyond unity gain the loop would grow without bound.
        const float fb = clampFinite(feedbacks[f], -1.0f, 1.0f);
        fbState = {wet.left * fb, wet.right * fb};
        float* o = out.frame(f) + 2 * lane;
        // The dry signal always passes at full level, and the wet signal is scaled by the mix, so
        // a mix of 0 gives the dry signal alone.
        o[0] = wet.left * mixes[f] + inL[f];
        o[1] = wet.right * mixes[f] + inR[f];
    }
    line.store(c);
    feedbackState[lane] = fbState;
}

// Silence through a silent line leaves +0 times the loop's gain in the feedback.
static StereoSample silentFeedback(float feedback) noexcept
{
    const float fb = clampFinite(feedback, -1.0f, 1.0f);
    // Multiplying zero by the clamped gain keeps its sign: a feedback of -0.3 gives {-0, -0}, the
    // same bits processDelay would leave.
    return {0.0f * fb, 0.0f * fb};
}

void Flanger::processRun(const SampleRun& run) noexcept
{
    beginRun(run);
    const Input& mainIn = *inputs[mainInput];
    const EffectRun r(*this, mainIn, run);
    const InputRows feedbacks(*inputs[feedbackInput], feedback.getValue(), run);
    const InputRows mixes(*inputs[mixInput], mix.getValue(), run);
    beginSweep(run);

    RunOutput out;
    out.lanes = 0;
    for (int v = r.firstLane; v < numLanes; ++v)
    {
        const auto& times = advanceSweep(v, r.count);
        // A bypassed lane that nothing reaches is left out of the output, and its line and
        // feedback are untouched.
        if (!r.reaches(v) && r.bypassed)
            continue;
        float fbRow[maxRunLength];
        float mixRow[maxRunLength];
        const float* fb = feedbacks.lane(v, fbRow);
        const float* m = mixes.lane(v, mixRow);
        // A lane nothing reaches, with a silent line, no feedback left and a finite mix, gives +0.
        if (!r.reaches(v) && delayLines[v].isSilent() && feedbackState[v].left == 0.0f &&
            feedbackState[v].right == 0.0f && allFinite(m, r.count))
        {
            delayLines[v].skip(r.count);
            // Stores the feedback the run's last frame would leave.
            feedbackState[v] = silentFeedback(fb[r.count - 1]);
            continue;
        }
        // Marks the lane in the output and, when bypassed, copies the input straight through.
        const LaneInput in(mainIn, run, v, r.poly, r.bypassed, out);
        if (!r.bypassed)
            processDelay(v, times[0], in.left, in.right, fb, m, r.count, out);
    }
    sendRun(out, run);
}

bool Flanger::isAtRest() const noexcept
{
    // Silent lines and no feedback left: silence in gives exactly zero out.
    for (int v = 0; v < numLanes; ++v)
        if (!delayLines[v].isSilent() || feedbackState[v].left != 0.0f || feedbackState[v].right != 0.0f)
            return false;
    return true;
}

void Flanger::restRun(const SampleRun& run) noexcept
{
    // Uses the same lane span as EffectRun: every lane in Poly, otherwise the global lane only.
    const int firstLane = isPoly() ? 0 : globalLane;
    beginSweep(run);
    // The LFOs advance while resting too, so their phases match what processRun would reach.
    for (int v = firstLane; v < numLanes; ++v)
        advanceSweep(v, run.count);
    if (isBypassed())
        return;
    // Adding +0 makes the value equal to the row InputRows gives unreached lanes, so -0 becomes
    // +0.
    const StereoSample fbState = silentFeedback(feedback.getValue() + 0.0f);
    for (int v = firstLane; v < numLanes; ++v)
    {
        delayLines[v].skip(run.count);
        feedbackState[v] = fbState;
    }
}

juce::ValueTree Flanger::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "Flanger", nullptr);
    saveParameter(tree, "rate", rate);
    saveParameter(tree, "depth", depth);
    saveParameter(tree, "feedback", feedback);
    saveParameter(tree, "mix", mix);
    saveParameter(tree, "retrigger", retrigger);
    // Stores the sync flag as 0 or 1 and the note division as an int.
    tree.setProperty("tempoSynced", tempo.isSynced() ? 1 : 0, nullptr);
    tree.setProperty("noteDivision", static_cast<int>(tempo.division()), nullptr);
    return tree;
}

void Flanger::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreParameter(tree, "rate", rate);
    restoreParameter(tree, "depth", depth);
    restoreParameter(tree, "feedback", feedback);
    restoreParameter(tree, "mix", mix);
    restoreParameter(tree, "retrigger", retrigger);
    loadTempoFields(tree, tempo);
}

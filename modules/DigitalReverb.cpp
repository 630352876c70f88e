/*
 * Runs a stereo algorithmic reverb over runs of samples, either per voice lane or on one summed
 * lane. processRun takes each frame's delay times and steps the diffuser modulation oscillators
 * for every lane pass at once. For each heard lane, processLane then sends the dry signal through
 * the heard diffuser stages, summing the input and every stage's output per channel, and feeds
 * those sums to the feedback delay network. A lane that nothing reaches and whose state is all
 * zero is skipped, but its lines still move on, as restRun moves them for whole silent runs, so
 * the lane later resumes where continuous processing would have left it. reset must run once the
 * sample rate is known, because it prepares every line and filter for that rate.
 */
#include "modules/DigitalReverb.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"
#include "modules/TempoSync.h"

#include <cmath>

namespace
{
// Default per-channel delays in seconds. The diffuser times stay inside the 0 to 0.03 range given
// to their parameters, and the network times stay inside 0 to 0.12, the longest of them fitting
// fdnMaxDelay.
constexpr float defaultDiffuserTimes[DigitalReverb::numChannels] = {0.0037f, 0.0059f, 0.0083f, 0.0112f,
                                                                    0.0149f, 0.0187f, 0.0235f, 0.0279f};
constexpr float defaultFdnTimes[DigitalReverb::numChannels] = {0.031f, 0.037f, 0.043f, 0.052f,
                                                               0.061f, 0.073f, 0.089f, 0.109f};
// Decay times are held where every feedback gain stays below 1: at or below 0 the gains would
// reach or pass 1 and the network would grow without limit.
constexpr float minDecayTime = 0.001f;
constexpr float maxDecayTime = 100.0f;
} // namespace

// Sets up a one-pole low-pass y = b·y + a·x with b = e^(−2π·fc/sr) and a = 1 − b, which gives unit
// gain at DC. For example, fc = 5000 at 48000 Hz gives b ≈ 0.52 and a ≈ 0.48. The cutoff is kept
// so processing can tell when a different one arrives.
void DigitalReverb::StereoOnePole::setCutoff(float fc, float sampleRate) noexcept
{
    cutoff = fc;
    b = static_cast<float>(
        std::exp(-2.0 * 3.141592653589793 * static_cast<double>(fc) / static_cast<double>(sampleRate)));
    a = 1.0f - b;
}

// Builds the per-channel time parameters and sizes every network line for the longest network
// delay. The inputs are added in the order of InputIndex, because processing finds each input by
// its position.
DigitalReverb::DigitalReverb()
{
    const std::string prefix = "reverb" + std::to_string(id);
    for (int i = 0; i < numChannels; ++i)
    {
        diffuserTimes[i] = Parameter(prefix + "diff_t" + std::to_string(i), 0.0f, 0.03f, defaultDiffuserTimes[i]);
        fdnTimes[i] = Parameter(prefix + "fdn_t" + std::to_string(i), 0.0f, 0.12f, defaultFdnTimes[i]);
    }
    for (auto& lane : fdnLines)
        for (auto& line : lane)
            line.initialise(fdnMaxDelay);

    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Dry", "Dry", true, this));
    inputs.push_back(makeInput("Wet", "Wet", true, this));
    inputs.push_back(makeInput("Time", "Time", true, this));
    inputs.push_back(makeInput("AP Cutoff", "APCut", true, this));
    inputs.push_back(makeInput("AP Q", "AP Q", true, this));
    inputs.push_back(makeInput("LP Cutoff", "LPCut", true, this));
    for (int i = 0; i < numChannels; ++i)
        inputs.push_back(
            makeInput(("Diffuser Time " + std::to_string(i)).c_str(), ("DT" + std::to_string(i)).c_str(), true, this));
    for (int i = 0; i < numChannels; ++i)
        inputs.push_back(
            makeInput(("FDN Time " + std::to_string(i)).c_str(), ("FT" + std::to_string(i)).c_str(), true, this));

    // The all-pass corner and quality reach the filters through processing, which compares them
    // with each filter's own every sample; only the modulation switch needs a listener.
    modulateDiffuserDelays.setListener(
        [this](float v)
        {
            // Each stage's flag is read once per run in stepOscillators, so a change takes effect
            // from the next run.
            for (auto& stage : stages)
                stage.modulate.store(v != 0.0f, std::memory_order_relaxed);
        });

    polyphonyMode.store(Mono);
    name = "Digital Reverb";
    abbreviatedName = "DRvb";
    colour = colourFromHex("#8b5cf6");
}

// Returns every lane to silence under the current settings. The stages are rebuilt with the set
// diffuser delays and all-pass values, and each network line is prepared for the sample rate with
// its set time.
void DigitalReverb::reset()
{
    const float sr = static_cast<float>(getSampleRate());
    float delays[numChannels];
    for (int i = 0; i < numChannels; ++i)
        delays[i] = diffuserTimes[i].getValue();

    // A single generator, sized for all stages, is handed to each stage's reset in turn.
    auto generator = ShuffleGenerator::reserveShared(numStages * 15);
    for (auto& stage : stages)
        stage.reset(sr, modulateDiffuserDelays.getValue() != 0.0f, delays, apCutoff.getValue(), apQ.getValue(),
                    generator);

    for (int v = 0; v < numLanes; ++v)
    {
        for (int k = 0; k < numChannels; ++k)
        {
            fdnLines[v][k].prepare(sr);
            fdnLines[v][k].delayTime = fdnTimes[k].getValue();
            feedback[v][k] = {};
            StereoOnePole& damping = dampingFilters[v][k];
            damping.setCutoff(lpCutoff.getValue(), sr);
            damping.yLeft = damping.yRight = 0.0f;
            // −1 matches no delay, and lastDecayTime is also −1, which lies below the 0.001 s
            // decay floor. Together they force the first processed frame to compute every gain, so
            // the placeholder gains of 1 are never used.
            lastDelaySamples[v][k] = -1.0f;
            gains[v][k] = 1.0f;
        }
        lastDecayTime[v] = -1.0f;
    }
    // No lane is marked as resting, so isAtRest scans every lane until it finds it silent.
    silentLanes = 0;
    // Upper bound for the cutoffs that processLane clamps.
    nyquist = sr * 0.5f;
}

namespace
{
// Whether Input::getValue can read anything but +0 on `lane` this run (the global lane of a
// merging input reads the sum of all lanes).
bool reads(const Input& in, int lane) noexcept
{
    if (lane == globalLane && in.mergeMono)
        return in.isWritten();
    return ((in.lanesReached() >> lane) & 1u) != 0;
}

// What Input::getValue(base, lane, 0) gives at each frame of the run; `varies` tells whether
// the input can move it (else every frame holds the first).
void laneRow(const Input& in, float base, int lane, const SampleRun& run, float* row, bool& varies) noexcept
{
    varies = reads(in, lane);
    if (!varies)
    {
        // Adding +0 turns a −0 setting into +0, so a constant row holds what base plus a silent
        // read would give.
        const float value = base + 0.0f;
        for (int f = 0; f < run.count; ++f)
            row[f] = value;
        return;
    }
    for (int f = 0; f < run.count; ++f)
        row[f] = base + in.read(run.first + f, lane, 0);
}
} // namespace

// The times are read on the global lane, so every lane shares them. Only the network rows record
// whether they vary; the diffuser rows are used frame by frame either way.
void DigitalReverb::takeDelayTimes(const SampleRun& run, DelayTimes& times) noexcept
{
    float row[maxRunLength];
    bool varies = false;
    times.networkVaries = false;
    for (int i = 0; i < numChannels; ++i)
    {
        laneRow(*inputs[static_cast<size_t>(firstDiffuserTimeInput + i)], diffuserTimes[i].getValue(), globalLane, run,
                row, varies);
        for (int f = 0; f < run.count; ++f)
            times.diffuser[f][i] = row[f];
        for (auto& stage : stages)
            stage.baseDelays[i] = row[run.count - 1];
        laneRow(*inputs[static_cast<size_t>(firstFdnTimeInput + i)], fdnTimes[i].getValue(), globalLane, run, row,
                varies);
        times.networkVaries = times.networkVaries || varies;
        for (int f = 0; f < run.count; ++f)
            times.network[f][i] = row[f];
    }
}

void DigitalReverb::stepOscillators(int stageCount, int count, int lanes, uint32_t wanted) noexcept
{
    // Every heard stage's oscillators are saved before any stepping, so later stages can be
    // compared with the states that earlier stages started from.
    SineLFO start[numStages][numChannels];
    for (int s = 0; s < stageCount; ++s)
    {
        DiffuserStage& stage = stages[s];
        for (int i = 0; i < numChannels; ++i)
            start[s][i] = stage.lfos[i];
        depths[s] = stage.modulate.load(std::memory_order_relaxed) ? DiffuserStage::modulationDepth : 0.0f;

        // A step is a pure function of the oscillator's state: a stage standing where an earlier
        // one stood goes through the same values to the same phases.
        lfoSource[s] = s;
        for (int t = 0; t < s && lfoSource[s] == s; ++t)
        {
            // A stage may borrow only from a stage that computed its own values. It may borrow
            // from a zero-depth stage only if it needs no values itself, because zero-depth stages
            // store none.
            bool same = lfoSource[t] == t && (depths[t] != 0.0f || depths[s] == 0.0f);
            for (int i = 0; i < numChannels && same; ++i)
                same = stage.lfos[i].sameState(start[t][i]);
            if (same)
                lfoSource[s] = t;
        }
        if (lfoSource[s] != s)
        {
            // Taking the source's end phases gives the same state that stepping would have
            // reached.
            for (int i = 0; i < numChannels; ++i)
                stage.lfos[i].phase = stages[lfoSource[s]].lfos[i].phase;
            continue;
        }

        // Without modulation the values are not needed.
        const uint32_t valuesWanted = depths[s] != 0.0f ? wanted : 0u;
        // Frames are the outer loop and lane passes the inner one, so values land in slot f *
        // lanes + pass, which processLane reads back; with 3 lanes, frame 2 pass 1 is slot 7. A
        // pass outside wanted only advances its oscillators.
        for (int f = 0; f < count; ++f)
            for (int pass = 0; pass < lanes; ++pass)
            {
                if (((valuesWanted >> pass) & 1u) == 0)
                {
                    for (int i = 0; i < numChannels; ++i)
                        stage.lfos[i].advance();
                    continue;
                }
                float* values = lfoValues[s][f * lanes + pass];
                for (int i = 0; i < numChannels; ++i)
                    values[i] = stage.lfos[i].step();
            }
    }
}

// Every stage is checked, heard or not, so state left in a stage above the current stage count
// still keeps the lane awake.
bool DigitalReverb::laneIsSilent(int v) const noexcept
{
    for (int k = 0; k < numChannels; ++k)
    {
        const StereoOnePole& d = dampingFilters[v][k];
        if (!fdnLines[v][k].isSilent() || feedback[v][k].left != 0.0f || feedback[v][k].right != 0.0f ||
            d.yLeft != 0.0f || d.yRight != 0.0f)
            return false;
    }
    for (const auto& stage : stages)
        for (int i = 0; i < numChannels; ++i)
        {
            const AllpassBiquad& ap = stage.allpasses[v][i];
            if (!stage.lines[v][i].isSilent() || ap.s1.left != 0.0f || ap.s1.right != 0.0f || ap.s2.left != 0.0f ||
                ap.s2.right != 0.0f)
                return false;
        }
    return true;
}

bool DigitalReverb::isAtRest() const noexcept
{
    // Silence in gives zero out.
    for (int v = 0; v < numLanes; ++v)
        if (((silentLanes >> v) & 1u) == 0 && !laneIsSilent(v))
            return false;
    return true;
}

namespace
{
// The heard stages: those below the (fractional) stage count.
int heardStages(float stageCount) noexcept
{
    // Counts the whole numbers below stageCount, capped at numStages. For example, 2.5 gives 3
    // (stages 0, 1 and 2), 3.0 gives 3, and 0 or less gives 0.
    int n = 0;
    while (n < DigitalReverb::numStages && static_cast<float>(n) < stageCount)
        ++n;
    return n;
}
} // namespace

// Handles a run that no input reaches. It sends nothing, but it moves all time-dependent state
// just as processRun would, so a later processed run lines up with it.
void DigitalReverb::restRun(const SampleRun& run) noexcept
{
    // Nothing reaches the time inputs: the stages keep the set delays.
    for (int i = 0; i < numChannels; ++i)
    {
        // Adding +0 turns −0 into +0, matching laneRow's constant rows.
        const float t = diffuserTimes[i].getValue() + 0.0f;
        for (auto& stage : stages)
            stage.baseDelays[i] = t;
    }
    // Every lane is marked as resting, so isAtRest skips their scans until a processed run clears
    // the bits.
    silentLanes = Input::allLanes;
    // A bypassed reverb moves neither its lines nor its oscillators, matching processRun's bypass
    // path.
    if (isBypassed())
        return;
    // What processing moves in silence: every lane pass steps every heard stage's oscillators,
    // and each processed lane's lines move on.
    const int stageCount = heardStages(diffusionStages.getValue());
    const bool poly = isPoly();
    // wanted is 0, so no values are stored and only the phases advance.
    stepOscillators(stageCount, run.count, poly ? numLanes : 1, 0u);
    for (int lane = poly ? 0 : globalLane; lane < numLanes; ++lane)
    {
        for (int s = 0; s < stageCount; ++s)
            for (int i = 0; i < numChannels; ++i)
                stages[s].lines[lane][i].skip(run.count);
        for (int k = 0; k < numChannels; ++k)
            fdnLines[lane][k].skip(run.count);
    }
}

// Each setting's row combines the parameter with this lane's own input. Only the all-pass cutoff
// and Q flags are used, to tell the stages whether their filters may change within the run.
void DigitalReverb::processLane(int lane, int pass, int passes, int stageCount, const SampleRun& run,
                                const DelayTimes& times, const StereoSample* dry, RunOutput& out) noexcept
{
    const int count = run.count;
    float apC[maxRunLength], apQValue[maxRunLength], lpC[maxRunLength], decay[maxRunLength];
    float dryGain[maxRunLength], wetGain[maxRunLength];
    bool cutoffVaries = false, qVaries = false, varies = false;
    laneRow(*inputs[apCutoffInput], apCutoff.getValue(), lane, run, apC, cutoffVaries);
    laneRow(*inputs[apQInput], apQ.getValue(), lane, run, apQValue, qVaries);
    laneRow(*inputs[lpCutoffInput], lpCutoff.getValue(), lane, run, lpC, varies);
    laneRow(*inputs[timeInput], time.getValue(), lane, run, decay, varies);
    laneRow(*inputs[dryInput], dryMix.getValue(), lane, run, dryGain, varies);
    laneRow(*inputs[wetInput], wetMix.getValue(), lane, run, wetGain, varies);
    for (int f = 0; f < count; ++f)
    {
        // Cutoffs are clamped into 20 Hz to Nyquist and Q into 0.1 to 10, per frame.
        apC[f] = clampFinite(apC[f], 20.0f, nyquist);
        apQValue[f] = clampFinite(apQValue[f], 0.1f, 10.0f);
        lpC[f] = clampFinite(lpC[f], 20.0f, nyquist);
        decay[f] = clampFinite(decay[f], minDecayTime, maxDecayTime);
    }

    // The diffusers, stage by stage over the whole run; acc sums the input and every stage's output.
    StereoSample x[maxRunLength][numChannels];
    StereoSample acc[maxRunLength][numChannels];
    // Every channel starts from the same dry sample, and acc starts as that dry input.
    for (int f = 0; f < count; ++f)
        for (int k = 0; k < numChannels; ++k)
            x[f][k] = acc[f][k] = dry[f];
    for (int s = 0; s < stageCount; ++s)
    {
        DiffuserStage& stage = stages[s];
        const float depth = depths[s];
        RunDelays delays;
        if (depth != 0.0f)
        {
            // Values are read from the stage named in lfoSource, so a borrowing stage reads its
            // source's slots. The slot f * passes + pass matches how stepOscillators wrote them.
            const float(*values)[numChannels] = lfoValues[lfoSource[s]];
            for (int f = 0; f < count; ++f)
                for (int i = 0; i < numChannels; ++i)
                    delays[f][i] = times.diffuser[f][i] + depth * values[f * passes + pass][i];
        }
        else
        {
            // 0 * m adds nothing to a delay.
            for (int f = 0; f < count; ++f)
                for (int i = 0; i < numChannels; ++i)
                    delays[f][i] = times.diffuser[f][i];
        }
        // Filters x in place, so the next stage takes this stage's output. The last argument is
        // true when an input can move the all-pass cutoff or Q during the run.
        stage.processLane(x, count, lane, delays, apC, apQValue, cutoffVaries || qVaries);
        for (int f = 0; f < count; ++f)
            for (int k = 0; k < numChannels; ++k)
            {
                acc[f][k].left += x[f][k].left;
                acc[f][k].right += x[f][k].right;
            }
    }

    // The feedback network, frame by frame.
    const float sr = static_cast<float>(getSampleRate());
    // ln 0.001. A per-pass gain of e^(R·ln 0.001 / (T·sr)), compounded over the T·sr/R passes that
    // fit in T seconds, gives exactly 0.001, that is −60 dB after T seconds.
    constexpr float ln001 = -6.9077552789821368f;
    StereoSample* fb = feedback[lane];
    ModulatedDelayLine* lines = fdnLines[lane];
    StereoOnePole* damping = dampingFilters[lane];
    float* laneGains = gains[lane];
    float* lastDelays = lastDelaySamples[lane];
    float lastDecay = lastDecayTime[lane];
    // The delays in samples the lines read with, which the gains follow; taken once when no
    // time input moves them.
    float delaySamples[maxRunLength][numChannels];
    ModulatedDelayLine::Cursor cursors[numChannels];
    for (int k = 0; k < numChannels; ++k)
    {
        // With fixed network times, the delay in samples is taken once from frame 0 and copied to
        // every frame. Otherwise the line's delayTime is set for each frame in order to read its
        // delayInSamples.
        for (int f = 0; f < (times.networkVaries ? count : 1); ++f)
        {
            lines[k].delayTime = times.network[f][k];
            delaySamples[f][k] = lines[k].delayInSamples();
        }
        for (int f = 1; !times.networkVaries && f < count; ++f)
            delaySamples[f][k] = delaySamples[0][k];
        // Cursors hold the lines' positions locally through the run and are stored back after the
        // last frame.
        cursors[k] = lines[k].cursor();
    }
    for (int f = 0; f < count; ++f)
    {
        const float T = decay[f];
        const bool decayChanged = T != lastDecay;
        if (decayChanged)
            lastDecay = T;

        StereoSample wet;
        for (int k = 0; k < numChannels; ++k)
        {
            // Each line takes its own feedback plus its channel's diffused signal, and returns its
            // delayed output at this frame's network time.
            const StereoSample r =
                cursors[k].step({fb[k].left + acc[f][k].left, fb[k].right + acc[f][k].right}, times.network[f][k]);

            const float R = delaySamples[f][k];
            if (decayChanged || R != lastDelays[k])
            {
                lastDelays[k] = R;
                // A line shorter than one sample still recirculates: count it as one, so its gain
                // stays below 1 too.
                const float effective = R > 1.0f ? R : 1.0f;
                // For example, R = 1000 samples, T = 1 s and sr = 48000 give e^(−0.1439) ≈ 0.866
                // per pass.
                laneGains[k] = std::exp(effective * ln001 / (T * sr));
            }

            // The exponential in setCutoff is evaluated only when the frame's low-pass cutoff
            // differs from the filter's last one.
            if (damping[k].cutoff != lpC[f])
                damping[k].setCutoff(lpC[f], sr);
            const float g = laneGains[k];
            // The gain is applied before damping, so both the decay and the low-pass shape what
            // recirculates. The wet sum below takes the lines' undamped outputs.
            fb[k] = damping[k].process({r.left * g, r.right * g});
            wet.left += r.left;
            wet.right += r.right;
        }

        StereoSample sum;
        for (int k = 0; k < numChannels; ++k)
        {
            sum.left += fb[k].left;
            sum.right += fb[k].right;
        }
        for (int k = 0; k < numChannels; ++k)
        {
            // With eight channels, taking 2/8 = 0.25 of the sum from each is a Householder
            // reflection. It mixes every line into every other while keeping the total energy, so
            // the loop's decay is set by the gains and damping alone.
            fb[k].left -= 0.25f * sum.left;
            fb[k].right -= 0.25f * sum.right;
        }

        float* o = out.frame(f) + 2 * lane;
        // 0.125 averages the eight line outputs before the wet gain. The dry input is then added
        // with its own per-frame gain.
        o[0] = wet.left * 0.125f * wetGain[f] + dry[f].left * dryGain[f];
        o[1] = wet.right * 0.125f * wetGain[f] + dry[f].right * dryGain[f];
    }
    // The last decay is kept per lane, so the next run recomputes gains only when the decay or a
    // delay changes.
    lastDecayTime[lane] = lastDecay;
    for (int k = 0; k < numChannels; ++k)
    {
        lines[k].store(cursors[k]);
        lines[k].delayTime = times.network[count - 1][k];
    }
}

void DigitalReverb::processRun(const SampleRun& run) noexcept
{
    beginRun(run);
    const int count = run.count;
    const Input& mainIn = *inputs[mainInput];
    const bool poly = isPoly();

    DelayTimes times;
    takeDelayTimes(run, times);

    // The lanes processed, in the order processing passes through them: every lane in Poly (each
    // hearing its own lane of Main), the global lane (hearing the sum of all) in Legato and Mono.
    const int firstLane = poly ? 0 : globalLane;
    const int passes = numLanes - firstLane;
    auto dryOf = [&](int lane, StereoSample* dry)
    {
        for (int f = 0; f < count; ++f)
        {
            const float* p = mainIn.frame(run.first + f);
            // Adding +0 turns −0 into +0. In Poly each lane takes its own interleaved pair;
            // otherwise Main's lanes are summed per channel.
            dry[f] = poly ? StereoSample{0.0f + p[2 * lane], 0.0f + p[2 * lane + 1]}
                          : StereoSample{0.0f + Input::sumOfLanes(p, 0), 0.0f + Input::sumOfLanes(p, 1)};
        }
    };

    RunOutput out;
    StereoSample dry[maxRunLength];
    if (isBypassed())
    {
        // When bypassed, the output lanes are those that Main reaches in Poly, or else the global
        // lane if Main is written at all. Each of them carries its dry signal unchanged.
        out.lanes = poly ? mainIn.lanesReached() : (mainIn.isWritten() ? 1u << globalLane : 0u);
        // rest &= rest − 1 drops the lowest set bit, and ctz names that bit. For example, lanes
        // 0b1010 are visited as 1, then 3.
        for (uint32_t rest = out.lanes; rest != 0; rest &= rest - 1)
        {
            const int lane = __builtin_ctz(rest);
            dryOf(lane, dry);
            for (int f = 0; f < count; ++f)
            {
                out.frame(f)[2 * lane] = dry[f].left;
                out.frame(f)[2 * lane + 1] = dry[f].right;
            }
        }
        sendRun(out, run);
        return;
    }

    // A lane nothing reaches whose lines and filters hold only zeros would give zero: it rests,
    // its lines moving on as processing would move them.
    uint32_t heard = 0;
    for (int lane = firstLane; lane < numLanes; ++lane)
        if (!poly || reads(mainIn, lane) || reads(*inputs[dryInput], lane) || reads(*inputs[wetInput], lane) ||
            (((silentLanes >> lane) & 1u) == 0 && !laneIsSilent(lane)))
            heard |= 1u << lane;
    // Shifting allLanes right and back left by firstLane clears its low bits. The result marks the
    // processed lanes that were not heard, clears the heard ones, and keeps earlier bits below
    // firstLane. For example, with firstLane 0 and heard 0b0101, every lane in allLanes except
    // lanes 0 and 2 is marked.
    silentLanes = (silentLanes | (Input::allLanes >> firstLane << firstLane)) & ~heard;

    const int stageCount = heardStages(diffusionStages.getValue());
    // wanted has one bit per pass, where pass = lane − firstLane, so oscillator values are stored
    // only for heard lanes.
    stepOscillators(stageCount, count, passes, heard >> firstLane);
    for (int lane = firstLane; lane < numLanes; ++lane)
    {
        if (((heard >> lane) & 1u) == 0)
        {
            // Unheard lanes still move their lines, so they stay in step with the processed lanes.
            for (int s = 0; s < stageCount; ++s)
                for (int i = 0; i < numChannels; ++i)
                    stages[s].lines[lane][i].skip(count);
            for (int k = 0; k < numChannels; ++k)
                fdnLines[lane][k].skip(count);
            continue;
        }
        dryOf(lane, dry);
        processLane(lane, lane - firstLane, passes, stageCount, run, times, dry, out);
    }
    out.lanes = heard;
    sendRun(out, run);
}

// Properties use fixed keys rather than the parameters' own names, and fromValueTree must read
// back the same keys.
juce::ValueTree DigitalReverb::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "DigitalReverb", nullptr);
    saveParameter(tree, "time", time);
    saveParameter(tree, "dryMix", dryMix);
    saveParameter(tree, "wetMix", wetMix);
    saveParameter(tree, "diffusionStages", diffusionStages);
    saveParameter(tree, "allpassCutoff", apCutoff);
    saveParameter(tree, "allpassQ", apQ);
    saveParameter(tree, "lowpassCutoff", lpCutoff);
    for (int i = 0; i < numChannels; ++i)
        saveParameter(tree, ("diffuserTime" + std::to_string(i)).c_str(), diffuserTimes[i]);
    for (int i = 0; i < numChannels; ++i)
        saveParameter(tree, ("fdnTime" + std::to_string(i)).c_str(), fdnTimes[i]);
    saveParameter(tree, "modulateDiffuserDelays", modulateDiffuserDelays);
    return tree;
}

void DigitalReverb::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreParameter(tree, "time", time);
    restoreParameter(tree, "dryMix", dryMix);
    restoreParameter(tree, "wetMix", wetMix);
    restoreParameter(tree, "diffusionStages", diffusionStages);
    restoreParameter(tree, "allpassCutoff", apCutoff);
    restoreParameter(tree, "allpassQ", apQ);
    restoreParameter(tree, "lowpassCutoff", lpCutoff);
    for (int i = 0; i < numChannels; ++i)
        restoreParameter(tree, ("diffuserTime" + std::to_string(i)).c_str(), diffuserTimes[i]);
    for (int i = 0; i < numChannels; ++i)
        restoreParameter(tree, ("fdnTime" + std::to_string(i)).c_str(), fdnTimes[i]);
    // Trees from before the switch existed load with the modulation off.
    if (tree.hasProperty("modulateDiffuserDelays"))
        restoreParameter(tree, "modulateDiffuserDelays", modulateDiffuserDelays);
    else
        modulateDiffuserDelays.setValue(0.0f);
}

/*
 * Generates a stereo low-frequency modulation signal per voice. Each run, processRun follows the
 * tempo and picks the lanes to compute: every voice lane in Poly, otherwise only the last started
 * voice. For each lane and channel, phaseSteps turns frequency and semitone modulation into
 * per-frame phase steps, and shapeRun (or the sample-and-hold loop) turns the phases into a shape.
 * outputRun then scales the shape by level and amplitude into the output. Note events drained by
 * handleEvents move lastVoice and may reset phases, so the next run starts from them. The phases,
 * held random values and cached pitch ratios persist between runs, and reset clears the phases and
 * held values.
 */
#include "modules/StereoLFO.h"

#include "engine/ColourHex.h"
#include "modules/CurveShape.h"
#include "modules/LaneSelects.h"
#include "modules/ParameterState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Kept in double so the sine argument is formed in double before it is rounded to float.
constexpr double twoPi = 6.283185307179586;

// Guards every division by a tempo: 0, negatives, infinities and NaN all fail.
bool isUsableTempo(float bpm) noexcept
{
    return std::isfinite(bpm) && bpm > 0.0f;
}

// std::min(std::max(w, 0.05f), 0.95f), spelled out so it inlines into the lane passes.
MORVANE_LANE_SELECTS inline float clampPulseWidth(float w) noexcept
{
    // Examples: 0.02 gives 0.05, 0.99 gives 0.95, 0.3 stays. A NaN width fails both comparisons
    // and passes through unchanged.
    const float atLeast = w < 0.05f ? 0.05f : w;
    return 0.95f < atLeast ? 0.95f : atLeast;
}

// x - floor(x) without a library call or a branch: below 2^23 the floor comes from the truncated
// integer, from there on (and for inf and NaN) x is its own floor.
MORVANE_LANE_SELECTS inline float wrapPhase(float x) noexcept
{
    const bool small = x < 8388608.0f && x > -8388608.0f;
    // The out-of-range value is replaced by 0 before the int conversion, so the cast never sees a
    // value int32_t cannot hold.
    const float inRange = small ? x : 0.0f;
    const float t = static_cast<float>(static_cast<int32_t>(inRange));
    const float below = t - 1.0f;
    // Truncation rounds towards zero, which is one above the floor for negative non-integers. For
    // example, -0.25 truncates to 0 and becomes -1, and the result is 0.75; 1.3 gives 0.3.
    const float whole = t > inRange ? below : t;
    return small ? x - whole : x - x;
}
} // namespace

StereoLFO::StereoLFO()
{
    name = "Stereo LFO";
    abbreviatedName = "LFO";
    colour = colourFromHexLiteral("#119700");
    polyphonyMode.store(Poly);
    // NaN never compares equal, so the first frame phaseSteps sees on each lane and channel
    // computes its ratio instead of trusting the uninitialised cache.
    for (auto& channel : pitchSemitones)
        for (auto& semitones : channel)
            semitones = std::numeric_limits<float>::quiet_NaN();
    initialiseInputs();
}

void StereoLFO::initialiseInputs()
{
    // The order here fixes the input indices used by number below: 0 to 3 level and amplitude, 4
    // to 6 frequency, 7 to 9 pulse width, 10 to 13 envelope levels, 14 to 17 envelope curves.
    static const char* const names[][2] = {
        {"Level", "Lvl"},
        {"Amplitude", "AM"},
        {"Amplitude L", "AM L"},
        {"Amplitude R", "AM R"},
        {"Frequency", "FM"},
        {"Frequency L", "FM L"},
        {"Frequency R", "FM R"},
        {"Pulse Width", "PW"},
        {"Pulse Width L", "PW L"},
        {"Pulse Width R", "PW R"},
        {"Envelope Level 1", "E Lv1"},
        {"Envelope Level 2", "E Lv2"},
        {"Envelope Level 3", "E Lv3"},
        {"Envelope Level 4", "E Lv4"},
        {"Envelope Curve 1", "E Cv1"},
        {"Envelope Curve 2", "E Cv2"},
        {"Envelope Curve 3", "E Cv3"},
        {"Envelope Curve 4", "E Cv4"},
    };
    for (const auto& n : names)
        inputs.push_back(makeInput(n[0], n[1], true, this));
}

void StereoLFO::reset()
{
    // Without a synth the tempo is taken as 120, the same fallback followTempo uses, so the first
    // run sees no change.
    lastBpm = synth != nullptr ? static_cast<float>(synth->getBpm()) : 120.0f;
    for (int v = 0; v < numVoices; ++v)
        for (int c = 0; c < 2; ++c)
        {
            phases[v][c] = 0.0f;
            sampleHoldValues[v][c] = 0.0f;
        }
    heldVoices.clear();
    lastVoice = 0;
}

void StereoLFO::handleEvents(double)
{
    // Only note on and note off act; any other event type is dequeued and dropped.
    while (eventQueue.tryDequeue(currentEvent))
    {
        if (currentEvent.type == ::noteOn)
            startNote(currentEvent.voiceIndex);
        else if (currentEvent.type == ::noteOff)
            endNote(currentEvent.voiceIndex);
    }
}

void StereoLFO::startNote(int voice) noexcept
{
    // The unsigned comparison rejects both negative and too-large voice indices in one test.
    if (static_cast<unsigned>(voice) >= static_cast<unsigned>(numVoices))
        return;
    lastVoice = voice;
    heldVoices.add(voice);

    // The count is taken after adding this voice, so in Legato a note arriving while another is
    // held keeps the running phase.
    const bool legatoWhileHeld = getPolyphonyMode() == Legato && heldVoices.count > 1;
    if (retrigger.getValue() != 0.0f && !legatoWhileHeld)
    {
        phases[voice][0] = start_phase_l.getValue();
        phases[voice][1] = start_phase_r.getValue();
    }
}

void StereoLFO::endNote(int voice) noexcept
{
    // When the last held voice is released, lastVoice stays on it, so a non-Poly output keeps
    // reading that lane.
    heldVoices.remove(voice);
    if (heldVoices.count > 0)
        lastVoice = heldVoices.newest();
}

void StereoLFO::followTempo() noexcept
{
    // Frequency scales with tempo so synced rates keep their note length. For example, 2 Hz at 120
    // bpm becomes 2 / 120 * 90 = 1.5 Hz at 90 bpm.
    const float bpm = synth != nullptr ? static_cast<float>(synth->getBpm()) : 120.0f;
    // A tempo of 0, below 0 or not a number has no note length to keep: it is skipped, and the
    // next usable tempo is measured against the last usable one.
    if (bpm == lastBpm || !isUsableTempo(bpm))
        return;
    if (isUsableTempo(lastBpm))
    {
        if (tempoSyncedL.load())
            frequency_l.setValue(frequency_l.getValue() / lastBpm * bpm);
        if (tempoSyncedR.load())
            frequency_r.setValue(frequency_r.getValue() / lastBpm * bpm);
    }
    lastBpm = bpm;
}

namespace
{
// Whether an input can give a voice lane anything but +0 this run (every input merges the global
// lane into the voice lanes).
bool reaches(const Input& in, int lane) noexcept
{
    // lanesReached is a bit mask with bit n for lane n.
    return ((in.lanesReached() >> lane) & 1u) != 0;
}

// What Input::getValue(base, lane, channel) gives at each frame of the run.
void laneRow(const Input& in, float base, int lane, int channel, const SampleRun& run, float* row) noexcept
{
    if (!reaches(in, lane))
    {
        // Adding 0 turns a -0 base into +0, as a reached read of 0 would give.
        const float value = base + 0.0f;
        for (int f = 0; f < run.count; ++f)
            row[f] = value;
        return;
    }
    for (int f = 0; f < run.count; ++f)
        row[f] = base + in.read(run.first + f, lane, channel);
}

// Level times shape times amplitude over a run, on `count` voice lanes from `first` on, into the
// output from lane `outLane` on. inputs[0 .. 3] are Level, Amplitude, Amplitude L and Amplitude R
// (each merging the global lane in); shapes[f] holds frame f's shapes laid out as the voice lanes.
template <int count>
MORVANE_LANE_SELECTS void outputRun(const std::vector<std::shared_ptr<Input>>& inputs, const SampleRun& run,
                                    const float (*shapes)[2 * numVoices], float base, int first, int outLane,
                                    RunOutput& out) noexcept
{
    // std::min(std::max(x, 0), 2) spelled out: the library calls would not inline here.
    auto amplitude = [](float x)
    {
        // A NaN gain fails both comparisons and passes through unchanged.
        const float atLeast0 = x < 0.0f ? 0.0f : x;
        return 2.0f < atLeast0 ? 2.0f : atLeast0;
    };
    constexpr int g = 2 * globalLane;
    for (int f = 0; f < run.count; ++f)
    {
        const float* __restrict lv = inputs[0]->frame(run.first + f);
        const float* __restrict am = inputs[1]->frame(run.first + f);
        const float* __restrict amL = inputs[2]->frame(run.first + f);
        const float* __restrict amR = inputs[3]->frame(run.first + f);
        const float* __restrict y = shapes[f] + 2 * first;
        float* __restrict o = out.frame(f) + 2 * outLane;
        lv += 2 * first;
        am += 2 * first;
        amL += 2 * first;
        amR += 2 * first;
        // The global lane's Level and Amplitude are added to every voice lane's own value, so one
        // global modulation reaches all voices.
        const float lvG[2] = {inputs[0]->frame(run.first + f)[g], inputs[0]->frame(run.first + f)[g + 1]};
        const float amG[2] = {inputs[1]->frame(run.first + f)[g], inputs[1]->frame(run.first + f)[g + 1]};
        // The side gains take Amplitude L's left sample and Amplitude R's right sample of the
        // global lane, matching the per-lane reads below.
        const float sideG[2] = {inputs[2]->frame(run.first + f)[g], inputs[3]->frame(run.first + f)[g + 1]};
        for (int i = 0; i < count; ++i)
        {
            // Gain is 1 plus Amplitude plus the side input, clamped to [0, 2]. For example,
            // Amplitude 0 and Amplitude L -0.5 give a left gain of 0.5.
            const float left = amplitude(1.0f + (0.0f + (am[2 * i] + amG[0])) + (0.0f + (amL[2 * i] + sideG[0])));
            const float right =
                amplitude(1.0f + (0.0f + (am[2 * i + 1] + amG[1])) + (0.0f + (amR[2 * i + 1] + sideG[1])));
            // The output is (level parameter plus Level input) times shape times gain.
            o[2 * i] = (base + (lv[2 * i] + lvG[0])) * (y[2 * i] * left);
            o[2 * i + 1] = (base + (lv[2 * i + 1] + lvG[1])) * (y[2 * i + 1] * right);
        }
    }
}
} // namespace

uint32_t StereoLFO::lanesComputed() const noexcept
{
    if (isPoly())
        return Input::voiceLanes;
    // Outside Poly only one voice is computed; an out-of-range lastVoice yields no lanes at all.
    return static_cast<unsigned>(lastVoice) < static_cast<unsigned>(numVoices) ? 1u << lastVoice : 0u;
}

void StereoLFO::restRun(const SampleRun&) noexcept
{
    // Phases do not advance while at rest; only the tempo is followed and a locked right phase is
    // kept equal to the left.
    followTempo();
    holdPhases();
}

void StereoLFO::holdPhases() noexcept
{
    if (lock_stereo.getValue() == 0.0f)
        return;
    // Visits each set bit from the lowest: ctz names the lane, and rest &= rest - 1 clears it.
    for (uint32_t rest = lanesComputed(); rest != 0; rest &= rest - 1)
    {
        const int v = __builtin_ctz(rest);
        phases[v][1] = phases[v][0];
    }
}

// Each dt[f] is the base frequency times 2^(semitones / 12), divided by the sample rate. For
// example, 1 Hz with +12 semitones at 48000 Hz gives 2 / 48000 per sample.
void StereoLFO::phaseSteps(int lane, int c, const SampleRun& run, float* dt) noexcept
{
    const int count = run.count;
    const float baseFrequency = c == 0 ? frequency_l.getValue() : frequency_r.getValue();
    float semitones[maxRunLength], scratch[maxRunLength];
    laneRow(*inputs[static_cast<size_t>(5 + c)], 0.0f, lane, c, run, semitones);
    laneRow(*inputs[4], 0.0f, lane, c, run, scratch);
    for (int f = 0; f < count; ++f)
        semitones[f] += scratch[f];

    // The ratio follows the last semitone value seen: unmodulated, it is checked once.
    const bool modulated = reaches(*inputs[static_cast<size_t>(5 + c)], lane) || reaches(*inputs[4], lane);
    float& lastSemitones = pitchSemitones[c][lane];
    float& ratio = pitchRatios[c][lane];
    float frequency[maxRunLength];
    // Unmodulated lanes compute frame 0 only, and the loop below copies it across the run.
    for (int f = 0; f < (modulated ? count : 1); ++f)
    {
        // The negated equality also recomputes whenever either value is NaN.
        if (!(semitones[f] == lastSemitones))
        {
            lastSemitones = semitones[f];
            ratio = static_cast<float>(std::exp2(static_cast<double>(lastSemitones) / 12.0));
        }
        frequency[f] = baseFrequency * ratio;
    }
    for (int f = 1; !modulated && f < count; ++f)
        frequency[f] = frequency[0];

    // The quotient of two floats taken in double and rounded to float equals the float quotient,
    // so at a rate a float holds exactly the step needs no double division.
    const double rate = getSampleRate();
    const float rateFloat = static_cast<float>(rate);
    // True for common rates such as 44100 and 48000, which a float holds exactly.
    if (static_cast<double>(rateFloat) == rate)
    {
        for (int f = 0; f < count; ++f)
            dt[f] = frequency[f] / rateFloat;
    }
    else
    {
        for (int f = 0; f < count; ++f)
            dt[f] = static_cast<float>(frequency[f] / rate);
    }
    // Modulation can push the rate to infinity; the phase then holds instead of turning into NaN.
    // (x - x is 0 exactly when x is finite.)
    for (int f = 0; f < count; ++f)
        dt[f] = dt[f] - dt[f] == 0.0f ? dt[f] : 0.0f;
}

MORVANE_LANE_SELECTS void StereoLFO::shapeRun(StereoLFOWaveform waveform, int lane, int c, const SampleRun& run,
                                              const float* dt, float* y) noexcept
{
    const int count = run.count;
    float p[maxRunLength];
    // p[f] is the phase before frame f's step, so the first frame of a run shapes the phase the
    // previous run ended on.
    float phase = phases[lane][c];
    for (int f = 0; f < count; ++f)
    {
        p[f] = phase;
        phase = wrapPhase(dt[f] + phase);
    }
    // Only the phase after the run's last step is stored.
    phases[lane][c] = phase;

    switch (waveform)
    {
    case StereoLFOWaveform::sine:
        for (int f = 0; f < count; ++f)
            y[f] = std::sin(static_cast<float>(twoPi * static_cast<double>(p[f])));
        break;
    case StereoLFOWaveform::triangle:
    case StereoLFOWaveform::square:
    {
        const float base = c == 0 ? pulse_width_l.getValue() : pulse_width_r.getValue();
        float w[maxRunLength], scratch[maxRunLength];
        laneRow(*inputs[7], base, lane, c, run, w);
        laneRow(*inputs[static_cast<size_t>(8 + c)], 0.0f, lane, c, run, scratch);
        for (int f = 0; f < count; ++f)
            w[f] = clampPulseWidth(w[f] + scratch[f]);
        if (waveform == StereoLFOWaveform::square)
        {
            // A square is +1 while the phase is below the width and -1 from there to the cycle's
            // end.
            for (int f = 0; f < count; ++f)
                y[f] = p[f] < w[f] ? 1.0f : -1.0f;
            break;
        }
        for (int f = 0; f < count; ++f)
        {
            // A triangle rises from -1 to 1 over [0, w) and falls back over [w, 1). With w = 0.5,
            // p = 0.25 gives 0 and p = 0.75 gives 1 - 2 * 0.25 / 0.5 = 0.
            const float rising = 2.0f * p[f] / w[f] - 1.0f;
            const float falling = 1.0f - 2.0f * (p[f] - w[f]) / (1.0f - w[f]);
            y[f] = p[f] < w[f] ? rising : falling;
        }
        break;
    }
    case StereoLFOWaveform::sawDown:
        for (int f = 0; f < count; ++f)
            y[f] = 1.0f - 2.0f * p[f];
        break;
    case StereoLFOWaveform::sawUp:
        for (int f = 0; f < count; ++f)
            y[f] = 2.0f * p[f] - 1.0f;
        break;
    case StereoLFOWaveform::envelope:
    {
        const Parameter* const levels[4] = {&env_level_stage_1, &env_level_stage_2, &env_level_stage_3,
                                            &env_level_stage_4};
        const Parameter* const curves[4] = {&env_curve_stage_1, &env_curve_stage_2, &env_curve_stage_3,
                                            &env_curve_stage_4};
        const EnvelopeSettings e{
            {env_ratio_stage_1.getValue(), env_ratio_stage_2.getValue(), env_ratio_stage_3.getValue(),
             env_ratio_stage_4.getValue()},
            {levels[0]->getValue(), levels[1]->getValue(), levels[2]->getValue(), levels[3]->getValue()},
            {curves[0]->getValue(), curves[1]->getValue(), curves[2]->getValue(), curves[3]->getValue()}};
        for (int f = 0; f < count; ++f)
            y[f] = envelopeShape(e, p[f], run, f, lane, c);
        break;
    }
    case StereoLFOWaveform::sampleAndHold:
    default:
        // Sample-and-hold is produced in processRun; this branch, and any unknown waveform value,
        // gives zeros.
        for (int f = 0; f < count; ++f)
            y[f] = 0.0f;
        break;
    }
}

void StereoLFO::processRun(const SampleRun& run) noexcept
{
    beginRun(run);
    followTempo();
    const int count = run.count;
    const uint32_t computed = lanesComputed();
    const bool locked = lock_stereo.getValue() != 0.0f;
    // Locked, only the left channel is computed, and the right is copied from it after output.
    const int channels = locked ? 1 : 2;

    RunOutput out;
    if (isBypassed())
    {
        // Nothing out, and every phase held.
        holdPhases();
        sendRun(out, run);
        return;
    }

    const auto waveform = static_cast<StereoLFOWaveform>(static_cast<int>(wave_type.getValue()));
    // Per frame, laid out as the output's voice lanes.
    alignas(16) float shapes[maxRunLength][2 * numVoices];
    if (waveform == StereoLFOWaveform::sampleAndHold)
    {
        float dt[2][numVoices][maxRunLength];
        for (uint32_t rest = computed; rest != 0; rest &= rest - 1)
            for (int c = 0; c < channels; ++c)
                phaseSteps(__builtin_ctz(rest), c, run, dt[c][__builtin_ctz(rest)]);
        // Frame by frame, lane by lane, left before right: the order the random source is drawn in.
        for (int f = 0; f < count; ++f)
            for (uint32_t rest = computed; rest != 0; rest &= rest - 1)
            {
                const int v = __builtin_ctz(rest);
                for (int c = 0; c < channels; ++c)
                {
                    const float step = dt[c][v][f];
                    // The phase is at or below one step only on the frame after it wrapped, or at
                    // exactly 0. For example, step 0.1 and phase 0.95 wrap to 0.05, and 0.05 - 0.1
                    // <= 0 draws a new value.
                    if (phases[v][c] - step <= 0.0f)
                        sampleHoldValues[v][c] = random.nextBipolar();
                    shapes[f][2 * v + c] = sampleHoldValues[v][c];
                    phases[v][c] = wrapPhase(step + phases[v][c]);
                }
            }
    }
    else
    {
        // A locked right channel takes the left one's output; its shape is never read.
        if (locked)
            for (int f = 0; f < count; ++f)
                for (int v = 0; v < numVoices; ++v)
                    shapes[f][2 * v + 1] = 0.0f;
        // Lanes that no frequency or shape input reaches run alike: one starting at the phase an
        // earlier one started at goes through the same shape to the same phase.
        int shapeInputs[8];
        // The inputs that alter the chosen shape, besides frequency; lanes reached by any of them
        // cannot share a computed shape.
        int numShapeInputs = 0;
        if (waveform == StereoLFOWaveform::triangle || waveform == StereoLFOWaveform::square)
        {
            shapeInputs[numShapeInputs++] = 7;
            shapeInputs[numShapeInputs++] = 8;
            shapeInputs[numShapeInputs++] = 9;
        }
        else if (waveform == StereoLFOWaveform::envelope)
            for (int i = 10; i < 18; ++i)
                shapeInputs[numShapeInputs++] = i;
        for (int c = 0; c < channels; ++c)
        {
            uint32_t startBits[numVoices];
            int sharedBy[numVoices];
            int numShared = 0;
            for (uint32_t rest = computed; rest != 0; rest &= rest - 1)
            {
                const int v = __builtin_ctz(rest);
                // A lane is plain when no frequency input and no shape input reaches it.
                bool plain = !reaches(*inputs[4], v) && !reaches(*inputs[static_cast<size_t>(5 + c)], v);
                for (int i = 0; i < numShapeInputs && plain; ++i)
                    plain = !reaches(*inputs[static_cast<size_t>(shapeInputs[i])], v);
                uint32_t bits = 0;
                // Start phases are matched bit for bit, so +0 and -0 count as different starts.
                std::memcpy(&bits, &phases[v][c], sizeof(bits));
                int same = -1;
                for (int i = 0; i < numShared && plain && same < 0; ++i)
                    if (startBits[i] == bits)
                        same = sharedBy[i];
                if (same >= 0)
                {
                    // The copy also takes the source lane's end phase, which holds only because
                    // both lanes are plain and started at the same bits.
                    for (int f = 0; f < count; ++f)
                        shapes[f][2 * v + c] = shapes[f][2 * same + c];
                    phases[v][c] = phases[same][c];
                    continue;
                }
                // Only plain lanes become sources, so a modulated lane is never copied from.
                if (plain)
                {
                    startBits[numShared] = bits;
                    sharedBy[numShared++] = v;
                }
                float dt[maxRunLength], y[maxRunLength];
                phaseSteps(v, c, run, dt);
                shapeRun(waveform, v, c, run, dt, y);
                for (int f = 0; f < count; ++f)
                    shapes[f][2 * v + c] = y[f];
            }
        }
    }

    // Level times shape times amplitude, into the lane itself in Poly, the global lane otherwise.
    const bool poly = isPoly();
    // In Poly every voice lane is written in place; otherwise the single computed voice's shape
    // goes to the global lane.
    if (poly)
        outputRun<numVoices>(inputs, run, shapes, level.getValue(), 0, 0, out);
    else if (computed != 0)
        outputRun<1>(inputs, run, shapes, level.getValue(), __builtin_ctz(computed), globalLane, out);
    if (locked)
        for (uint32_t rest = computed; rest != 0; rest &= rest - 1)
        {
            const int v = __builtin_ctz(rest);
            const int lane = poly ? v : globalLane;
            // The right phase follows the left, so unlocking later resumes both channels from the
            // same phase.
            phases[v][1] = phases[v][0];
            for (int f = 0; f < count; ++f)
                out.frame(f)[2 * lane + 1] = out.frame(f)[2 * lane];
        }
    // Out of Poly, the global lane is flagged only when a voice was computed.
    out.lanes = poly ? computed : (computed != 0 ? 1u << globalLane : 0u);
    sendRun(out, run);
}

// Splits one cycle into four stages whose lengths are proportional to the ratios. With ratios 1,
// 1, 1, 1 and phase 0.6, c is 2.4, so segment 2 is chosen with start 2, length 1 and x 0.4.
float StereoLFO::envelopeShape(const EnvelopeSettings& e, float phase, const SampleRun& run, int frame, int voice,
                               int channel) const noexcept
{
    const float r1 = e.ratios[0];
    const float r2 = e.ratios[1];
    const float r3 = e.ratios[2];
    const float r4 = e.ratios[3];

    const float total = ((r2 + r1) + r3) + r4;
    const float c = total * phase;

    // Segment 3 is the default, so any c at or past r1 + r2 + r3, including a NaN c, lands in the
    // last stage.
    int segment = 3;
    float start = r1 + r2 + r3;
    float length = r4;
    if (c < r1)
    {
        segment = 0;
        start = 0.0f;
        length = r1;
    }
    else if (c < r1 + r2)
    {
        segment = 1;
        start = r1;
        length = r2;
    }
    else if (c < r1 + r2 + r3)
    {
        segment = 2;
        start = r1 + r2;
        length = r3;
    }
    // A segment of no length (all four ratios 0, or rounding at the cycle's end) stands at its
    // start level instead of dividing by 0.
    const float x = length > 0.0f ? (c - start) / length : 0.0f;

    // The level and curve inputs modulate the stage Parameters; the curve stays within the
    // Parameter's range, beyond which the exponential segment overflows.
    const int f = run.first + frame;
    auto levelOf = [&](int stage)
    { return e.levels[stage] + inputs[static_cast<size_t>(10 + stage)]->read(f, voice, channel); };
    const float from = levelOf(segment);
    // The last stage returns to the first stage's level, so a cycle ends where the next begins.
    const float to = levelOf((segment + 1) % 4);
    const float k = std::min(
        std::max(e.curves[segment] + inputs[static_cast<size_t>(14 + segment)]->read(f, voice, channel), -6.0f), 6.0f);
    // envelopeCurve bends x by k between the two levels, computed in double.
    return from + (to - from) * static_cast<float>(envelopeCurve(static_cast<double>(x), static_cast<double>(k)));
}

juce::ValueTree StereoLFO::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    // The property keys written here must match the ones fromValueTree reads, or saved values come
    // back as defaults.
    tree.setProperty("type", "StereoLFO", nullptr);
    saveParameter(tree, "level", level);
    saveParameter(tree, "waveType", wave_type);
    saveParameter(tree, "frequency_l", frequency_l);
    saveParameter(tree, "frequency_r", frequency_r);
    saveParameter(tree, "pulse_width_l", pulse_width_l);
    saveParameter(tree, "pulse_width_r", pulse_width_r);
    saveParameter(tree, "env_ratio_stage_1", env_ratio_stage_1);
    saveParameter(tree, "env_ratio_stage_2", env_ratio_stage_2);
    saveParameter(tree, "env_ratio_stage_3", env_ratio_stage_3);
    saveParameter(tree, "env_ratio_stage_4", env_ratio_stage_4);
    saveParameter(tree, "env_level_stage_1", env_level_stage_1);
    saveParameter(tree, "env_level_stage_2", env_level_stage_2);
    saveParameter(tree, "env_level_stage_3", env_level_stage_3);
    saveParameter(tree, "env_level_stage_4", env_level_stage_4);
    saveParameter(tree, "env_curve_stage_1", env_curve_stage_1);
    saveParameter(tree, "env_curve_stage_2", env_curve_stage_2);
    saveParameter(tree, "env_curve_stage_3", env_curve_stage_3);
    saveParameter(tree, "env_curve_stage_4", env_curve_stage_4);
    tree.setProperty("tempoSyncedL", tempoSyncedL.load(), nullptr);
    tree.setProperty("tempoSyncedR", tempoSyncedR.load(), nullptr);
    saveParameter(tree, "retrigger", retrigger);
    saveParameter(tree, "lockStereo", lock_stereo);
    saveParameter(tree, "start_phase_l", start_phase_l);
    saveParameter(tree, "start_phase_r", start_phase_r);
    return tree;
}

void StereoLFO::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreParameter(tree, "level", level);
    restoreParameter(tree, "waveType", wave_type);
    restoreParameter(tree, "frequency_l", frequency_l);
    restoreParameter(tree, "frequency_r", frequency_r);
    restoreParameter(tree, "pulse_width_l", pulse_width_l);
    restoreParameter(tree, "pulse_width_r", pulse_width_r);
    restoreParameter(tree, "env_ratio_stage_1", env_ratio_stage_1);
    restoreParameter(tree, "env_ratio_stage_2", env_ratio_stage_2);
    restoreParameter(tree, "env_ratio_stage_3", env_ratio_stage_3);
    restoreParameter(tree, "env_ratio_stage_4", env_ratio_stage_4);
    restoreParameter(tree, "env_level_stage_1", env_level_stage_1);
    restoreParameter(tree, "env_level_stage_2", env_level_stage_2);
    restoreParameter(tree, "env_level_stage_3", env_level_stage_3);
    restoreParameter(tree, "env_level_stage_4", env_level_stage_4);
    restoreParameter(tree, "env_curve_stage_1", env_curve_stage_1);
    restoreParameter(tree, "env_curve_stage_2", env_curve_stage_2);
    restoreParameter(tree, "env_curve_stage_3", env_curve_stage_3);
    restoreParameter(tree, "env_curve_stage_4", env_curve_stage_4);
    // A tree without these properties restores both channels as not synced.
    tempoSyncedL.store(static_cast<bool>(tree.getProperty("tempoSyncedL", false)));
    tempoSyncedR.store(static_cast<bool>(tree.getProperty("tempoSyncedR", false)));
    restoreParameter(tree, "retrigger", retrigger);
    restoreParameter(tree, "lockStereo", lock_stereo);
    restoreParameter(tree, "start_phase_l", start_phase_l);
    restoreParameter(tree, "start_phase_r", start_phase_r);
}

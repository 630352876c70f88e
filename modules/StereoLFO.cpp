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
constexpr double twoPi = 6.283185307179586;

bool isUsableTempo(float bpm) noexcept
{
    return std::isfinite(bpm) && bpm > 0.0f;
}

MORVANE_LANE_SELECTS inline float clampPulseWidth(float w) noexcept
{
    return std::min(std::max(w, 0.05f), 0.95f);
}

// x - floor(x) without a library call or a branch: below 2^23 the floor comes from the truncated
// integer, from there on (and for inf and NaN) x is its own floor.
MORVANE_LANE_SELECTS inline float wrapPhase(float x) noexcept
{
    const bool small = x < 8388608.0f && x > -8388608.0f;
    const float inRange = small ? x : 0.0f;
    const float t = static_cast<float>(static_cast<int32_t>(inRange));
    const float below = t - 1.0f;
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
    for (auto& channel : pitchSemitones)
        for (auto& semitones : channel)
            semitones = std::numeric_limits<float>::quiet_NaN();
    initialiseInputs();
}

void StereoLFO::initialiseInputs()
{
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
    if (static_cast<unsigned>(voice) >= static_cast<unsigned>(numVoices))
        return;
    lastVoice = voice;
    heldVoices.add(voice);

    const bool legatoWhileHeld = getPolyphonyMode() == Legato && heldVoices.count > 1;
    if (retrigger.getValue() != 0.0f && !legatoWhileHeld)
    {
        phases[voice][0] = start_phase_l.getValue();
        phases[voice][1] = start_phase_r.getValue();
    }
}

void StereoLFO::endNote(int voice) noexcept
{
    heldVoices.remove(voice);
    if (heldVoices.count > 0)
        lastVoice = heldVoices.newest();
}

void StereoLFO::followTempo() noexcept
{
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

void StereoLFO::processSample(double)
{
    followTempo();

    const bool locked = lock_stereo.getValue() != 0.0f;
    float out[2][numVoices];
    if (isPoly())
    {
        renderLanes<numVoices>(0, locked, out);
        StereoLanes lanes = {};
        for (int v = 0; v < numVoices; ++v)
        {
            lanes[v][0] = out[0][v];
            lanes[v][1] = out[1][v];
        }
        addToConnections(lanes);
        return;
    }

    if (static_cast<unsigned>(lastVoice) >= static_cast<unsigned>(numVoices))
        return;
    renderLanes<1>(lastVoice, locked, out);
    addLaneToConnections(globalLane, out[0][0], out[1][0]);
}

template <int count>
void StereoLFO::inputLanes(int index, int first, int channel, float base, float (&values)[numVoices]) const noexcept
{
    // Every input merges the global lane into the voice lanes, and only voice lanes are rendered.
    const Input& in = *inputs[static_cast<size_t>(index)];
    const float global = in.lanes[globalLane][channel];
    for (int i = 0; i < count; ++i)
        values[i] = base + (in.lanes[first + i][channel] + global);
}

template <int count>
MORVANE_LANE_SELECTS void StereoLFO::renderLanes(int first, bool locked, float (&out)[2][numVoices]) noexcept
{
    const int channels = locked ? 1 : 2;
    if (isBypassed())
    {
        for (int i = 0; i < count; ++i)
        {
            out[0][i] = 0.0f;
            out[1][i] = 0.0f;
            if (locked)
                phases[first + i][1] = phases[first + i][0];
        }
        return;
    }

    // The quotient of two floats taken in double and rounded to float equals the float quotient,
    // so at a rate a float holds exactly the step needs no double division.
    const double rate = getSampleRate();
    const float rateFloat = static_cast<float>(rate);
    const bool exactRate = static_cast<double>(rateFloat) == rate;

    float dt[2][numVoices];
    float scratch[numVoices];
    for (int c = 0; c < channels; ++c)
    {
        const float baseFrequency = c == 0 ? frequency_l.getValue() : frequency_r.getValue();
        float semitones[numVoices];
        inputLanes<count>(5 + c, first, c, 0.0f, semitones);
        inputLanes<count>(4, first, c, 0.0f, scratch);
        for (int i = 0; i < count; ++i)
            semitones[i] += scratch[i];
        float* const lastSemitones = pitchSemitones[c] + first;
        float* const ratios = pitchRatios[c] + first;
        int32_t changed = 0;
        for (int i = 0; i < count; ++i)
            changed |= static_cast<int32_t>(!(semitones[i] == lastSemitones[i]));
        if (changed != 0)
        {
            // Lanes under one modulation value share its conversion.
            float input = std::numeric_limits<float>::quiet_NaN();
            float output = 0.0f;
            for (int i = 0; i < count; ++i)
            {
                if (semitones[i] == lastSemitones[i])
                    continue;
                if (!(semitones[i] == input))
                {
                    input = semitones[i];
                    output = static_cast<float>(std::exp2(static_cast<double>(input) / 12.0));
                }
                lastSemitones[i] = input;
                ratios[i] = output;
            }
        }
        float frequency[numVoices];
        for (int i = 0; i < count; ++i)
            frequency[i] = baseFrequency * ratios[i];
        float* const step = dt[c];
        if (exactRate)
        {
            for (int i = 0; i < count; ++i)
                step[i] = frequency[i] / rateFloat;
        }
        else
        {
            for (int i = 0; i < count; ++i)
                step[i] = static_cast<float>(frequency[i] / rate);
        }
        // Modulation can push the rate to infinity; the phase then holds instead of turning into NaN.
        // (x - x is 0 exactly when x is finite.)
        for (int i = 0; i < count; ++i)
            step[i] = step[i] - step[i] == 0.0f ? step[i] : 0.0f;
    }

    float shape[2][numVoices];
    const auto waveform = static_cast<StereoLFOWaveform>(static_cast<int>(wave_type.getValue()));
    if (waveform == StereoLFOWaveform::sampleAndHold)
    {
        // Lane by lane, left before right: the order the random source is drawn in.
        for (int i = 0; i < count; ++i)
        {
            for (int c = 0; c < channels; ++c)
            {
                if (phases[first + i][c] - dt[c][i] <= 0.0f)
                    sampleHoldValues[first + i][c] = random.nextBipolar();
                shape[c][i] = sampleHoldValues[first + i][c];
            }
        }
    }
    else
    {
        for (int c = 0; c < channels; ++c)
        {
            float p[numVoices];
            for (int i = 0; i < count; ++i)
                p[i] = phases[first + i][c];
            float* const y = shape[c];
            switch (waveform)
            {
            case StereoLFOWaveform::sine:
            {
                // Free-running voices share their phase: when every lane stands at one phase,
                // one sine serves them all.
                uint32_t bits[numVoices];
                std::memcpy(bits, p, sizeof(float) * count);
                uint32_t differs = 0;
                for (int i = 0; i < count; ++i)
                    differs |= bits[i] ^ bits[0];
                if (differs == 0)
                {
                    const float value = sineOf(p[0], c);
                    for (int i = 0; i < count; ++i)
                        y[i] = value;
                    break;
                }
                for (int i = 0; i < count; ++i)
                    y[i] = sineOf(p[i], c);
                break;
            }
            case StereoLFOWaveform::triangle:
            case StereoLFOWaveform::square:
            {
                const float base = c == 0 ? pulse_width_l.getValue() : pulse_width_r.getValue();
                float w[numVoices];
                inputLanes<count>(7, first, c, base, w);
                inputLanes<count>(8 + c, first, c, 0.0f, scratch);
                for (int i = 0; i < count; ++i)
                    w[i] = clampPulseWidth(w[i] + scratch[i]);
                if (waveform == StereoLFOWaveform::square)
                {
                    for (int i = 0; i < count; ++i)
                        y[i] = p[i] < w[i] ? 1.0f : -1.0f;
                    break;
                }
                for (int i = 0; i < count; ++i)
                {
                    const float rising = 2.0f * p[i] / w[i] - 1.0f;
                    const float falling = 1.0f - 2.0f * (p[i] - w[i]) / (1.0f - w[i]);
                    y[i] = p[i] < w[i] ? rising : falling;
                }
                break;
            }
            case StereoLFOWaveform::sawDown:
                for (int i = 0; i < count; ++i)
                    y[i] = 1.0f - 2.0f * p[i];
                break;
            case StereoLFOWaveform::sawUp:
                for (int i = 0; i < count; ++i)
                    y[i] = 2.0f * p[i] - 1.0f;
                break;
            case StereoLFOWaveform::envelope:
                for (int i = 0; i < count; ++i)
                    y[i] = envelopeShape(p[i], first + i, c);
                break;
            case StereoLFOWaveform::sampleAndHold:
            default:
                for (int i = 0; i < count; ++i)
                    y[i] = 0.0f;
                break;
            }
        }
    }

    for (int c = 0; c < channels; ++c)
    {
        for (int i = 0; i < count; ++i)
            phases[first + i][c] = wrapPhase(dt[c][i] + phases[first + i][c]);

        float amplitude[numVoices];
        inputLanes<count>(1, first, c, 0.0f, amplitude);
        inputLanes<count>(2 + c, first, c, 0.0f, scratch);
        for (int i = 0; i < count; ++i)
            amplitude[i] = std::min(std::max(1.0f + amplitude[i] + scratch[i], 0.0f), 2.0f);
        inputLanes<count>(0, first, c, level.getValue(), scratch);
        for (int i = 0; i < count; ++i)
            out[c][i] = scratch[i] * (shape[c][i] * amplitude[i]);
    }

    if (locked)
    {
        for (int i = 0; i < count; ++i)
        {
            phases[first + i][1] = phases[first + i][0];
            out[1][i] = out[0][i];
        }
    }
}

// The sine of the phase last computed on a channel is kept.
float StereoLFO::sineOf(float phase, int channel) noexcept
{
    SineMemo& memo = sineMemos[channel];
    uint32_t bits;
    std::memcpy(&bits, &phase, sizeof(bits));
    if (!memo.valid || memo.phaseBits != bits)
    {
        memo.value = std::sin(static_cast<float>(twoPi * static_cast<double>(phase)));
        memo.phaseBits = bits;
        memo.valid = true;
    }
    return memo.value;
}

float StereoLFO::envelopeShape(float phase, int voice, int channel) const noexcept
{
    const float r1 = env_ratio_stage_1.getValue();
    const float r2 = env_ratio_stage_2.getValue();
    const float r3 = env_ratio_stage_3.getValue();
    const float r4 = env_ratio_stage_4.getValue();
    const Parameter* const levels[4] = {&env_level_stage_1, &env_level_stage_2, &env_level_stage_3, &env_level_stage_4};
    const Parameter* const curves[4] = {&env_curve_stage_1, &env_curve_stage_2, &env_curve_stage_3, &env_curve_stage_4};

    const float total = ((r2 + r1) + r3) + r4;
    const float c = total * phase;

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
    auto levelOf = [&](int stage)
    { return inputs[static_cast<size_t>(10 + stage)]->getValue(levels[stage]->getValue(), voice, channel); };
    const float from = levelOf(segment);
    const float to = levelOf((segment + 1) % 4);
    const float k = std::min(
        std::max(inputs[static_cast<size_t>(14 + segment)]->getValue(curves[segment]->getValue(), voice, channel),
                 -6.0f),
        6.0f);
    return from + (to - from) * static_cast<float>(envelopeCurve(static_cast<double>(x), static_cast<double>(k)));
}

juce::ValueTree StereoLFO::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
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
    tempoSyncedL.store(static_cast<bool>(tree.getProperty("tempoSyncedL", false)));
    tempoSyncedR.store(static_cast<bool>(tree.getProperty("tempoSyncedR", false)));
    restoreParameter(tree, "retrigger", retrigger);
    restoreParameter(tree, "lockStereo", lock_stereo);
    restoreParameter(tree, "start_phase_l", start_phase_l);
    restoreParameter(tree, "start_phase_r", start_phase_r);
}

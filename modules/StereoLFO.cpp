#include "modules/StereoLFO.h"

#include "engine/ColourHex.h"
#include "modules/CurveShape.h"
#include "modules/ParameterState.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

bool isUsableTempo(float bpm) noexcept
{
    return std::isfinite(bpm) && bpm > 0.0f;
}

float clampPulseWidth(float w) noexcept
{
    return std::min(std::max(w, 0.05f), 0.95f);
}
} // namespace

StereoLFO::StereoLFO()
{
    name = "Stereo LFO";
    abbreviatedName = "LFO";
    colour = colourFromHexLiteral("#119700");
    polyphonyMode.store(Poly);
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
    {
        for (int c = 0; c < 2; ++c)
        {
            phases[v][c] = 0.0f;
            sampleHoldValues[v][c] = 0.0f;
        }
        heldVoices[v] = 0;
    }
    heldCount = 0;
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
    if (heldCount < numVoices)
        heldVoices[heldCount++] = voice;

    const bool legatoWhileHeld = getPolyphonyMode() == Legato && heldCount > 1;
    if (retrigger.getValue() != 0.0f && !legatoWhileHeld)
    {
        phases[voice][0] = start_phase_l.getValue();
        phases[voice][1] = start_phase_r.getValue();
    }
}

void StereoLFO::endNote(int voice) noexcept
{
    for (int i = 0; i < heldCount; ++i)
    {
        if (heldVoices[i] != voice)
            continue;
        for (int j = i + 1; j < heldCount; ++j)
            heldVoices[j - 1] = heldVoices[j];
        --heldCount;
        break;
    }
    if (heldCount > 0)
        lastVoice = heldVoices[heldCount - 1];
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
    auto renderLane = [this, locked](int v, float& left, float& right)
    {
        left = renderWave(v, 0);
        if (locked)
        {
            phases[v][1] = phases[v][0];
            right = left;
        }
        else
        {
            right = renderWave(v, 1);
        }
    };

    if (isPoly())
    {
        StereoLanes out = {};
        for (int v = 0; v < numVoices; ++v)
            renderLane(v, out[v][0], out[v][1]);
        addToConnections(out);
        return;
    }

    if (static_cast<unsigned>(lastVoice) >= static_cast<unsigned>(numVoices))
        return;
    float left = 0.0f;
    float right = 0.0f;
    renderLane(lastVoice, left, right);
    addLaneToConnections(globalLane, left, right);
}

float StereoLFO::renderWave(int voice, int channel) noexcept
{
    if (isBypassed())
        return 0.0f;

    auto input = [this, voice, channel](int index, float base)
    { return inputs[static_cast<size_t>(index)]->getValue(base, voice, channel); };

    const float baseFrequency = channel == 0 ? frequency_l.getValue() : frequency_r.getValue();
    const float semitones = input(5 + channel, 0.0f) + input(4, 0.0f);
    const float ratio = pitchRatios[voice][channel].get(
        semitones, [](float s) { return static_cast<float>(std::exp2(static_cast<double>(s) / 12.0)); });
    const float frequency = baseFrequency * ratio;
    float dt = static_cast<float>(frequency / getSampleRate());
    // Modulation can push the rate to infinity; the phase then holds instead of turning into NaN.
    if (!std::isfinite(dt))
        dt = 0.0f;

    const float p = phases[voice][channel];
    auto pulseWidth = [&]
    {
        const float base = channel == 0 ? pulse_width_l.getValue() : pulse_width_r.getValue();
        return clampPulseWidth(input(7, base) + input(8 + channel, 0.0f));
    };

    float shape = 0.0f;
    switch (static_cast<StereoLFOWaveform>(static_cast<int>(wave_type.getValue())))
    {
    case StereoLFOWaveform::sine:
        shape = std::sin(static_cast<float>(twoPi * static_cast<double>(p)));
        break;
    case StereoLFOWaveform::triangle:
    {
        const float w = pulseWidth();
        shape = p < w ? 2.0f * p / w - 1.0f : 1.0f - 2.0f * (p - w) / (1.0f - w);
        break;
    }
    case StereoLFOWaveform::square:
        shape = p < pulseWidth() ? 1.0f : -1.0f;
        break;
    case StereoLFOWaveform::sawDown:
        shape = 1.0f - 2.0f * p;
        break;
    case StereoLFOWaveform::sawUp:
        shape = 2.0f * p - 1.0f;
        break;
    case StereoLFOWaveform::sampleAndHold:
        if (p - dt <= 0.0f)
            sampleHoldValues[voice][channel] = random.nextBipolar();
        shape = sampleHoldValues[voice][channel];
        break;
    case StereoLFOWaveform::envelope:
        shape = envelopeShape(p, voice, channel);
        break;
    default:
        break;
    }

    const float next = dt + p;
    phases[voice][channel] = next - std::floor(next);

    const float amplitude = std::min(std::max(1.0f + input(1, 0.0f) + input(2 + channel, 0.0f), 0.0f), 2.0f);
    return input(0, level.getValue()) * (shape * amplitude);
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

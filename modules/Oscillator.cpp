#include "modules/Oscillator.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"
#include "modules/SameBits.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double quarterPi = 0.7853981633974483;

std::string parameterId(int id, const char* suffix)
{
    return "osc" + std::to_string(id) + suffix;
}

inline float clampTo(float x, float lo, float hi) noexcept
{
    return x < lo ? lo : (x > hi ? hi : x);
}

inline bool isUsableTempo(double bpm) noexcept
{
    return std::isfinite(bpm) && bpm > 0.0;
}

} // namespace

Oscillator::Oscillator()
    : level(parameterId(id, "level"), 0.0f, 1.0f, 0.0f), waveType(parameterId(id, "wave_type"), 0.0f, 4.0f, 0.0f),
      octave(parameterId(id, "octave"), -5.0f, 5.0f, 0.0f), semitone(parameterId(id, "semitone"), -11.0f, 11.0f, 0.0f),
      detune(parameterId(id, "detune"), -50.0f, 50.0f, 0.0f),
      pulseWidth(parameterId(id, "pulse_width"), 0.05f, 0.95f, 0.5f),
      retrigger(parameterId(id, "retrigger"), 0.0f, 1.0f, 0.0f),
      startPhase(parameterId(id, "start_phase"), 0.0f, 1.0f, 0.0f),
      portamentoTime(parameterId(id, "portamento_time"), 0.0f, 2.0f, 0.0f),
      portamentoType(parameterId(id, "portamento_type"), 0.0f, 1.0f, 0.0f),
      fixedFrequency(parameterId(id, "fixed_frequency"), 0.0f, 1.0f, 0.0f),
      fixedFrequencyValue(parameterId(id, "fixed_frequency_value"), 0.01f, 20000.0f, 440.0f),
      stereoMode(parameterId(id, "stereo_mode"), 0.0f, 1.0f, 0.0f),
      panValue(parameterId(id, "pan_value"), -90.0f, 90.0f, 0.0f)
{
    for (auto& n : notes)
        n = -1.0f;

    portamentoTime.setListener([this](float) { updateGlideLength(); });
    panValue.setListener(
        [this](float v)
        { panNormalised.store(static_cast<float>(static_cast<double>(v) / 90.0), std::memory_order_relaxed); });

    initialiseInputs();
    polyphonyMode.store(Poly);
    name = "Oscillator";
    abbreviatedName = "Osc";
    colour = colourFromHexLiteral("#46ff2e");
}

Oscillator::~Oscillator() = default;

void Oscillator::initialiseInputs()
{
    inputs.push_back(makeInput("Level", "Lvl", true, this));
    inputs.push_back(makeInput("Amplitude", "AM", true, this));
    inputs.push_back(makeInput("Frequency", "FM", true, this));
    inputs.push_back(makeInput("Pulse Width", "PW", true, this));
    inputs.push_back(makeInput("Sync", "Sync", true, this));
    inputs.push_back(makeInput("Pan", "Pan", true, this));
    for (size_t i = 0; i < inputs.size(); ++i)
        inputLanes[i] = inputs[i].get();
    midiConnections.push_back({MidiState::pitchBend, frequencyInput, 2.0f});
}

void Oscillator::updateGlideLength()
{
    const double rate = synth != nullptr ? synth->sampleRate : 0.0;
    const int32_t length =
        rate > 0.0 ? static_cast<int32_t>(std::ceil(static_cast<double>(portamentoTime.getValue()) * rate)) : 0;
    glideLength.store(length, std::memory_order_relaxed);
}

void Oscillator::reset()
{
    for (int v = 0; v < numVoices; ++v)
    {
        notes[v] = -1.0f;
        glideCounters[v] = 0;
        cachedPan[v] = std::numeric_limits<float>::quiet_NaN();
        for (int c = 0; c < 2; ++c)
        {
            phases[v][c] = 0.0f;
            triangleStates[v][c] = 0.0f;
            syncStartPhases[v][c] = 0.0f;
            syncCounters[v][c] = 0;
            previousSync[v][c] = 0.0f;
            cachedSemitones[v][c] = std::numeric_limits<float>::quiet_NaN();
        }
    }
    heldVoices.clear();
    lastVoice = 0;
    glideFrom = -1.0f;
    glideVoice = 0;
    lastBpm = synth != nullptr ? static_cast<double>(static_cast<float>(synth->getBpm())) : 120.0;
    // Reset follows every change of the sample rate, so the glide keeps its length in seconds.
    updateGlideLength();
}

juce::ValueTree Oscillator::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "Oscillator", nullptr);
    saveParameter(tree, "level", level);
    saveParameter(tree, "waveType", waveType);
    saveParameter(tree, "octave", octave);
    saveParameter(tree, "semitone", semitone);
    saveParameter(tree, "detune", detune);
    saveParameter(tree, "pulseWidth", pulseWidth);
    saveParameter(tree, "retrigger", retrigger);
    saveParameter(tree, "startPhase", startPhase);
    saveParameter(tree, "portamentoTime", portamentoTime);
    saveParameter(tree, "portamentoType", portamentoType);
    saveParameter(tree, "fixedFrequency", fixedFrequency);
    saveParameter(tree, "fixedFrequencyValue", fixedFrequencyValue);
    saveParameter(tree, "panValue", panValue);
    saveParameter(tree, "stereoMode", stereoMode);
    tree.setProperty("fixedFreqTempoSynced", fixedFreqTempoSynced.load(), nullptr);
    return tree;
}

void Oscillator::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreFloatParameter(tree, "level", level);
    restoreFloatParameter(tree, "waveType", waveType);
    restoreFloatParameter(tree, "octave", octave);
    restoreFloatParameter(tree, "semitone", semitone);
    restoreFloatParameter(tree, "detune", detune);
    restoreFloatParameter(tree, "pulseWidth", pulseWidth);
    restoreFloatParameter(tree, "retrigger", retrigger);
    restoreFloatParameter(tree, "startPhase", startPhase);
    restoreFloatParameter(tree, "portamentoTime", portamentoTime);
    restoreFloatParameter(tree, "portamentoType", portamentoType);
    restoreFloatParameter(tree, "fixedFrequency", fixedFrequency);
    restoreFloatParameter(tree, "fixedFrequencyValue", fixedFrequencyValue);
    restoreFloatParameter(tree, "panValue", panValue);
    restoreFloatParameter(tree, "stereoMode", stereoMode);
    fixedFreqTempoSynced.store(static_cast<bool>(tree.getProperty("fixedFreqTempoSynced", false)));
}

void Oscillator::handleEvents(double)
{
    while (eventQueue.tryDequeue(currentEvent))
    {
        const MidiEvent& e = currentEvent;
        if (e.type != noteOn && e.type != noteOff)
            continue;
        // An index outside the voice lanes would write past the per-voice arrays.
        if (static_cast<unsigned>(e.voiceIndex) >= static_cast<unsigned>(numVoices))
            continue;
        const auto type =
            static_cast<int>(portamentoType.getValue()) == 1 ? PortamentoType::Legato : PortamentoType::All;
        const float note = static_cast<float>(e.data1) + e.pitchOffset;
        if (e.type == noteOn)
            startNote(e.voiceIndex, note, type);
        else
            endNote(e.voiceIndex, note, type);
    }
}

void Oscillator::copyWaveState(int from, int to) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        phases[to][c] = phases[from][c];
        // The triangle's integrator goes with the phase, or the new lane would start with a step.
        triangleStates[to][c] = triangleStates[from][c];
    }
}

void Oscillator::startNote(int v, float n, PortamentoType type)
{
    const int32_t mode = getPolyphonyMode();
    const int32_t length = getGlideLength();
    notes[v] = n;

    if (glideFrom == -1.0f)
    {
        glideFrom = n;
        glideVoice = v;
        glideCounters[v] = 0;
        if (type == PortamentoType::All && length == 0)
            glideFrom = notes[lastVoice];
    }
    else if (type == PortamentoType::Legato)
    {
        glideFrom = heldVoices.count > 0 ? notes[lastVoice] : notes[v];
        glideVoice = v;
        glideCounters[v] = 0;
    }
    else if (static_cast<float>(glideCounters[glideVoice]) < static_cast<float>(length))
    {
        // The running glide goes on, from its start and with its progress, towards this note.
        glideCounters[v] = glideCounters[glideVoice];
    }
    else
    {
        glideFrom = notes[lastVoice];
        glideVoice = v;
        glideCounters[v] = 0;
    }

    if (mode != Poly)
        copyWaveState(lastVoice, v);

    lastVoice = v;
    heldVoices.add(v);

    if (retrigger.getValue() != 0.0f && !(mode == Legato && heldVoices.count > 1))
        phases[v][0] = phases[v][1] = startPhase.getValue();
}

void Oscillator::endNote(int v, float n, PortamentoType type)
{
    heldVoices.remove(v);

    if (heldVoices.count > 0)
    {
        const int previous = lastVoice;
        lastVoice = heldVoices.newest();
        if (getPolyphonyMode() != Poly && v == previous)
        {
            // Glide from the released note back to the one still held, continuing the waveform.
            copyWaveState(v, lastVoice);
            glideFrom = n;
            glideVoice = v;
            glideCounters[lastVoice] = 0;
        }
    }
    else if (type == PortamentoType::Legato)
    {
        glideFrom = -1.0f;
    }
}

void Oscillator::followTempo()
{
    const double bpm = synth != nullptr ? static_cast<double>(static_cast<float>(synth->getBpm())) : 120.0;
    // A missing or broken host tempo must not turn the stored frequency into 0 or infinity.
    if (!isUsableTempo(bpm))
        return;
    if (bpm != lastBpm && isUsableTempo(lastBpm) && fixedFreqTempoSynced.load())
    {
        const auto ratio = static_cast<float>(static_cast<double>(fixedFrequencyValue.getValue()) / lastBpm);
        fixedFrequencyValue.setValue(static_cast<float>(static_cast<double>(ratio) * bpm));
    }
    lastBpm = bpm;
}

void Oscillator::processSample(double)
{
    followTempo();
    if (isBypassed())
        return;

    // Parameters are read once per sample, not once per lane and channel.
    SampleSettings s;
    s.wave = static_cast<int>(waveType.getValue());
    s.fixed = fixedFrequency.getValue() != 0.0f;
    s.fixedValue = fixedFrequencyValue.getValue();
    s.semitone = semitone.getValue();
    s.octave = octave.getValue();
    s.detune = detune.getValue();
    s.pulseWidth = pulseWidth.getValue();
    s.level = level.getValue();
    s.stereo = stereoMode.getValue() != 0.0f;
    s.pan = getPanNormalised();
    s.glideLength = getGlideLength();
    s.glides = static_cast<int>(portamentoType.getValue()) == 0 || heldVoices.count > 0;
    s.sampleRate = getSampleRate();

    StereoLanes out = {};
    if (isPoly())
    {
        for (int v = 0; v < numVoices; ++v)
            if (notes[v] >= 0.0f)
                renderLane(s, v, out[v]);
        addToConnections(out);
    }
    else
    {
        const int v = lastVoice;
        if (static_cast<unsigned>(v) < static_cast<unsigned>(numVoices) && notes[v] >= 0.0f)
        {
            renderLane(s, v, out[globalLane]);
            addLaneToConnections(globalLane, out[globalLane][0], out[globalLane][1]);
        }
    }
}

float Oscillator::glideNote(const SampleSettings& s, int v) noexcept
{
    // The glide advances once per sample of the lane, so it lasts the portamento time.
    const int32_t length = s.glideLength;
    if (!s.glides || !(static_cast<float>(glideCounters[v]) < static_cast<float>(length)))
        return notes[v];
    const float n =
        glideFrom + (notes[v] - glideFrom) * static_cast<float>(glideCounters[v]) / static_cast<float>(length);
    ++glideCounters[v];
    return n;
}

bool Oscillator::channelsAgree(const SampleSettings& s, int v) const noexcept
{
    // Noise draws a new value per channel; every other wave is a pure function of the channel's
    // state and inputs, so equal bits in both give equal bits out.
    if (s.wave == static_cast<int>(OscillatorWaveform::Noise))
        return false;
    for (int input : {levelInput, amplitudeInput, frequencyInput, pulseWidthInput, syncInput})
        if (!sameBits(merged(input, v, 0), merged(input, v, 1)))
            return false;
    return sameBits(phases[v][0], phases[v][1]) && sameBits(triangleStates[v][0], triangleStates[v][1]) &&
           sameBits(syncStartPhases[v][0], syncStartPhases[v][1]) && syncCounters[v][0] == syncCounters[v][1] &&
           sameBits(previousSync[v][0], previousSync[v][1]) && sameBits(cachedSemitones[v][0], cachedSemitones[v][1]) &&
           sameBits(cachedBase[v][0], cachedBase[v][1]) && sameBits(cachedIncrement[v][0], cachedIncrement[v][1]);
}

void Oscillator::copyChannelState(int v) noexcept
{
    phases[v][1] = phases[v][0];
    triangleStates[v][1] = triangleStates[v][0];
    syncStartPhases[v][1] = syncStartPhases[v][0];
    syncCounters[v][1] = syncCounters[v][0];
    previousSync[v][1] = previousSync[v][0];
    cachedSemitones[v][1] = cachedSemitones[v][0];
    cachedBase[v][1] = cachedBase[v][0];
    cachedIncrement[v][1] = cachedIncrement[v][0];
}

void Oscillator::renderLane(const SampleSettings& s, int v, float* leftRight) noexcept
{
    const float note = s.fixed ? notes[v] : glideNote(s, v);
    // Both channels usually carry the same signal: the right one is then a copy of the left.
    const bool agree = channelsAgree(s, v);
    float left = renderWave(s, note, v, 0);
    float right;
    if (agree)
    {
        right = left;
        copyChannelState(v);
    }
    else
    {
        right = renderWave(s, note, v, 1);
    }

    if (s.stereo)
    {
        const float a = clampTo(s.pan + merged(panInput, v, 0), -1.0f, 1.0f);
        if (!(a == cachedPan[v]))
        {
            const auto theta = static_cast<float>((static_cast<double>(a) + 1.0) * quarterPi);
            cachedPan[v] = a;
            cachedPanGains[v][0] = std::cos(theta);
            cachedPanGains[v][1] = std::sin(theta);
        }
        left *= cachedPanGains[v][0];
        right *= cachedPanGains[v][1];
    }
    leftRight[0] = left;
    leftRight[1] = right;
}

float Oscillator::phaseIncrement(const SampleSettings& s, float semitones, float baseFrequency, int v, int c) noexcept
{
    if (!(semitones == cachedSemitones[v][c]) || !(baseFrequency == cachedBase[v][c]))
    {
        cachedSemitones[v][c] = semitones;
        cachedBase[v][c] = baseFrequency;
        const float f = baseFrequency * std::exp2(semitones / 12.0f);
        const auto dt = static_cast<float>(static_cast<double>(f) / s.sampleRate);
        cachedIncrement[v][c] = dt < maxPhaseIncrement ? dt : maxPhaseIncrement;
    }
    return cachedIncrement[v][c];
}

float Oscillator::renderWave(const SampleSettings& s, float note, int v, int c) noexcept
{
    // fmin(fmax(x, -max), max) written out (NaN gives -max), so it inlines.
    const float x = merged(frequencyInput, v, c);
    const float fm = x != x || x < -maxFrequencyModulation ? -maxFrequencyModulation
                                                           : (x > maxFrequencyModulation ? maxFrequencyModulation : x);

    float dt;
    if (s.fixed)
    {
        dt = phaseIncrement(s, fm, s.fixedValue, v, c);
    }
    else
    {
        const float semitones = s.semitone + note + fm + 12.0f * s.octave + s.detune / 100.0f - 69.0f;
        dt = phaseIncrement(s, semitones, 440.0f, v, c);
    }

    const float sync = merged(syncInput, v, c);
    if (previousSync[v][c] < 0.0f && sync >= 0.0f)
    {
        syncStartPhases[v][c] = phases[v][c];
        syncCounters[v][c] = syncRampLength;
    }
    previousSync[v][c] = sync;

    const float p = phases[v][c];
    float value = 0.0f;
    switch (s.wave)
    {
    case static_cast<int>(OscillatorWaveform::Sine):
        value = std::sin(static_cast<float>(twoPi * static_cast<double>(p)));
        break;
    case static_cast<int>(OscillatorWaveform::Triangle):
    {
        const float w = clampTo(s.pulseWidth + merged(pulseWidthInput, v, c), 0.05f, 0.95f);
        const float q = renderPulse(p, dt, w);
        const float scale = 1.0f / ((1.0f - w) * w);
        const float step = q * scale * dt;
        triangleStates[v][c] = static_cast<float>(
            static_cast<double>(triangleStates[v][c]) * static_cast<double>(1.0f - dt) + static_cast<double>(step));
        value = triangleStates[v][c];
        break;
    }
    case static_cast<int>(OscillatorWaveform::Square):
        value = renderPulse(p, dt, clampTo(s.pulseWidth + merged(pulseWidthInput, v, c), 0.05f, 0.95f));
        break;
    case static_cast<int>(OscillatorWaveform::Saw):
        value = 2.0f * p - 1.0f - polyBlep(p, dt);
        break;
    case static_cast<int>(OscillatorWaveform::Noise):
        value = random.nextBipolar();
        break;
    default:
        break;
    }

    const float next = p + dt;
    phases[v][c] = next - std::floor(next);

    if (const int32_t e = syncCounters[v][c]; e > 0)
    {
        const float t = 1.0f - static_cast<float>(e) / static_cast<float>(syncRampLength);
        phases[v][c] = syncStartPhases[v][c] * (1.0f - t);
        syncCounters[v][c] = e - 1;
    }

    const float amplitude = clampTo(1.0f + merged(amplitudeInput, v, c), 0.0f, 20.0f);
    const float gain = clampTo(s.level + merged(levelInput, v, c), -20.0f, 20.0f);
    return value * amplitude * gain;
}

float Oscillator::renderPulse(float p, float dt, float w) const noexcept
{
    const float naive = p < w ? 1.0f : -1.0f;
    const float y = naive - (2.0f * w - 1.0f) + polyBlep(p, dt);
    float p2 = p - w;
    if (p2 < 0.0f)
        p2 += 1.0f;
    return y - polyBlep(p2, dt);
}

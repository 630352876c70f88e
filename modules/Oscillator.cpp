/*
 * Implements a polyphonic oscillator. Note events set per-voice notes and glide state, and each
 * run renders every sounding lane, or outside Poly only the last voice into the global lane.
 * processRun follows the tempo, snapshots the parameters into RunSettings, draws noise shared in
 * lane order and calls renderLane for each lane. renderLane merges the six inputs, computes the
 * phase increments, picks a renderChannel specialisation and writes the output either unpanned or
 * panned. The per-voice arrays of phases, triangle integrators, sync ramps and frequency and pan
 * caches carry state from run to run, and reset clears them.
 */
#include "modules/Oscillator.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"
#include "modules/SameBits.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double quarterPi = 0.7853981633974483;

std::string parameterId(int id, const char* suffix)
{
    return "osc" + std::to_string(id) + suffix;
}

// A NaN fails both comparisons and is returned unchanged.
inline float clampTo(float x, float lo, float hi) noexcept
{
    return x < lo ? lo : (x > hi ? hi : x);
}

inline bool isUsableTempo(double bpm) noexcept
{
    // Rejects NaN, infinities, zero and negative tempos.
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
    // A note of -1 marks a voice with no note; soundingLanes counts only notes >= 0.
    for (auto& n : notes)
        n = -1.0f;

    // The glide length is held in samples, so it must be recomputed whenever the portamento time
    // changes.
    portamentoTime.setListener([this](float) { updateGlideLength(); });
    // Stores the pan as a position in [-1, 1]; for example, 45 gives 0.5.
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
    // The push order gives each input its index. inputLanes keeps the same order, and renderLane
    // addresses inputs by these indices.
    inputs.push_back(makeInput("Level", "Lvl", true, this));
    inputs.push_back(makeInput("Amplitude", "AM", true, this));
    inputs.push_back(makeInput("Frequency", "FM", true, this));
    inputs.push_back(makeInput("Pulse Width", "PW", true, this));
    inputs.push_back(makeInput("Sync", "Sync", true, this));
    inputs.push_back(makeInput("Pan", "Pan", true, this));
    for (size_t i = 0; i < inputs.size(); ++i)
        inputLanes[i] = inputs[i].get();
    // Routes MIDI pitch bend to the Frequency input.
    midiConnections.push_back({MidiState::pitchBend, frequencyInput, 2.0f});
}

void Oscillator::updateGlideLength()
{
    const double rate = synth != nullptr ? synth->sampleRate : 0.0;
    // The length is ceil(seconds * rate): 0.1 s at 48000 Hz gives 4800 samples. With no synth, or
    // no positive rate, it is 0, meaning no glide.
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
        // NaN caches never compare equal, so the first pan and increment after a reset are
        // computed afresh.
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
    // The tempo is passed through float exactly as followTempo reads it, so the first comparison
    // there is like for like.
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
        // The portamento type is read again for each event, so a change applies from the next note
        // event.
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

    // A glideFrom of -1 means no glide source yet; the first note glides from itself. In All with
    // zero length, the glide source is taken from the last voice.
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

    // Outside Poly the new voice carries on the waveform of the previous one, so the pitch change
    // makes no phase jump.
    if (mode != Poly)
        copyWaveState(lastVoice, v);

    lastVoice = v;
    heldVoices.add(v);

    // heldVoices already includes v, so in Legato a count above 1 means a note was already held,
    // and the phase is then left running.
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
        // Only when the released voice is the one sounding does the pitch glide back to the newest
        // held note.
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
    // With tempo sync on, the fixed frequency keeps its ratio to the tempo. For example, 440 Hz at
    // 120 BPM becomes 880 Hz at 240 BPM.
    if (bpm != lastBpm && isUsableTempo(lastBpm) && fixedFreqTempoSynced.load())
    {
        const auto ratio = static_cast<float>(static_cast<double>(fixedFrequencyValue.getValue()) / lastBpm);
        fixedFrequencyValue.setValue(static_cast<float>(static_cast<double>(ratio) * bpm));
    }
    lastBpm = bpm;
}

uint32_t Oscillator::soundingLanes() const noexcept
{
    // Outside Poly, only the last voice sounds, and only if it holds a note.
    if (!isPoly())
    {
        const int v = lastVoice;
        return static_cast<unsigned>(v) < static_cast<unsigned>(numVoices) && notes[v] >= 0.0f ? 1u << v : 0u;
    }
    uint32_t lanes = 0;
    for (int v = 0; v < numVoices; ++v)
        if (notes[v] >= 0.0f)
            lanes |= 1u << v;
    return lanes;
}

Oscillator::RunSettings Oscillator::runSettings() const noexcept
{
    // Taken once per run, so every lane in the run sees the same parameter values.
    RunSettings s;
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
    // Portamento type 0 glides always; any other type glides only while a voice is held.
    s.glides = static_cast<int>(portamentoType.getValue()) == 0 || heldVoices.count > 0;
    s.sampleRate = getSampleRate();
    for (int i = 0; i < 6; ++i)
        s.reached[i] = inputLanes[i]->lanesReached();
    return s;
}

void Oscillator::processRun(const SampleRun& run) noexcept
{
    beginRun(run);
    // The tempo changes between blocks (the host's) or from the panel, landing at the next run
    // like any parameter: within a run a second follow finds it unchanged and does nothing.
    followTempo();
    RunOutput out;
    if (!isBypassed())
    {
        const RunSettings s = runSettings();

        const uint32_t sounding = soundingLanes();
        // Noise is drawn from one source in the order the lanes took it sample by sample: each
        // frame, lane by lane, left then right.
        alignas(16) float noise[maxRunLength * numVoices * 2];
        // The noise layout is frame-major: frame f, sounding-lane rank r and channel c sit at f *
        // stride + 2r + c. With three sounding lanes the stride is 6, so rank 1's right channel in
        // frame 2 is at 15.
        const int noiseStride = 2 * __builtin_popcount(sounding);
        if (s.wave == static_cast<int>(OscillatorWaveform::Noise))
            for (int i = 0; i < run.count * noiseStride; ++i)
                noise[i] = random.nextBipolar();

        if (isPoly())
        {
            int rank = 0;
            // Clearing the lowest set bit each pass visits the lanes from low to high, and rank
            // counts the sounding lanes already visited.
            for (uint32_t rest = sounding; rest != 0; rest &= rest - 1, ++rank)
            {
                const int v = __builtin_ctz(rest);
                // A silent lane returns false, so its bit stays out of out.lanes.
                if (renderLane(s, run, v, v, noise + 2 * rank, noiseStride, out))
                    out.lanes |= 1u << v;
            }
        }
        else if (sounding != 0 && renderLane(s, run, lastVoice, globalLane, noise, noiseStride, out))
        {
            out.lanes = 1u << globalLane;
        }
    }
    sendRun(out, run);
}

float Oscillator::glideNote(const RunSettings& s, int v) noexcept
{
    // The glide advances once per sample of the lane, so it lasts the portamento time.
    const int32_t length = s.glideLength;
    // Past the length, or when not gliding, the target note is returned and the counter stops.
    if (!s.glides || !(static_cast<float>(glideCounters[v]) < static_cast<float>(length)))
        return notes[v];
    // Linear from glideFrom to the target. For example, from 60 to 72 over 100 samples, a counter
    // of 25 gives 63. Each call advances the counter by one.
    const float n =
        glideFrom + (notes[v] - glideFrom) * static_cast<float>(glideCounters[v]) / static_cast<float>(length);
    ++glideCounters[v];
    return n;
}

bool Oscillator::channelStatesAgree(int v) const noexcept
{
    // Every value that renderChannel or phaseIncrement reads for the channel is compared; if any
    // differs, the right channel must be rendered on its own.
    return sameBits(phases[v][0], phases[v][1]) && sameBits(triangleStates[v][0], triangleStates[v][1]) &&
           sameBits(syncStartPhases[v][0], syncStartPhases[v][1]) && syncCounters[v][0] == syncCounters[v][1] &&
           sameBits(previousSync[v][0], previousSync[v][1]) && sameBits(cachedSemitones[v][0], cachedSemitones[v][1]) &&
           sameBits(cachedBase[v][0], cachedBase[v][1]) && sameBits(cachedIncrement[v][0], cachedIncrement[v][1]);
}

// After rendering only the left channel, this keeps the right channel's state identical, so the
// two channels still agree in the next run.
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

float Oscillator::phaseIncrement(const RunSettings& s, float semitones, float baseFrequency, int v, int c) noexcept
{
    // The negated equality recomputes on NaN. The cap also catches a NaN step, since dt < max is
    // false and the step becomes the maximum.
    if (!(semitones == cachedSemitones[v][c]) || !(baseFrequency == cachedBase[v][c]))
    {
        cachedSemitones[v][c] = semitones;
        cachedBase[v][c] = baseFrequency;
        // Frequency is base times 2^(semitones / 12). With 0 semitones on a base of 440 at 48000
        // Hz, the step is about 0.009167 cycles.
        const float f = baseFrequency * std::exp2(semitones / 12.0f);
        const auto dt = static_cast<float>(static_cast<double>(f) / s.sampleRate);
        cachedIncrement[v][c] = dt < maxPhaseIncrement ? dt : maxPhaseIncrement;
    }
    return cachedIncrement[v][c];
}

void Oscillator::updatePanGains(int v, float a) noexcept
{
    // A NaN cache never matches, so the first call always computes the gains.
    if (a == cachedPan[v])
        return;
    // Position -1 gives theta 0: left gain 1 and right gain 0.
    const auto theta = static_cast<float>((static_cast<double>(a) + 1.0) * quarterPi);
    cachedPan[v] = a;
    cachedPanGains[v][0] = std::cos(theta);
    cachedPanGains[v][1] = std::sin(theta);
}

namespace
{
// What an input that does not reach a lane reads there in every frame.
alignas(16) constexpr float unreached[maxRunLength] = {};

// One channel's wave state, held in locals through a run.
struct ChannelState
{
    float phase;
    float triangle;
    float syncStart;
    int32_t syncCounter;
    float previousSync;
};

// What one channel of a lane reads in each frame of a run.
struct ChannelInputs
{
    const float* dt;
    const float* sync;
    const float* pulseWidth;
    const float* amplitude;
    const float* level;
    const float* noise;
    int noiseStride;
};

float renderPulse(float p, float dt, float w) noexcept
{
    const float naive = p < w ? 1.0f : -1.0f;
    // The naive pulse minus its mean 2w - 1 averages to zero. For w = 0.25, the naive levels 1 and
    // -1 become 1.5 and -0.5. polyBlep smooths the rising edge at p = 0 and is subtracted at the
    // falling edge, where p2 = p - w is wrapped into [0, 1).
    const float y = naive - (2.0f * w - 1.0f) + polyBlep(p, dt);
    float p2 = p - w;
    if (p2 < 0.0f)
        p2 += 1.0f;
    return y - polyBlep(p2, dt);
}

// One channel of a lane over a run, the wave chosen at compile time. A silent channel (its gain
// exactly 0 and its wave finite, so every sample is +-0) only moves its state on, leaving `out`
// unwritten. Without a Sync input only the first frame can see a rising edge (from a negative
// value left by the last run), so it is taken before the loop.
template <int wave, bool silent, bool syncs>
void renderChannel(ChannelState& st, const ChannelInputs& in, float pulseWidth, float level, int count,
                   float* __restrict out) noexcept
{
    constexpr int sine = static_cast<int>(OscillatorWaveform::Sine);
    constexpr int triangle = static_cast<int>(OscillatorWaveform::Triangle);
    constexpr int square = static_cast<int>(OscillatorWaveform::Square);
    constexpr int saw = static_cast<int>(OscillatorWaveform::Saw);
    constexpr int noise = static_cast<int>(OscillatorWaveform::Noise);
    constexpr int rampLength = Oscillator::syncRampLength;
    ChannelState c = st;
    const auto takeSync = [&c](float sync)
    {
        // A rising edge, from negative to non-negative, saves the current phase and starts the
        // ramp.
        if (c.previousSync < 0.0f && sync >= 0.0f)
        {
            c.syncStart = c.phase;
            c.syncCounter = rampLength;
        }
        c.previousSync = sync;
    };
    if constexpr (!syncs)
        takeSync(0.0f);
    for (int f = 0; f < count; ++f)
    {
        const float dt = in.dt[f];
        if constexpr (syncs)
            takeSync(in.sync[f]);

        const float p = c.phase;
        float value = 0.0f;
        if constexpr (wave == sine)
        {
            if constexpr (!silent)
                value = std::sin(static_cast<float>(twoPi * static_cast<double>(p)));
        }
        else if constexpr (wave == triangle)
        {
            const float w = clampTo(pulseWidth + in.pulseWidth[f], 0.05f, 0.95f);
            const float q = renderPulse(p, dt, w);
            // The pulse is scaled by 1 / ((1 - w) w) and integrated by a leaky integrator that
            // decays by 1 - dt per sample. This step is computed in double, and the state persists
            // across runs.
            const float scale = 1.0f / ((1.0f - w) * w);
            const float step = q * scale * dt;
            c.triangle = static_cast<float>(static_cast<double>(c.triangle) * static_cast<double>(1.0f - dt) +
                                            static_cast<double>(step));
            value = c.triangle;
        }
        else if constexpr (wave == square)
        {
            if constexpr (!silent)
                value = renderPulse(p, dt, clampTo(pulseWidth + in.pulseWidth[f], 0.05f, 0.95f));
        }
        else if constexpr (wave == saw)
        {
            if constexpr (!silent)
                value = 2.0f * p - 1.0f - polyBlep(p, dt);
        }
        else if constexpr (wave == noise)
        {
            // in.noise already points at this lane's rank and channel, so consecutive frames are
            // one stride apart.
            value = in.noise[f * in.noiseStride];
        }

        // next - floor(next): the phase lies in [0, 1] and a step is at most half a cycle, so the
        // floor is 0 or 1.
        const float next = p + dt;
        c.phase = next >= 1.0f ? next - 1.0f : next;
        // For rampLength frames the phase is overridden, falling linearly from syncStart: the
        // first frame gives syncStart, the last gives syncStart / rampLength, and the normal
        // advance then resumes.
        if (const int32_t e = c.syncCounter; e > 0)
        {
            const float t = 1.0f - static_cast<float>(e) / static_cast<float>(rampLength);
            c.phase = c.syncStart * (1.0f - t);
            c.syncCounter = e - 1;
        }

        if constexpr (!silent)
        {
            // Amplitude is 1 plus the AM input, clamped to [0, 20]. Gain is the level plus the
            // Level input, clamped to [-20, 20].
            const float amplitude = clampTo(1.0f + in.amplitude[f], 0.0f, 20.0f);
            const float gain = clampTo(level + in.level[f], -20.0f, 20.0f);
            out[f] = value * amplitude * gain;
        }
    }
    // Written back once, so the loop works on locals.
    st = c;
}

template <bool silent, bool syncs>
void renderChannelOf(int wave, ChannelState& st, const ChannelInputs& in, float pulseWidth, float level, int count,
                     float* out) noexcept
{
    constexpr auto render = [](auto waveConstant, ChannelState& state, const ChannelInputs& inputs, float width,
                               float gain, int n, float* y)
    { renderChannel<decltype(waveConstant)::value, silent, syncs>(state, inputs, width, gain, n, y); };
    // Turns the runtime wave number into a template argument, so each wave's loop has no wave
    // branch.
    switch (wave)
    {
    case static_cast<int>(OscillatorWaveform::Sine):
        return render(std::integral_constant<int, 0>{}, st, in, pulseWidth, level, count, out);
    case static_cast<int>(OscillatorWaveform::Triangle):
        return render(std::integral_constant<int, 1>{}, st, in, pulseWidth, level, count, out);
    case static_cast<int>(OscillatorWaveform::Square):
        return render(std::integral_constant<int, 2>{}, st, in, pulseWidth, level, count, out);
    case static_cast<int>(OscillatorWaveform::Saw):
        return render(std::integral_constant<int, 3>{}, st, in, pulseWidth, level, count, out);
    case static_cast<int>(OscillatorWaveform::Noise):
        return render(std::integral_constant<int, 4>{}, st, in, pulseWidth, level, count, out);
    // Wave -1 matches no branch of renderChannel, so value stays 0.
    default:
        // No wave: zeros, the phase still moving.
        return render(std::integral_constant<int, -1>{}, st, in, pulseWidth, level, count, out);
    }
}

inline float clampedFrequencyModulation(float x) noexcept
{
    // fmin(fmax(x, -max), max) written out (NaN gives -max), so it inlines.
    constexpr float m = Oscillator::maxFrequencyModulation;
    // For example, a NaN input gives -m.
    return x != x || x < -m ? -m : (x > m ? m : x);
}
} // namespace

bool Oscillator::renderLane(const RunSettings& s, const SampleRun& run, int v, int outLane, const float* noise,
                            int noiseStride, RunOutput& out) noexcept
{
    const int count = run.count;

    // Each input's merged value in this lane, per channel and frame; zeros where it does not reach.
    alignas(16) float merged[6][2][maxRunLength];
    const float* x[6][2];
    bool reached[6];
    for (int i = 0; i < 6; ++i)
    {
        // Bit v of the input's reached mask.
        reached[i] = (s.reached[i] >> v & 1u) != 0;
        x[i][0] = x[i][1] = unreached;
        if (!reached[i])
            continue;
        const Input& in = *inputLanes[i];
        // The pan input is read on the left channel only, because it scales both channels after
        // rendering.
        for (int c = 0; c < (i == panInput ? 1 : 2); ++c)
        {
            for (int f = 0; f < count; ++f)
                merged[i][c][f] = in.read(run.first + f, v, c);
            x[i][c] = merged[i][c];
        }
    }

    // Both channels usually carry the same signal: the right one is then a copy of the left. Noise
    // draws a new value per channel; every other wave is a pure function of the channel's state
    // and inputs, so equal bits in both give equal bits out.
    bool agree = s.wave != static_cast<int>(OscillatorWaveform::Noise) && channelStatesAgree(v);
    // The pan input is left out because it is applied after rendering.
    for (int i : {levelInput, amplitudeInput, frequencyInput, pulseWidthInput, syncInput})
        if (agree && reached[i] && std::memcmp(x[i][0], x[i][1], sizeof(float) * static_cast<size_t>(count)) != 0)
            agree = false;

    // The glide's note moves per frame, advancing once per frame whatever the channels do.
    const bool gliding =
        !s.fixed && s.glides && static_cast<float>(glideCounters[v]) < static_cast<float>(s.glideLength);
    float glidingNotes[maxRunLength];
    if (gliding)
        for (int f = 0; f < count; ++f)
            glidingNotes[f] = glideNote(s, v);
    const float note = notes[v];
    const auto semitonesOf = [&s](float n, float fm)
    { return s.semitone + n + fm + 12.0f * s.octave + s.detune / 100.0f - 69.0f; };

    // A gain of exactly 0 with a finite wave gives +-0 in every sample: only the state moves.
    const int wave = s.wave;
    // Triangle output comes from integrator state rather than the current phase. clampTo lets a
    // NaN Pulse Width input through, which makes the square NaN, so gain 0 would not give zero.
    const bool finiteWave = wave != static_cast<int>(OscillatorWaveform::Triangle) &&
                            (wave != static_cast<int>(OscillatorWaveform::Square) || !reached[pulseWidthInput]);
    // Silence requires a level of exactly 0 with neither the Level nor the Amplitude input
    // reaching this lane.
    const bool silent = s.level == 0.0f && !reached[levelInput] && !reached[amplitudeInput] && finiteWave;

    alignas(16) float dt[maxRunLength];
    alignas(16) float y[2][maxRunLength];
    for (int c = 0; c < (agree ? 1 : 2); ++c)
    {
        // With no FM and no glide, one increment serves the whole run.
        if (!reached[frequencyInput] && !gliding)
        {
            // One phase step for the whole run.
            const float d = s.fixed ? phaseIncrement(s, 0.0f, s.fixedValue, v, c)
                                    : phaseIncrement(s, semitonesOf(note, 0.0f), 440.0f, v, c);
            for (int f = 0; f < count; ++f)
                dt[f] = d;
        }
        else
        {
            for (int f = 0; f < count; ++f)
            {
                const float fm = clampedFrequencyModulation(x[frequencyInput][c][f]);
                // phaseIncrement skips exp2 while the semitones repeat from frame to frame.
                dt[f] = s.fixed ? phaseIncrement(s, fm, s.fixedValue, v, c)
                                : phaseIncrement(s, semitonesOf(gliding ? glidingNotes[f] : note, fm), 440.0f, v, c);
            }
        }

        ChannelState st{phases[v][c], triangleStates[v][c], syncStartPhases[v][c], syncCounters[v][c],
                        previousSync[v][c]};
        const ChannelInputs in{
            dt, x[syncInput][c], x[pulseWidthInput][c], x[amplitudeInput][c], x[levelInput][c], noise + c, noiseStride};
        if (silent && reached[syncInput])
            renderChannelOf<true, true>(wave, st, in, s.pulseWidth, s.level, count, y[c]);
        else if (silent)
            renderChannelOf<true, false>(wave, st, in, s.pulseWidth, s.level, count, y[c]);
        else if (reached[syncInput])
            renderChannelOf<false, true>(wave, st, in, s.pulseWidth, s.level, count, y[c]);
        else
            renderChannelOf<false, false>(wave, st, in, s.pulseWidth, s.level, count, y[c]);
        phases[v][c] = st.phase;
        triangleStates[v][c] = st.triangle;
        syncStartPhases[v][c] = st.syncStart;
        syncCounters[v][c] = st.syncCounter;
        previousSync[v][c] = st.previousSync;
    }
    if (agree)
        copyChannelState(v);
    // A silent lane leaves out unwritten, and processRun keeps its bit clear.
    if (silent)
        return false;

    const float* left = y[0];
    const float* right = agree ? y[0] : y[1];
    // Output frames interleave the lanes: frame f, lane outLane and channel c sit at f * stride +
    // 2 * outLane + c.
    float* o = out.data + 2 * outLane;
    constexpr int stride = Input::frameStride;
    if (!s.stereo)
    {
        for (int f = 0; f < count; ++f)
        {
            o[f * stride] = left[f];
            o[f * stride + 1] = right[f];
        }
    }
    else if (!reached[panInput])
    {
        // Adding +0 turns a -0 pan into +0, the same sum the modulated path forms with an input of
        // +0.
        updatePanGains(v, clampTo(s.pan + 0.0f, -1.0f, 1.0f));
        const float gl = cachedPanGains[v][0];
        const float gr = cachedPanGains[v][1];
        for (int f = 0; f < count; ++f)
        {
            o[f * stride] = left[f] * gl;
            o[f * stride + 1] = right[f] * gr;
        }
    }
    else
    {
        for (int f = 0; f < count; ++f)
        {
            // The pan is taken per frame; updatePanGains recomputes cos and sin only when the
            // clamped position changes.
            updatePanGains(v, clampTo(s.pan + x[panInput][0][f], -1.0f, 1.0f));
            o[f * stride] = left[f] * cachedPanGains[v][0];
            o[f * stride + 1] = right[f] * cachedPanGains[v][1];
        }
    }
    return true;
}

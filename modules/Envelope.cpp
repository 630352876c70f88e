/*
 * Turns note-on, note-off and pedal controller events into envelopes that rise to a peak, hold,
 * decay to a sustain level and release, each stage curved by a CurveShape and offset per sample by
 * six modulation inputs. handleEvents drains the event queue into the voice records (voices,
 * monoVoice, heldVoices, legatoVoice, lastVoice) and the pedal flags, and processRun then
 * evaluates those records frame by frame. With true mono on outside Poly mode one shared record
 * feeds the global lane; otherwise each active voice writes its own lane. A true-mono retrigger
 * fades the running envelope over restartFadeTime before a fresh one starts, tracked by
 * restartPending and restartTime. valueAt does the per-sample maths and also updates the record it
 * is given.
 */
#include "modules/Envelope.h"

#include "engine/ColourHex.h"
#include "modules/CurveShape.h"
#include "modules/ParameterState.h"

#include <cmath>

namespace
{
// Joins prefix, id and suffix with no separator, so id 3 and "attack" give "env3attack".
std::string parameterId(int id, const char* suffix)
{
    return "env" + std::to_string(id) + suffix;
}

} // namespace

Envelope::Envelope()
    : attack(parameterId(id, "attack"), 0.0f, 2.0f, 0.01f), peak(parameterId(id, "peak"), 0.0f, 1.0f, 1.0f),
      peakHold(parameterId(id, "peak_hold"), 0.0f, 1.0f, 0.0f), decay(parameterId(id, "decay"), 0.0f, 2.0f, 0.1f),
      sustain(parameterId(id, "sustain"), 0.0f, 1.0f, 1.0f), release(parameterId(id, "release"), 0.0f, 2.0f, 0.1f),
      attackCurveAmount(parameterId(id, "attack_curve_amount"), -6.0f, 6.0f, -1.5f),
      decayCurveAmount(parameterId(id, "decay_curve_amount"), -6.0f, 6.0f, -1.5f),
      releaseCurveAmount(parameterId(id, "release_curve_amount"), -6.0f, 6.0f, -1.5f),
      trueMono(parameterId(id, "true_mono"), 0.0f, 1.0f, 1.0f)
{
    // inputLanes[i] is the i-th input pushed here, and readInputs fills stage slot i from it, so
    // this push order is the order in which valueAt's stage indices read the inputs.
    inputs.push_back(makeInput("Attack", "Atk", true, this));
    inputs.push_back(makeInput("Peak", "Peak", true, this));
    inputs.push_back(makeInput("Peak Hold", "Hold", true, this));
    inputs.push_back(makeInput("Decay", "Dec", true, this));
    inputs.push_back(makeInput("Sustain", "Sus", true, this));
    inputs.push_back(makeInput("Release", "Rel", true, this));
    // Raw pointers into inputs, which keeps ownership; they stay valid as long as inputs is not
    // rebuilt.
    for (size_t i = 0; i < inputs.size(); ++i)
        inputLanes[i] = inputs[i].get();
    // Controller 73 (attack time) and 72 (release time), in seconds per full controller value.
    midiConnections.push_back({MidiState::controllers + 73, attackInput, 1.0f});
    midiConnections.push_back({MidiState::controllers + 72, releaseInput, 1.0f});

    polyphonyMode.store(Poly);
    name = "Envelope";
    abbreviatedName = "Env";
    colour = colourFromHexLiteral("#9dff90");
}

Envelope::~Envelope() = default;

// Clearing restartPending along with the records lets isAtRest report rest at once instead of
// waiting for a scheduled restart.
void Envelope::reset()
{
    for (auto& r : voices)
        r = EnvelopeVoice{};
    monoVoice = EnvelopeVoice{};
    heldVoices.clear();
    legatoVoice = 0;
    lastVoice = 0;
    restartTime = 0.0;
    restartPending = false;
    sustainPedal = false;
    sostenutoPedal = false;
}

juce::ValueTree Envelope::toValueTree()
{
    // The keys written here must match the ones fromValueTree reads back.
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "Envelope", nullptr);
    saveParameter(tree, "attack", attack);
    saveParameter(tree, "peak", peak);
    saveParameter(tree, "peakHold", peakHold);
    saveParameter(tree, "decay", decay);
    saveParameter(tree, "sustain", sustain);
    saveParameter(tree, "release", release);
    saveParameter(tree, "attackCurveAmount", attackCurveAmount);
    saveParameter(tree, "decayCurveAmount", decayCurveAmount);
    saveParameter(tree, "releaseCurveAmount", releaseCurveAmount);
    saveParameter(tree, "trueMono", trueMono);
    return tree;
}

void Envelope::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreFloatParameter(tree, "attack", attack);
    restoreFloatParameter(tree, "peak", peak);
    restoreFloatParameter(tree, "peakHold", peakHold);
    restoreFloatParameter(tree, "decay", decay);
    restoreFloatParameter(tree, "sustain", sustain);
    restoreFloatParameter(tree, "release", release);
    restoreFloatParameter(tree, "attackCurveAmount", attackCurveAmount);
    restoreFloatParameter(tree, "decayCurveAmount", decayCurveAmount);
    restoreFloatParameter(tree, "releaseCurveAmount", releaseCurveAmount);
    restoreFloatParameter(tree, "trueMono", trueMono);
}

void Envelope::handleEvents(double time)
{
    // Read once, so every event in this batch sees the same true-mono setting.
    const bool trueMonoOn = trueMono.getValue() != 0.0f;
    // Controllers are handled before the voice-index check because a pedal change does not belong
    // to a voice.
    while (eventQueue.tryDequeue(currentEvent))
    {
        const MidiEvent& e = currentEvent;
        if (e.type == controller)
        {
            controllerChange(e.data1, e.data2, trueMonoOn);
            continue;
        }
        if (e.type != noteOn && e.type != noteOff)
            continue;
        // An index outside the voice lanes would write past the per-voice records.
        if (static_cast<unsigned>(e.voiceIndex) >= static_cast<unsigned>(numVoices))
            continue;
        if (e.type == noteOn)
            startNote(e.voiceIndex, time, getPolyphonyMode(), trueMonoOn);
        else
            endNote(e.voiceIndex, time, getPolyphonyMode(), trueMonoOn);
    }
}

// A note that arrives while the mono envelope runs does not cut it off; fastRestart fades it out
// first.
void Envelope::startMono(int v, double time) noexcept
{
    if (!monoVoice.active)
        monoVoice = EnvelopeVoice::fresh(v, time);
    else
        fastRestart(time);
}

// The fresh envelope starts in runMonoLane at the first frame after restartTime, on lastVoice.
// Until then stageSettings sets fading, so the release runs over restartFadeTime.
void Envelope::fastRestart(double time) noexcept
{
    restartTime = time + static_cast<double>(restartFadeTime);
    markReleased(monoVoice, time);
    restartPending = true;
}

// Voices that are already released also move, but they stay in release unless a pedal holds them.
void Envelope::restartAll(double time) noexcept
{
    for (auto& r : voices)
        if (r.active)
            r.startTime = time;
}

void Envelope::markReleased(EnvelopeVoice& record, double time) noexcept
{
    record.releaseTime = time;
    record.released = true;
}

void Envelope::startNote(int v, double time, int32_t mode, bool trueMonoOn) noexcept
{
    heldVoices.add(v);
    lastVoice = v;

    // Without true mono, the new voice starts fresh and every active voice restarts its attack
    // with it.
    if (mode == Mono)
    {
        if (trueMonoOn)
        {
            startMono(v, time);
        }
        else
        {
            voices[v] = EnvelopeVoice::fresh(v, time);
            restartAll(time);
        }
    }
    else if (mode == Legato)
    {
        if (trueMonoOn)
        {
            // Only the first note of a phrase starts (or restarts) the mono envelope; notes that
            // overlap it leave it running.
            if (heldVoices.count == 1)
                startMono(v, time);
        }
        else if (heldVoices.count == 1)
        {
            legatoVoice = v;
            voices[v] = EnvelopeVoice::fresh(v, time);
        }
        else
        {
            // The new voice continues the phrase's envelope, inputs included.
            voices[v] = voices[legatoVoice];
        }
    }
    else
    {
        voices[v] = EnvelopeVoice::fresh(v, time);
    }
}

void Envelope::endNote(int v, double time, int32_t mode, bool trueMonoOn) noexcept
{
    // lastVoice follows the newest note still held, so a later true-mono restart takes its inputs
    // from that voice.
    heldVoices.remove(v);
    if (heldVoices.count > 0)
        lastVoice = heldVoices.newest();

    // Only Poly releases just the ending voice; the other modes depend on whether notes are still
    // held.
    if (mode == Poly)
    {
        markReleased(voices[v], time);
    }
    else if (heldVoices.count > 0)
    {
        // Legato with notes still held leaves the phrase running.
        if (mode != Mono)
            return;
        if (trueMonoOn)
        {
            // Only lifting the note that owns the mono envelope retriggers it; lifting any other
            // held note changes nothing.
            if (v == monoVoice.voice)
                fastRestart(time);
            return;
        }
        // Plain Mono stops the lifted voice at once, with no release, and restarts the attack of
        // every unreleased voice.
        voices[v].active = false;
        voices[v].startTime = 0.0;
        for (auto& r : voices)
            if (r.active && !r.released)
                r.startTime = time;
    }
    else if (trueMonoOn)
    {
        markReleased(monoVoice, time);
    }
    else
    {
        // Legato marks every record, inactive ones included; the other modes mark only active
        // records.
        for (auto& r : voices)
            if (mode == Legato || r.active)
                markReleased(r, time);
    }
}

void Envelope::controllerChange(int number, int value, bool trueMonoOn) noexcept
{
    // Values 64 and above count as down: 63 is up, 64 is down. Controller 64 is the sustain pedal
    // and 66 the sostenuto pedal.
    const bool down = value >= 64;
    if (number == 64)
    {
        sustainPedal = down;
        return;
    }
    // Sostenuto acts only on a change of state, so a repeated down does not catch new notes.
    if (number != 66 || down == sostenutoPedal)
        return;

    sostenutoPedal = down;
    if (down)
    {
        // Only what sounds now is caught; notes started later release normally.
        if (trueMonoOn && monoVoice.active)
            monoVoice.sostenutoHeld = true;
        for (auto& r : voices)
            if (r.active)
                r.sostenutoHeld = true;
    }
    else
    {
        // Letting go frees every record, so voices that were caught and then released start their
        // release at once.
        monoVoice.sostenutoHeld = false;
        for (auto& r : voices)
            r.sostenutoHeld = false;
    }
}

// Taken once per run, so parameter changes apply from the next run. fading mirrors restartPending,
// and runMonoLane clears it on its copy once the restart fires.
Envelope::StageSettings Envelope::stageSettings() const noexcept
{
    StageSettings s;
    s.attack = attack.getValue();
    s.peak = peak.getValue();
    s.hold = peakHold.getValue();
    s.decay = decay.getValue();
    s.sustain = sustain.getValue();
    s.release = release.getValue();
    s.attackCurve = CurveShape(static_cast<double>(attackCurveAmount.getValue()));
    s.decayCurve = CurveShape(static_cast<double>(decayCurveAmount.getValue()));
    s.releaseCurve = CurveShape(static_cast<double>(releaseCurveAmount.getValue()));
    s.sustainPedal = sustainPedal;
    s.sostenutoPedal = sostenutoPedal;
    s.fading = restartPending;
    return s;
}

// Fills in.x[channel][input][f] for frames first to first+count-1. Inputs not set in reading get
// zeros without being read. agree[f] stays true only while every input gives the same value on
// both channels. The release input reads releaseLane, every other input reads lane.
void Envelope::readInputs(int first, int count, int lane, int releaseLane, uint32_t reading,
                          RunInputs& in) const noexcept
{
    for (int f = 0; f < count; ++f)
        in.agree[f] = true;
    for (int i = 0; i < numStageInputs; ++i)
    {
        float* __restrict left = in.x[0][i];
        float* __restrict right = in.x[1][i];
        if (((reading >> i) & 1u) == 0)
        {
            for (int f = 0; f < count; ++f)
                left[f] = right[f] = 0.0f;
            continue;
        }
        const Input& input = *inputLanes[i];
        const int l = i == releaseInput ? releaseLane : lane;
        for (int f = 0; f < count; ++f)
        {
            left[f] = input.read(first + f, l, 0);
            right[f] = input.read(first + f, l, 1);
            in.agree[f] = in.agree[f] && left[f] == right[f];
        }
    }
}

bool Envelope::followsStages(const StageSettings& s, const EnvelopeVoice& r) noexcept
{
    // releasing blocks the pedals, so pressing a pedal during a release does not freeze it.
    const bool held = !r.releasing && (s.sustainPedal || (s.sostenutoPedal && r.sostenutoHeld));
    return !r.released || held;
}

// Example: a=0.01, h=0, d=0.1, p=1, sus=0.5 at t=0.06. t is not below a or a+h but is below 0.11,
// so it is in the decay at (0.06-0.01)/0.1=0.5 and gives 1-0.5*decayCurve(0.5).
float Envelope::valueAt(const StageSettings& s, const StageInputs& x, double time, EnvelopeVoice& r) noexcept
{
    if (!r.active)
        return 0.0f;

    const float a = s.attack + x[attackInput];
    const float p = s.peak + x[peakInput];
    const float h = s.hold + x[peakHoldInput];
    const float d = s.decay + x[decayInput];
    const float sus = s.sustain + x[sustainInput];
    // During a restart fade the release input is ignored.
    const float rel = s.fading ? restartFadeTime : s.release + x[releaseInput];

    if (followsStages(s, r))
    {
        // A stage whose length is not above 0 is skipped by these comparisons, never divided by.
        const auto t = static_cast<float>(time - r.startTime);
        float value;
        if (t < a)
            value = p * static_cast<float>(s.attackCurve(static_cast<double>(t / a)));
        else if (t < a + h)
            value = p;
        else if (t < a + h + d)
            value = p + (sus - p) * static_cast<float>(s.decayCurve(static_cast<double>((t - (a + h)) / d)));
        else
            value = sus;

        // Tracking the current stage value lets a release start from wherever the envelope stands.
        r.levelAtRelease = value;
        // A released note held by a pedal starts its release only when the pedal lets go.
        if (r.released)
            r.releaseTime = time;
        return value;
    }

    const double elapsed = time - r.releaseTime;
    // A release length of 0 or less ends the voice on its first release sample.
    if (elapsed >= static_cast<double>(rel))
    {
        r.active = false;
        r.startTime = 0.0;
        return 0.0f;
    }
    // From here on the pedals no longer hold this voice.
    r.releasing = true;
    const auto c = static_cast<float>(s.releaseCurve(elapsed / static_cast<double>(rel)));
    if (s.fading)
        return (1.0f - c) * (r.releaseLevel > 0.0f ? r.releaseLevel : r.levelAtRelease);
    const float value = (1.0f - c) * r.levelAtRelease;
    r.releaseLevel = value;
    return value;
}

// Mirrors valueAt's comparisons with all inputs at 0; the +0.0f keeps the float sums identical, so
// both agree on the boundary frame.
bool Envelope::isSustaining(const StageSettings& s, double time, const EnvelopeVoice& r) noexcept
{
    if (!r.active || !followsStages(s, r))
        return false;
    // valueAt's stage comparisons with inputs that read 0.
    const float a = s.attack + 0.0f;
    const float h = s.hold + 0.0f;
    const float d = s.decay + 0.0f;
    const auto t = static_cast<float>(time - r.startTime);
    return !(t < a) && !(t < a + h) && !(t < a + h + d);
}

bool Envelope::sustainsThrough(const StageSettings& s, const double* times, int count, const EnvelopeVoice& r,
                               const RunInputs& in) noexcept
{
    if (!r.active || !followsStages(s, r))
        return false;
    // valueAt's stage comparisons at every frame, on both channels, without a branch so the loops
    // vectorise.
    alignas(32) float t[maxRunLength];
    for (int f = 0; f < count; ++f)
        t[f] = static_cast<float>(times[f] - r.startTime);
    // before becomes nonzero if any frame on either channel still has a stage ahead of it, and
    // then sustainsThrough returns false.
    int before = 0;
    for (int c = 0; c < 2; ++c)
    {
        const float* __restrict attackIn = in.x[c][attackInput];
        const float* __restrict holdIn = in.x[c][peakHoldInput];
        const float* __restrict decayIn = in.x[c][decayInput];
        for (int f = 0; f < count; ++f)
        {
            const float a = s.attack + attackIn[f];
            const float h = s.hold + holdIn[f];
            const float d = s.decay + decayIn[f];
            before |= static_cast<int>(t[f] < a) | static_cast<int>(t[f] < a + h) | static_cast<int>(t[f] < a + h + d);
        }
    }
    return before == 0;
}

bool Envelope::isMonoLane() const noexcept
{
    // True mono takes effect only in Mono and Legato modes.
    return getPolyphonyMode() != Poly && trueMono.getValue() != 0.0f;
}

bool Envelope::isAtRest() const noexcept
{
    // A pending restart starts the true-mono envelope at a later sample on its own.
    if (isMonoLane())
        return !restartPending && (isBypassed() || !monoVoice.active);
    if (isBypassed())
        return true;
    for (const auto& r : voices)
        if (r.active)
            return false;
    return true;
}

// times is computed once per run and shared by every lane; s is a copy that runMonoLane may change
// when a restart fires mid-run.
void Envelope::processRun(const SampleRun& run) noexcept
{
    beginRun(run);
    const bool bypassed = isBypassed();
    double times[maxRunLength];
    for (int f = 0; f < run.count; ++f)
        times[f] = run.timeOf(run.first + f);

    RunOutput out;
    StageSettings s = stageSettings();
    if (isMonoLane())
        runMonoLane(s, run, times, bypassed, out);
    else if (!bypassed)
        runVoices(s, run, times, out);
    sendRun(out, run);
}

void Envelope::runMonoLane(StageSettings& s, const SampleRun& run, const double* times, bool bypassed,
                           RunOutput& out) noexcept
{
    if (!restartPending && (bypassed || !monoVoice.active))
        return;
    // The global lane reads the sum of every lane.
    uint32_t reading = 0;
    // The bit for input i is set only when that input has been written, so unwritten inputs read
    // as zeros.
    for (int i = 0; i < numStageInputs; ++i)
        if (inputLanes[i]->isWritten())
            reading |= 1u << i;

    out.lanes = 1u << globalLane;
    for (int f = 0; f < run.count; ++f)
    {
        float* o = out.frame(f) + 2 * globalLane;
        const double time = times[f];
        // The restart fires at the first frame strictly after restartTime, and fading is cleared
        // for the rest of this run.
        if (restartPending && time > restartTime)
        {
            monoVoice = EnvelopeVoice::fresh(lastVoice, time);
            restartPending = false;
            s.fading = false;
        }
        if (bypassed || !monoVoice.active)
        {
            o[0] = o[1] = 0.0f;
            continue;
        }
        RunInputs in;
        readInputs(run.first + f, 1, globalLane, monoVoice.voice, reading, in);
        StageInputs x;
        in.at(0, 0, x);
        o[0] = valueAt(s, x, time, monoVoice);
        // The right channel is evaluated separately only when some input differs between the
        // channels.
        if (in.agree[0])
        {
            o[1] = o[0];
            continue;
        }
        in.at(1, 0, x);
        o[1] = valueAt(s, x, time, monoVoice);
    }
}

void Envelope::runVoices(const StageSettings& s, const SampleRun& run, const double* times, RunOutput& out) noexcept
{
    uint32_t reached[numStageInputs];
    // Per input, a bitmask of the voice lanes it reaches; a voice reads only the inputs whose bit
    // for r.voice is set.
    for (int i = 0; i < numStageInputs; ++i)
        reached[i] = inputLanes[i]->lanesReached();

    // Voice lanes go out in every mode (Legato and Mono without true mono keep one envelope per
    // voice); a lane without a running envelope gives 0 whatever its inputs, and is left out.
    for (int v = 0; v < numVoices; ++v)
    {
        if (!voices[v].active)
            continue;
        out.lanes |= 1u << v;
        // The record is worked on as a local copy and written back at the end of the loop.
        EnvelopeVoice r = voices[v];
        float* o = out.frame(0) + 2 * v;
        uint32_t reading = 0;
        for (int i = 0; i < numStageInputs; ++i)
            if ((reached[i] >> r.voice) & 1u)
                reading |= 1u << i;

        // Fast path: with no inputs and the stages already behind, time only moves forward within
        // the run, so every frame is the sustain level.
        if (reading == 0 && isSustaining(s, times[0], r))
        {
            // The stages lie behind it and time only moves on: the sustain level all run.
            const float value = s.sustain + 0.0f;
            for (int f = 0; f < run.count; ++f)
            {
                o[f * Input::frameStride] = value;
                o[f * Input::frameStride + 1] = value;
            }
            r.levelAtRelease = value;
            // A voice held by a pedal keeps its release start moving with time, as valueAt would
            // do on the last frame.
            if (r.released)
                r.releaseTime = times[run.count - 1];
        }
        else if (reading == 0)
        {
            // Both channels read 0 through the run, so they agree.
            const StageInputs none = {};
            for (int f = 0; f < run.count; ++f)
            {
                const float value = valueAt(s, none, times[f], r);
                o[f * Input::frameStride] = value;
                o[f * Input::frameStride + 1] = value;
            }
        }
        else
        {
            RunInputs in;
            readInputs(run.first, run.count, r.voice, r.voice, reading, in);
            // With inputs present, a run that stays in sustain on every frame and channel skips
            // valueAt and reads the sustain input directly.
            if (sustainsThrough(s, times, run.count, r, in))
            {
                // valueAt would give each channel its sustain level; the right channel's last
                // evaluation (or the left one it copies) sets the level a release starts from.
                for (int f = 0; f < run.count; ++f)
                {
                    const float left = s.sustain + in.x[0][sustainInput][f];
                    o[f * Input::frameStride] = left;
                    o[f * Input::frameStride + 1] = in.agree[f] ? left : s.sustain + in.x[1][sustainInput][f];
                }
                r.levelAtRelease = o[(run.count - 1) * Input::frameStride + 1];
                if (r.released)
                    r.releaseTime = times[run.count - 1];
            }
            else
                for (int f = 0; f < run.count; ++f)
                {
                    StageInputs x;
                    in.at(0, f, x);
                    const float left = valueAt(s, x, times[f], r);
                    o[f * Input::frameStride] = left;
                    if (!in.agree[f])
                        in.at(1, f, x);
                    o[f * Input::frameStride + 1] = in.agree[f] ? left : valueAt(s, x, times[f], r);
                }
        }
        // Saves the evaluated state, including deactivation when a release has ended, back into
        // the voice record.
        voices[v] = r;
    }
}

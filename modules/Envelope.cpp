#include "modules/Envelope.h"

#include "engine/ColourHex.h"
#include "modules/CurveShape.h"
#include "modules/ParameterState.h"

#include <cmath>

namespace
{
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
    inputs.push_back(makeInput("Attack", "Atk", true, this));
    inputs.push_back(makeInput("Peak", "Peak", true, this));
    inputs.push_back(makeInput("Peak Hold", "Hold", true, this));
    inputs.push_back(makeInput("Decay", "Dec", true, this));
    inputs.push_back(makeInput("Sustain", "Sus", true, this));
    inputs.push_back(makeInput("Release", "Rel", true, this));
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
    const bool trueMonoOn = trueMono.getValue() != 0.0f;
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

void Envelope::startMono(int v, double time) noexcept
{
    if (!monoVoice.active)
        monoVoice = EnvelopeVoice::fresh(v, time);
    else
        fastRestart(time);
}

void Envelope::fastRestart(double time) noexcept
{
    restartTime = time + static_cast<double>(restartFadeTime);
    markReleased(monoVoice, time);
    restartPending = true;
}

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
    heldVoices.remove(v);
    if (heldVoices.count > 0)
        lastVoice = heldVoices.newest();

    if (mode == Poly)
    {
        markReleased(voices[v], time);
    }
    else if (heldVoices.count > 0)
    {
        if (mode != Mono)
            return;
        if (trueMonoOn)
        {
            if (v == monoVoice.voice)
                fastRestart(time);
            return;
        }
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
        for (auto& r : voices)
            if (mode == Legato || r.active)
                markReleased(r, time);
    }
}

void Envelope::controllerChange(int number, int value, bool trueMonoOn) noexcept
{
    const bool down = value >= 64;
    if (number == 64)
    {
        sustainPedal = down;
        return;
    }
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
        monoVoice.sostenutoHeld = false;
        for (auto& r : voices)
            r.sostenutoHeld = false;
    }
}

Envelope::StageSettings Envelope::stageSettings() const noexcept
{
    StageSettings s;
    s.attack = attack.getValue();
    s.peak = peak.getValue();
    s.hold = peakHold.getValue();
    s.decay = decay.getValue();
    s.sustain = sustain.getValue();
    s.release = release.getValue();
    s.attackCurve = static_cast<double>(attackCurveAmount.getValue());
    s.decayCurve = static_cast<double>(decayCurveAmount.getValue());
    s.releaseCurve = static_cast<double>(releaseCurveAmount.getValue());
    return s;
}

float Envelope::read(int input, int lane, int channel) const noexcept
{
    return merged[input][lane][channel];
}

void Envelope::mergeInputs(bool withGlobalLane) noexcept
{
    for (int input = attackInput; input <= releaseInput; ++input)
    {
        const Input& in = *inputLanes[input];
        const float* __restrict x = &in.lanes[0][0];
        float* __restrict m = &merged[input][0][0];
        const float globalLeft = x[2 * globalLane];
        const float globalRight = x[2 * globalLane + 1];
        for (int i = 0; i < 2 * globalLane; i += 2)
        {
            m[i] = x[i] + globalLeft;
            m[i + 1] = x[i + 1] + globalRight;
        }
        if (withGlobalLane)
        {
            m[2 * globalLane] = in.getValue(0.0f, globalLane, 0);
            m[2 * globalLane + 1] = in.getValue(0.0f, globalLane, 1);
        }
    }
}

float Envelope::valueAt(const StageSettings& s, double time, EnvelopeVoice& r, int channel, int inputLane) noexcept
{
    if (!r.active)
        return 0.0f;

    const float a = s.attack + read(attackInput, inputLane, channel);
    const float p = s.peak + read(peakInput, inputLane, channel);
    const float h = s.hold + read(peakHoldInput, inputLane, channel);
    const float d = s.decay + read(decayInput, inputLane, channel);
    const float sus = s.sustain + read(sustainInput, inputLane, channel);
    const float rel = restartPending ? restartFadeTime : s.release + read(releaseInput, r.voice, channel);

    const bool held = !r.releasing && (sustainPedal || (sostenutoPedal && r.sostenutoHeld));
    if (!r.released || held)
    {
        // A stage whose length is not above 0 is skipped by these comparisons, never divided by.
        const auto t = static_cast<float>(time - r.startTime);
        float value;
        if (t < a)
            value = p * static_cast<float>(envelopeCurve(static_cast<double>(t / a), s.attackCurve));
        else if (t < a + h)
            value = p;
        else if (t < a + h + d)
            value =
                p + (sus - p) * static_cast<float>(envelopeCurve(static_cast<double>((t - (a + h)) / d), s.decayCurve));
        else
            value = sus;

        r.levelAtRelease = value;
        // A released note held by a pedal starts its release only when the pedal lets go.
        if (r.released)
            r.releaseTime = time;
        return value;
    }

    const double elapsed = time - r.releaseTime;
    if (elapsed >= static_cast<double>(rel))
    {
        r.active = false;
        r.startTime = 0.0;
        return 0.0f;
    }
    r.releasing = true;
    const auto c = static_cast<float>(envelopeCurve(elapsed / static_cast<double>(rel), s.releaseCurve));
    if (restartPending)
        return (1.0f - c) * (r.releaseLevel > 0.0f ? r.releaseLevel : r.levelAtRelease);
    const float value = (1.0f - c) * r.levelAtRelease;
    r.releaseLevel = value;
    return value;
}

bool Envelope::channelsAgree(int inputLane, int releaseLane) const noexcept
{
    for (int i = attackInput; i <= sustainInput; ++i)
        if (read(i, inputLane, 0) != read(i, inputLane, 1))
            return false;
    return read(releaseInput, releaseLane, 0) == read(releaseInput, releaseLane, 1);
}

void Envelope::evaluate(const StageSettings& s, double time, EnvelopeVoice& r, int inputLane, float* leftRight) noexcept
{
    // With equal inputs on both channels the right evaluation repeats the left one exactly
    // (same time, same state after the left one's update), so it is skipped.
    const bool same = channelsAgree(inputLane, r.voice);
    leftRight[0] = valueAt(s, time, r, 0, inputLane);
    leftRight[1] = same ? leftRight[0] : valueAt(s, time, r, 1, inputLane);
}

void Envelope::processSample(double time)
{
    const int32_t mode = getPolyphonyMode();
    const bool monoLane = mode != Poly && trueMono.getValue() != 0.0f;

    if (monoLane)
    {
        if (restartPending && time > restartTime)
        {
            monoVoice = EnvelopeVoice::fresh(lastVoice, time);
            restartPending = false;
        }
        if (isBypassed() || !monoVoice.active)
            return;
        mergeInputs(true);
        float out[2];
        evaluate(stageSettings(), time, monoVoice, globalLane, out);
        addLaneToConnections(globalLane, out[0], out[1]);
        return;
    }

    if (isBypassed())
        return;
    bool any = false;
    for (const auto& r : voices)
        any = any || r.active;
    if (!any)
        return;
    mergeInputs(false);
    const StageSettings s = stageSettings();
    StereoLanes out = {};
    for (int v = 0; v < numVoices; ++v)
        if (voices[v].active)
            evaluate(s, time, voices[v], voices[v].voice, out[v]);
    // Voice lanes go out in every mode (Legato and Mono without true mono keep one envelope per
    // voice).
    addAllLanesToConnections(out);
}

/*
 * Drives a step sequencer from the host transport. Each audio block, process applies any flush
 * that reset requested, forwards the events it received with a new channel and sends the note-offs
 * that are due. Unless bypassed, it then turns the transport position into a loop position and
 * fires the step that position entered. A fired note-on goes into the chain's output queue and,
 * once queued, becomes a pending note in a min-heap keyed by off time; sendDueNoteOffs,
 * flushPendingNotes and the destructor drain that heap. Controllers and forwarded events go
 * through pushEvent instead.
 */
#include "modules/Sequencer.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double fallbackBpm = 120.0;

// Position within a loop of `length` beats, in [0, length), whatever rounding did to `position`.
double wrapInLoop(double position, double length) noexcept
{
    // fmod keeps the sign of position, so a negative remainder is moved up by one loop. If that
    // sum rounds to length itself (-1e-17 + 4.0 gives 4.0 in a four-beat loop), the result falls
    // back to 0, so the step index stays below the loop.
    double h = std::fmod(position, length);
    if (h < 0.0)
        h += length;
    return h < length ? h : 0.0;
}

int stepAt(double wrapped) noexcept
{
    // The beat index within the loop: 5.7 gives step 5, and the clamp keeps the index inside the
    // 16 step arrays.
    return std::clamp(static_cast<int>(std::floor(wrapped)), 0, Sequencer::numSteps - 1);
}

// Turns a float setting into a MIDI data byte. NaN and values at or below 0 give 0, values from
// 127 up give 127, and the rest are truncated, so a velocity of 0.7 × 127 = 88.9 becomes 88.
uint8_t toDataByte(float value) noexcept
{
    if (!(value > 0.0f))
        return 0;
    return value >= 127.0f ? uint8_t{127} : static_cast<uint8_t>(value);
}

// The integer part of the value picks the origin; any other value (NaN included) counts from zero.
Sequencer::SequencerStartMode startModeOf(float value) noexcept
{
    if (value >= 1.0f && value < 2.0f)
        return Sequencer::SequencerStartMode::relative;
    if (value >= 2.0f && value < 3.0f)
        return Sequencer::SequencerStartMode::noteOn;
    return Sequencer::SequencerStartMode::absolute;
}

// The saved key of a step counts from 0 ("note0"), while the parameter IDs in the constructor
// count from 1.
std::string stepKey(const char* prefix, int step)
{
    return prefix + std::to_string(step);
}
} // namespace

Sequencer::Sequencer()
{
    name = "Sequencer";
    abbreviatedName = "Seq";
    colour = colourFromHex("#98c4ff");
    // A new sequencer starts bypassed, so it fires no steps until switched on.
    bypass.setValue(1.0f);

    for (size_t i = 0; i < indicators.size(); ++i)
    {
        const std::string n = std::to_string(i + 1);
        indicators[i] = Parameter("sequencer-1indicator_" + n, 0.0f, 1.0f, 0.0f);
        notes[i] = Parameter("sequencer-1note_" + n, 0.0f, 11.0f, 0.0f);
        octaves[i] = Parameter("sequencer-1octave_" + n, 0.0f, 9.0f, 4.0f);
        velocities[i] = Parameter("sequencer-1velocity_" + n, 0.0f, 1.0f, 0.7f);
        lengths[i] = Parameter("sequencer-1length_" + n, 0.0f, 16.0f, 1.0f);
        ccAmounts[i] = Parameter("sequencer-1cc_amount_" + n, 0.0f, 1.0f, 0.0f);
        ccTypes[i] = Parameter("sequencer-1cc_type_" + n, 0.0f, 127.0f, 1.0f);
    }
}

Sequencer::~Sequencer()
{
    // Runs on the message thread once the audio thread can no longer reach this module: the
    // note-offs of notes still sounding go through the engine's message-to-audio queue, the one
    // queue this thread may write.
    if (synth == nullptr)
        return;
    for (int i = 0; i < numPending; ++i)
    {
        const bool posted = synth->postFromMessageThread(noteOffFor(pendingNotes[static_cast<size_t>(i)]));
        jassert(posted);
        juce::ignoreUnused(posted);
    }
}

uint8_t Sequencer::generatedChannel() const noexcept
{
    const int c = sendingMidiChannel.load(std::memory_order_relaxed);
    // The configured channel is used only when it lies in 1–16; anything else, 0 included, falls
    // back to channel 1.
    return c >= 1 && c <= 16 ? static_cast<uint8_t>(c) : uint8_t{1};
}

MidiEvent Sequencer::noteOffFor(const PendingNote& p) noexcept
{
    MidiEvent e;
    e.time = p.offTime;
    e.channel = p.channel;
    e.voiceIndex = 0;
    e.type = noteOff;
    e.data1 = p.note;
    e.data2 = 0;
    e.pitchOffset = 0.0f;
    return e;
}

bool Sequencer::endsLater(const PendingNote& a, const PendingNote& b) noexcept
{
    // The standard heap functions keep the greatest element first, so ordering with > puts the
    // earliest off time at pendingNotes[0].
    return a.offTime > b.offTime;
}

bool Sequencer::sendToChain(const MidiEvent& e) noexcept
{
    // Returns false when the output queue is full; callers then keep the event pending or drop it.
    return synth->currentOutputQueue->tryEnqueue(e);
}

void Sequencer::reset()
{
    lastPosition = -1.0;
    flushRequested.store(true, std::memory_order_release);
}

void Sequencer::process(double x)
{
    // exchange clears the flag as it reads it, so one reset request causes one flush.
    if (flushRequested.exchange(false, std::memory_order_acq_rel))
        flushPendingNotes();

    // A note-on seen while the transport is finite marks the origin of the noteOn start mode;
    // every event is moved to the outgoing channel.
    while (eventQueue.tryDequeue(currentEvent))
    {
        const double transport = synth->ppqPosition.load(std::memory_order_relaxed);
        if (currentEvent.type == noteOn && std::isfinite(transport))
            noteOnPosition = transport;
        currentEvent.channel = outgoingChannel(currentEvent);
        synth->pushEvent(currentEvent);
    }

    sendDueNoteOffs(x);

    if (isBypassed())
    {
        // Bypass ends everything. Each pending note gets its note-off now, and each step still
        // marked active sends its controller with value 0.
        flushPendingNotes();
        releaseStepsOnBypass(x);
        return;
    }

    const float stepCount = steps.getValue();
    // The loop length in beats is the steps setting capped at 16, or 1 when that setting is below
    // 1 or NaN, so steps 8 gives an 8-beat loop.
    const double loopLength =
        stepCount >= 1.0f ? std::min(static_cast<double>(stepCount), static_cast<double>(numSteps)) : 1.0;
    double pos = currentPosition();
    if (!std::isfinite(pos))
    {
        // A broken transport plays nothing; the next sane block starts over like a first block.
        lastPosition = -1.0;
        return;
    }
    // A negative position is raised by whole loops: -2.5 in an 8-beat loop becomes 5.5.
    if (pos < 0.0)
        pos += std::ceil(-pos / loopLength) * loopLength;

    // The first block after construction, reset or a broken transport only records the position.
    // Later blocks fire when the wrapped position enters a new step or wraps around. In a 4-beat
    // loop, 3.9 then 0.1 fires step 0; in a 1-beat loop, 0.9 then 0.1 fires step 0 again through g
    // > h. At most one step fires per block.
    if (lastPosition >= 0.0)
    {
        const double h = wrapInLoop(pos, loopLength);
        const double g = wrapInLoop(lastPosition, loopLength);
        const int step = stepAt(h);
        if (step != stepAt(g) || g > h)
            fireStep(step, x, pos);
    }
    lastPosition = pos;
}

double Sequencer::currentPosition() const noexcept
{
    const double transport = synth->ppqPosition.load(std::memory_order_relaxed);
    // The position counts from one of three origins: the host's own zero, the play start, or the
    // last note-on that passed through.
    switch (startModeOf(startMode.getValue()))
    {
    case SequencerStartMode::relative:
        return transport - synth->ppqAtPlayStart.load(std::memory_order_relaxed);
    case SequencerStartMode::noteOn:
        return transport - noteOnPosition;
    case SequencerStartMode::absolute:
        break;
    }
    return transport;
}

void Sequencer::sendDueNoteOffs(double x) noexcept
{
    // The comparison is strict, so a note-off due exactly at a block start waits for the next
    // block.
    while (numPending > 0 && x > pendingNotes[0].offTime)
    {
        const PendingNote due = pendingNotes[0];
        if (!sendToChain(noteOffFor(due)))
            return; // the queue is full: the note stays pending and ends in a later block
        std::pop_heap(pendingNotes.begin(), pendingNotes.begin() + numPending, endsLater);
        --numPending;
        stepActive[static_cast<size_t>(due.step)] = false;
        indicators[static_cast<size_t>(due.step)].setValue(0.0f);
    }
}

void Sequencer::flushPendingNotes() noexcept
{
    // The note-offs that fail are compacted to the front in their old order, which can break the
    // heap order; make_heap restores it. Step flags and indicators are left as they are.
    int kept = 0;
    for (int i = 0; i < numPending; ++i)
    {
        const PendingNote p = pendingNotes[static_cast<size_t>(i)];
        if (!sendToChain(noteOffFor(p)))
            pendingNotes[static_cast<size_t>(kept++)] = p;
    }
    numPending = kept;
    std::make_heap(pendingNotes.begin(), pendingNotes.begin() + numPending, endsLater);
}

void Sequencer::releaseStepsOnBypass(double x) noexcept
{
    // Only steps still marked active send anything: a controller of the step's type with value 0,
    // stamped at the block start.
    const uint8_t channel = generatedChannel();
    for (int i = 0; i < numSteps; ++i)
    {
        const auto s = static_cast<size_t>(i);
        if (!stepActive[s])
            continue;
        MidiEvent cc;
        cc.time = x;
        cc.channel = channel;
        cc.voiceIndex = 0;
        cc.type = controller;
        cc.data1 = toDataByte(ccTypes[s].getValue());
        cc.data2 = 0;
        cc.pitchOffset = 0.0f;
        synth->pushEvent(cc);
        stepActive[s] = false;
        indicators[s].setValue(0.0f);
    }
}

void Sequencer::fireStep(int step, double x, double pos) noexcept
{
    // When all 32 pending slots are taken, the step is skipped, note-on and controller alike.
    if (numPending == maxPendingNotes)
        return;

    const auto s = static_cast<size_t>(step);
    double bpm = synth->getBpm();
    if (!std::isfinite(bpm) || bpm <= 0.0)
        bpm = fallbackBpm;
    const double secondsPerBeat = 60.0 / bpm;
    // The note-on is dated back to the beat boundary the step began on. At 120 BPM a beat is 0.5
    // s, so position 5.25 puts it 0.125 s before x.
    const double start = x - std::fmod(pos, 1.0) * secondsPerBeat;
    const uint8_t channel = generatedChannel();

    MidiEvent on;
    on.time = start;
    on.channel = channel;
    on.voiceIndex = 0;
    on.type = noteOn;
    // Octave 4 with note 0 gives MIDI note 48.
    on.data1 = toDataByte(octaves[s].getValue() * 12.0f + notes[s].getValue());
    on.data2 = toDataByte(velocities[s].getValue() * 127.0f);
    on.pitchOffset = 0.0f;
    // A note-on that never left must not get a note-off later, which could end another voice.
    if (!sendToChain(on))
        return;

    // The off time falls the step's length in beats after the start. Length 1 at 120 BPM ends 0.5
    // s later; length 0 ends at the start and goes out in the next block.
    pendingNotes[static_cast<size_t>(numPending++)] = {on.data1, channel,
                                                       start + lengths[s].getValue() * secondsPerBeat, step};
    std::push_heap(pendingNotes.begin(), pendingNotes.begin() + numPending, endsLater);
    stepActive[s] = true;

    // The controller copies the note-on's time and channel, and carries the step's amount scaled
    // from 0–1 to 0–127.
    MidiEvent cc = on;
    cc.type = controller;
    cc.data1 = toDataByte(ccTypes[s].getValue());
    cc.data2 = toDataByte(ccAmounts[s].getValue() * 127.0f);
    synth->pushEvent(cc);

    indicators[s].setValue(1.0f);
}

juce::ValueTree Sequencer::toValueTree()
{
    auto tree = MidiComponent::toValueTree();
    // The indicators are not written; only steps, start mode and the six settings of each step are
    // saved.
    tree.setProperty("type", "Sequencer", nullptr);
    saveParameter(tree, "steps", steps);
    saveParameter(tree, "startMode", startMode);
    for (int i = 0; i < numSteps; ++i)
    {
        const auto s = static_cast<size_t>(i);
        saveParameter(tree, stepKey("note", i).c_str(), notes[s]);
        saveParameter(tree, stepKey("octave", i).c_str(), octaves[s]);
        saveParameter(tree, stepKey("velocity", i).c_str(), velocities[s]);
        saveParameter(tree, stepKey("length", i).c_str(), lengths[s]);
        saveParameter(tree, stepKey("ccType", i).c_str(), ccTypes[s]);
        saveParameter(tree, stepKey("ccAmount", i).c_str(), ccAmounts[s]);
    }
    return tree;
}

void Sequencer::fromValueTree(const juce::ValueTree& tree)
{
    MidiComponent::fromValueTree(tree);
    restoreParameter(tree, "steps", steps);
    restoreParameter(tree, "startMode", startMode);
    for (int i = 0; i < numSteps; ++i)
    {
        const auto s = static_cast<size_t>(i);
        restoreParameter(tree, stepKey("note", i).c_str(), notes[s]);
        restoreParameter(tree, stepKey("octave", i).c_str(), octaves[s]);
        restoreParameter(tree, stepKey("velocity", i).c_str(), velocities[s]);
        restoreParameter(tree, stepKey("length", i).c_str(), lengths[s]);
        restoreParameter(tree, stepKey("ccType", i).c_str(), ccTypes[s]);
        restoreParameter(tree, stepKey("ccAmount", i).c_str(), ccAmounts[s]);
    }
}

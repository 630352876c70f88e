/*
 * Turns a module's incoming MIDI into a modulation state, smooths it and adds it to the module's
 * inputs, then sends the module's output along its connections. On the audio thread, renderRun
 * either rests a silent module or calls processRun, which runs beginRun once (inputs prepared,
 * events handled, MIDI modulation written for every frame of the run) and then reads and processes
 * each frame. Connections and MIDI routes are published lists: the audio thread reads their
 * `audioView()`, and the message thread edits and saves their items. Renames, colour and
 * preset-name changes run under a PatchEdit and report a change only when a value differs.
 */
#include "engine/SynthComponent.h"

#include "engine/ColourHex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

SynthComponent::SynthComponent()
{
    currentEvent.pitchOffset = 0.0f;
    // Every entry starts at zero and each voice's velocity at 100, and the smoothed copy equals
    // the raw state, so nothing is left to smooth.
    resetMidiState();
}

SynthComponent::~SynthComponent() = default;

double SynthComponent::getBpm()
{
    if (synth == nullptr)
        return 120.0;
    // Without an engine the tempo is 120; otherwise the engine's tempo is narrowed to float
    // precision before it is returned.
    return static_cast<double>(static_cast<float>(synth->getBpm()));
}

std::string SynthComponent::getDisplayName(bool abbreviated) const
{
    // For example, a name of "Osc" with id 3 gives "Osc 3".
    return (abbreviated ? abbreviatedName : name) + " " + std::to_string(id);
}

void SynthComponent::updateMidiState(const MidiEvent& e) noexcept
{
    const int k = e.voiceIndex;
    switch (e.type)
    {
    case noteOn:
    {
        // Casting to unsigned rejects a negative voice index and one at or past numVoices in a
        // single compare; -1, for example, becomes a huge value.
        if (static_cast<unsigned>(k) >= static_cast<unsigned>(numVoices))
            return;
        const float centre =
            synth != nullptr ? static_cast<float>(synth->keytrackCentre.load(std::memory_order_relaxed)) : 60.0f;
        // Keytrack is measured in octaves from the centre key: note 72 with centre 60 gives 1.0,
        // and a pitch offset of 0.5 gives 12.5 / 12.
        midiState[MidiState::keytrack + k] = (static_cast<float>(e.data1) + e.pitchOffset - centre) / 12.0f;
        midiState[MidiState::velocity + k] = static_cast<float>(e.data2) / 127.0f + 100.0f / 127.0f;
        // Keytrack and velocity are copied unsmoothed by the next updateMidiModulation instead of
        // going through the smoothing bits.
        unsmoothedPending = true;
        break;
    }
    case polyAftertouch:
        if (static_cast<unsigned>(k) >= static_cast<unsigned>(numVoices))
            return;
        // Divided in double: a pressure of 64 gives about 0.504.
        midiState[MidiState::polyAftertouch + k] = static_cast<float>(e.data2 / 127.0);
        markMidiEntryChanged(MidiState::polyAftertouch + k);
        break;
    case controller:
    {
        // Controllers 64 to 127 are 7-bit values over 127. Controllers 0 to 31 (MSB) and 32 to 63
        // (LSB) pair up and both write the MSB's entry as a 14-bit value over 16383: MSB 64 with
        // LSB 0 gives 8192 / 16383, about 0.50003.
        const int n = e.data1 & 0x7F;
        const int value = e.data2 & 0x7F;
        if (n >= 64)
        {
            midiState.storeShared(MidiState::controllers + n, static_cast<float>(value / 127.0));
            markMidiEntryChanged(MidiState::controllers + n);
        }
        else
        {
            const int c = n < 32 ? n : n - 32;
            if (n < 32)
                controllerMsb[c] = static_cast<uint8_t>(value);
            else
                controllerLsb[c] = static_cast<uint8_t>(value);
            midiState.storeShared(MidiState::controllers + c,
                                  static_cast<float>((controllerMsb[c] * 128 + controllerLsb[c]) / 16383.0));
            markMidiEntryChanged(MidiState::controllers + c);
        }
        // Records the raw number, so an LSB message records 32 to 63 and not its paired entry.
        lastController.store(n, std::memory_order_relaxed);
        break;
    }
    case channelPressure:
        // Channel pressure carries its value in the first data byte.
        midiState[MidiState::channelPressure] = static_cast<float>(e.data1 / 127.0);
        markMidiEntryChanged(MidiState::channelPressure);
        break;
    case pitchBend:
    {
        // Pitch bend is 14 bits with data1 as the low byte. The divisors differ so 0 maps to
        // exactly -1, 8192 to 0 and 16383 to exactly +1.
        const int v = e.data2 * 128 + e.data1;
        midiState[MidiState::pitchBend] =
            v < 8192 ? static_cast<float>(v - 8192) / 8192.0f : static_cast<float>(v - 8192) / 8191.0f;
        markMidiEntryChanged(MidiState::pitchBend);
        break;
    }
    default:
        break;
    }
}

void SynthComponent::resetMidiState() noexcept
{
    for (int i = 0; i < MidiState::size; ++i)
        midiState.storeShared(i, 0.0f);
    for (int i = 0; i < numVoices; ++i)
        midiState[MidiState::velocity + i] = 100.0f;
    // Both halves are cleared so a later message that sets only one half combines with zero.
    for (int i = 0; i < 32; ++i)
        controllerMsb[i] = controllerLsb[i] = 0;
    smoothedMidiState = midiState;
    for (auto& bits : smoothingPending)
        bits = 0;
    unsmoothedPending = false;
}

void SynthComponent::updateMidiModulation(int frame) noexcept
{
    // The 10 ms smoothing step, recomputed only when the sample rate changes.
    const double rate = synth != nullptr ? synth->sampleRate : 44100.0;
    if (rate != smoothingRate)
    {
        const float r = static_cast<float>(rate);
        const float t = r * 0.01f;
        const double b = std::exp(-1.0 / static_cast<double>(t));
        smoothingRate = rate;
        smoothingStep = static_cast<float>(1.0 - b);
        // After a rate change, entry 0 and every entry past 32 are marked again so they settle
        // with the new step; entries 1 to 32 are the ones the memcpy below copies directly.
        for (int i = 0; i < MidiState::size; ++i)
            if (i == 0 || i > 32)
                markMidiEntryChanged(i);
    }
    const float k = smoothingStep;

    float* s = smoothedMidiState.values;
    const float* m = midiState.values;
    // Keytrack and velocity are taken as they are.
    if (unsmoothedPending)
    {
        std::memcpy(s + 1, m + 1, 32 * sizeof(float));
        unsmoothedPending = false;
    }
    // Walks the set bits of three 64-bit words, lowest first: ctz gives the entry and `bits &=
    // bits - 1` clears it. An entry's bit is dropped once a step no longer changes its float, so a
    // settled entry costs nothing.
    for (int word = 0; word < 3; ++word)
    {
        uint64_t bits = smoothingPending[word];
        while (bits != 0)
        {
            const int bit = __builtin_ctzll(bits);
            bits &= bits - 1;
            const int i = word * 64 + bit;
            const float next = s[i] + (m[i] - s[i]) * k;
            if (next == s[i])
                smoothingPending[word] &= ~(uint64_t{1} << bit);
            s[i] = next;
        }
    }

    // Routes come from the published snapshot and are not checked when restored, so a route whose
    // source or destination lies out of range is skipped here.
    const auto& routes = midiConnections.audioView();
    const int numInputs = static_cast<int>(inputs.size());
    for (const auto& route : routes)
    {
        if (route.source < 0 || route.source >= MidiState::size || route.destination < 0 ||
            route.destination >= numInputs)
            continue;
        Input& in = *inputs[static_cast<size_t>(route.destination)];
        const float c = route.scale;
        // Per-voice sources occupy consecutive entries from their base index, and each voice's
        // value goes to both channels of that voice's lane; other sources write only the global
        // lane.
        if (route.source == MidiState::keytrack || route.source == MidiState::velocity ||
            route.source == MidiState::polyAftertouch)
        {
            float* lanes = in.frameForWriting(frame, false, Input::voiceLanes);
            for (int v = 0; v < numVoices; ++v)
            {
                const float x = c * s[route.source + v];
                lanes[2 * v] += x;
                lanes[2 * v + 1] += x;
            }
        }
        else
        {
            float* lanes = in.frameForWriting(frame, false, 1u << globalLane);
            const float x = c * s[route.source];
            lanes[2 * globalLane] += x;
            lanes[2 * globalLane + 1] += x;
        }
    }
}

void SynthComponent::removeConnection(Connection* connection)
{
    // A null connection is ignored.
    if (connection == nullptr)
        return;
    Input* destination = connection->destination;
    // eraseIf publishes a new list only when the pointer was actually found.
    connections.eraseIf([connection](const std::shared_ptr<Connection>& c) { return c.get() == connection; });
    // This pass prunes every expired or detached entry of the destination's incoming list, not
    // only the connection just removed.
    if (destination != nullptr && destination->owner != nullptr)
    {
        auto& incoming = destination->owner->incomingConnections;
        // Removed connections can outlive their removal (a viewer, or a list snapshot the audio
        // thread may still be walking); they are gone from the patch all the same.
        incoming.erase(std::remove_if(incoming.begin(), incoming.end(),
                                      [](const std::weak_ptr<Connection>& w)
                                      {
                                          auto c = w.lock();
                                          return c == nullptr || !isAttached(*c);
                                      }),
                       incoming.end());
    }
}

void SynthComponent::addToConnections(const StereoLanes& out) noexcept
{
    // Polyphonic modules send every lane; the others send only the global lane's left and right
    // values.
    if (isPoly())
    {
        addAllLanesToConnections(out);
        return;
    }
    addLaneToConnections(globalLane, out[globalLane][0], out[globalLane][1]);
}

namespace
{
// Whether every value is +0: adding such an output changes no sum (beyond turning a -0 into +0),
// and leaving the destination unwritten lets it rest.
bool onlyPositiveZeros(const float* values, int count) noexcept
{
    // The OR of raw bits is zero only when every value is +0.0; -0.0 (sign bit set) and NaN count
    // as non-zero.
    uint32_t any = 0;
    for (int i = 0; i < count; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, values + i, sizeof(bits));
        any |= bits;
    }
    return any == 0;
}
} // namespace

void SynthComponent::addAllLanesToConnections(const StereoLanes& out) noexcept
{
    if (onlyPositiveZeros(&out[0][0], Input::floatsPerInput))
        return;
    for (const auto& c : connections.audioView())
    {
        Input* d = c->destination;
        if (d == nullptr)
            continue;
        const float g = c->getScale();
        float* __restrict dst = destinationFrame(*d);
        const float* __restrict src = &out[0][0];
        for (int i = 0; i < Input::floatsPerInput; ++i)
            dst[i] += src[i] * g;
    }
}

void SynthComponent::addLaneToConnections(int lane, float left, float right) noexcept
{
    const float pair[2] = {left, right};
    if (onlyPositiveZeros(pair, 2))
        return;
    for (const auto& c : connections.audioView())
    {
        Input* d = c->destination;
        if (d == nullptr)
            continue;
        const float g = c->getScale();
        // Lane n holds its left/right pair at floats 2n and 2n+1 of the frame.
        float* dst = destinationFrame(*d, 1u << lane) + 2 * lane;
        dst[0] += left * g;
        dst[1] += right * g;
    }
}

void SynthComponent::processRun(const SampleRun& run) noexcept
{
    beginRun(run);
    for (int f = run.first; f < run.first + run.count; ++f)
    {
        // runFrame is set before inputs take the frame, so processSample works on the current
        // frame.
        runFrame = f;
        for (const auto& in : inputs)
            in->takeFrame(f);
        processSample(run.timeOf(f));
    }
}

void SynthComponent::beginRun(const SampleRun& run) noexcept
{
    // Inputs are prepared before events and MIDI modulation, which write into them for the frames
    // of this run.
    for (const auto& in : inputs)
        in->prepareForReading();
    runFrame = run.first;
    handleEvents(run.timeOf(run.first));
    // Modulation with nothing left to smooth that adds only zeros changes no input.
    if (midiModulationIsQuiet())
        return;
    // Modulation for the whole run is written before any frame is processed.
    for (int f = run.first; f < run.first + run.count; ++f)
        updateMidiModulation(f);
}

namespace
{
// Floats begin .. end - 1 of each of `count` frames: dst = src * g, or dst += src * g.
template <bool add>
void scaleFrames(float* __restrict dst, const float* __restrict src, float g, int count, int begin, int end) noexcept
{
    // Each frame is frameStride floats; begin and end are float offsets within a frame.
    for (int f = 0; f < count; ++f)
        for (int i = f * Input::frameStride + begin; i < f * Input::frameStride + end; ++i)
            dst[i] = add ? dst[i] + src[i] * g : src[i] * g;
}

// The lanes of `laneMask` of `count` frames, as scaleFrames: whole frames (padding included) for
// all lanes, one span for neighbouring lanes (all voice lanes, say), else lane by lane.
template <bool add>
void scaleLanes(float* __restrict dst, const float* __restrict src, float g, int count, uint32_t laneMask) noexcept
{
    if (laneMask == 0)
        return;
    if (laneMask == Input::allLanes)
    {
        scaleFrames<add>(dst, src, g, count, 0, Input::frameStride);
        return;
    }
    // A contiguous mask becomes one span. For 0b01110, low = 1 and high = 3, and 0b0111 equals (1
    // << 3) - 1, so floats 2 to 7 are used. For 0b0101, 0b101 is not 0b111, so lanes are handled
    // one by one.
    const int low = __builtin_ctz(laneMask);
    const int high = 31 - __builtin_clz(laneMask);
    if ((laneMask >> low) == (1u << (high - low + 1)) - 1u)
    {
        scaleFrames<add>(dst, src, g, count, 2 * low, 2 * high + 2);
        return;
    }
    for (uint32_t rest = laneMask; rest != 0; rest &= rest - 1)
    {
        const int lane = __builtin_ctz(rest);
        scaleFrames<add>(dst, src, g, count, 2 * lane, 2 * lane + 2);
    }
}
} // namespace

void SynthComponent::sendRun(RunOutput& output, const SampleRun& run) noexcept
{
    const int count = run.count;
    // Lanes of nothing but +0 change no sum (beyond turning a -0 into +0): they are not sent.
    // One pass over whole frames, padding included so the loop has no remainder, gathers every
    // value's bits; unsent lanes and the padding may hold anything and are masked out after.
    // Nine four-wide accumulators, so they stay in registers.
    using Bits4 = uint32_t __attribute__((vector_size(16)));
    constexpr int vectors = Input::frameStride / 4;
    Bits4 gathered[vectors] = {};
    for (int f = 0; f < count; ++f)
    {
        const float* p = output.frame(f);
        for (int k = 0; k < vectors; ++k)
        {
            Bits4 bits;
            std::memcpy(&bits, p + 4 * k, sizeof(bits));
            gathered[k] |= bits;
        }
    }
    uint32_t any[Input::frameStride];
    std::memcpy(any, gathered, sizeof(any));
    uint32_t lanes = 0;
    // Only lanes the output declares are considered; padding and undeclared lanes are ignored even
    // if their bits are set.
    for (uint32_t rest = output.lanes; rest != 0; rest &= rest - 1)
    {
        const int lane = __builtin_ctz(rest);
        if ((any[2 * lane] | any[2 * lane + 1]) != 0)
            lanes |= 1u << lane;
    }
    if (lanes == 0)
        return;

    const float* __restrict src = output.data;
    // A run that fills every frame the destinations hold this run stores into the lanes nothing
    // has written yet; a feedback loop's single samples add.
    const bool wholeRun = run.first == 0 && run.count == run.length;
    for (const auto& c : connections.audioView())
    {
        Input* d = c->destination;
        if (d == nullptr)
            continue;
        const float g = c->getScale();
        // A late destination is written one frame on and never takes the whole-run path, so
        // `fresh` stays 0 and all of its lanes add.
        const bool late = isLate(*d);
        uint32_t fresh = 0;
        float* __restrict dst;
        if (wholeRun && !late)
        {
            // The destination returns the lanes no one has written yet this run: those are stored,
            // and the remaining sent lanes add.
            fresh = d->beginWholeRunWrite(lanes, count);
            dst = d->frameData(0);
        }
        else
        {
            dst = d->frameForWriting(run.first + (late ? 1 : 0), late, lanes);
        }
        // An empty mask returns at once, so each call is skipped when it has no lanes.
        scaleLanes<false>(dst, src, g, count, fresh);
        scaleLanes<true>(dst, src, g, count, lanes & ~fresh);
    }
}

namespace
{
// Whether every MIDI route adds exactly zero, and goes on adding zero however its smoothing moves
// (both the smoothed and the raw value give zero).
bool midiRoutesAreSilent(const SynthComponent& c) noexcept
{
    const int numInputs = static_cast<int>(c.inputs.size());
    for (const auto& route : c.midiConnections.audioView())
    {
        if (route.source < 0 || route.source >= MidiState::size || route.destination < 0 ||
            route.destination >= numInputs)
            continue;
        // As in updateMidiModulation, per-voice sources check each voice's entry and the others
        // check only their base entry.
        const bool perVoice = route.source == MidiState::keytrack || route.source == MidiState::velocity ||
                              route.source == MidiState::polyAftertouch;
        // Both the smoothed and the raw value must give zero, so smoothing can never move a silent
        // route away from zero; a route with scale 0 is always silent.
        for (int v = 0; v < (perVoice ? numVoices : 1); ++v)
            if (route.scale * c.smoothedMidiState[route.source + v] != 0.0f ||
                route.scale * c.midiState[route.source + v] != 0.0f)
                return false;
    }
    return true;
}
} // namespace

bool SynthComponent::midiModulationIsQuiet() const noexcept
{
    // Nothing left to smooth, and every route adds zero.
    if (unsmoothedPending || smoothingRate != getSampleRate())
        return false;
    return (smoothingPending[0] | smoothingPending[1] | smoothingPending[2]) == 0 && midiRoutesAreSilent(*this);
}

void SynthComponent::renderRun(const SampleRun& run) noexcept
{
    bool silent = true;
    // A module counts as silent only while none of its inputs has been written this run.
    for (const auto& in : inputs)
        silent = silent && !in->isWritten();
    if (silent)
    {
        // Events are taken at the first sample of a run, as beginRun would take them.
        runFrame = run.first;
        handleEvents(run.timeOf(run.first));
        // Modulation that adds only zeros leaves a silent state silent.
        silent = midiRoutesAreSilent(*this);
        // Resting needs all three conditions. A silent module that still has smoothing pending or
        // is not at rest goes on to processRun with silentSinceReset left as it was.
        if (silent && midiModulationIsQuiet() && isAtRest())
        {
            // What processing would read from inputs nothing reached.
            for (const auto& in : inputs)
                in->clear();
            restRun(run);
            return;
        }
    }
    // silentSinceReset is cleared only when an input was written or a MIDI route adds something
    // non-zero.
    if (!silent)
        silentSinceReset = false;
    processRun(run);
}

bool isAttached(const Connection& connection)
{
    if (connection.source == nullptr)
        return false;
    // Attachment is pointer identity within the source's current list, read on the message thread.
    const auto& list = connection.source->connections;
    return std::any_of(list.begin(), list.end(), [&connection](const auto& c) { return c.get() == &connection; });
}

void SynthComponent::rename(const std::string& newName, const std::string& newAbbreviation)
{
    const PatchEdit edit(synth);
    // An empty argument leaves that name unchanged and never counts as a change.
    if ((!newName.empty() && newName != name) || (!newAbbreviation.empty() && newAbbreviation != abbreviatedName))
        edit.changed();
    if (!newName.empty())
        name = newName;
    if (!newAbbreviation.empty())
        abbreviatedName = newAbbreviation;
}

void SynthComponent::setColour(juce::Colour newColour)
{
    const PatchEdit edit(synth);
    // The change is reported only when the colour differs; the store happens either way, under the
    // same edit.
    if (newColour != colour)
        edit.changed();
    colour = newColour;
}

void SynthComponent::setModulePresetName(const std::string& newName)
{
    const PatchEdit edit(synth);
    if (newName != modulePresetName)
        edit.changed();
    modulePresetName = newName;
}

juce::ValueTree SynthComponent::toValueTree()
{
    juce::ValueTree tree("juce::Component");
    tree.setProperty("id", id, nullptr);
    tree.setProperty("name", juce::String(name), nullptr);
    tree.setProperty("abbreviatedName", juce::String(abbreviatedName), nullptr);
    tree.setProperty("colour", colourToHexString(colour), nullptr);
    // Bypass is saved as its parameter value in double.
    tree.setProperty("bypassed", static_cast<double>(bypass.getValue()), nullptr);
    tree.setProperty("polyphonyMode", static_cast<int>(getPolyphonyMode()), nullptr);
    tree.setProperty("midiChannels", static_cast<int>(midiChannels.load()), nullptr);
    tree.setProperty("modulePresetName", juce::String(modulePresetName), nullptr);

    juce::ValueTree routes("midiConnections");
    // Saves the message thread's current items, not the audio snapshot.
    for (const auto& r : midiConnections)
    {
        juce::ValueTree route("midiConnection");
        route.setProperty("source", r.source, nullptr);
        route.setProperty("destination", r.destination, nullptr);
        route.setProperty("scale", static_cast<double>(r.scale), nullptr);
        routes.appendChild(route, nullptr);
    }
    tree.appendChild(routes, nullptr);
    return tree;
}

void SynthComponent::fromValueTree(const juce::ValueTree& tree)
{
    // Each property is applied only when present, so a missing one keeps the module's current
    // value.
    if (tree.hasProperty("id"))
        id = static_cast<int>(tree.getProperty("id"));
    if (tree.hasProperty("name"))
        name = tree.getProperty("name").toString().toStdString();
    if (tree.hasProperty("abbreviatedName"))
        abbreviatedName = tree.getProperty("abbreviatedName").toString().toStdString();
    if (tree.hasProperty("colour"))
        colour = colourFromHex(tree.getProperty("colour").toString());
    if (tree.hasProperty("bypassed"))
        bypass.setValue(static_cast<float>(static_cast<double>(tree.getProperty("bypassed"))));
    if (tree.hasProperty("polyphonyMode"))
        polyphonyMode.store(juce::jlimit(0, 2, static_cast<int>(tree.getProperty("polyphonyMode"))));
    if (tree.hasProperty("midiChannels"))
        midiChannels.store(static_cast<uint16_t>(static_cast<int>(tree.getProperty("midiChannels")) & 0xFFFF));
    if (tree.hasProperty("modulePresetName"))
        modulePresetName = tree.getProperty("modulePresetName").toString().toStdString();

    const auto routes = tree.getChildWithName("midiConnections");
    if (routes.isValid())
    {
        std::vector<MidiConnection> list;
        for (const auto& child : routes)
        {
            MidiConnection r;
            // A missing source or destination defaults to 0, and a missing scale to 1.
            r.source = static_cast<int>(child.getProperty("source", 0));
            r.destination = static_cast<int>(child.getProperty("destination", 0));
            const auto scale = static_cast<float>(static_cast<double>(child.getProperty("scale", 1.0)));
            // A non-finite scale (NaN or infinity) becomes 1.
            r.scale = std::isfinite(scale) ? scale : 1.0f;
            list.push_back(r);
        }
        // Without a midiConnections child, the current routes stay as they are. assign publishes
        // only when the list differs, and out-of-range routes are kept as read, to be skipped
        // where they are used.
        midiConnections.assign(std::move(list));
    }
}

/*
 * Drives a VST3 plug-in's IAudioProcessor::process directly, using host objects built here:
 * fixed-size event and parameter-change lists, audio bus buffers shaped by the plug-in's own bus
 * info, and a transport context. Callers queue notes, controller and pitch-bend changes and SysEx
 * into the Host's lists. process then hands everything to the plug-in in one ProcessData and
 * counts the allocations and frees made inside that call. Afterwards it clears the lists, advances
 * the transport and measures the output peak. Controller numbers are mapped to parameter IDs once,
 * in the constructor; process relies on isReady having been true.
 */
#include "VstProcessCall.h"

#include "tests/support/RealtimeGuard.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wshadow", "-Wnon-virtual-dtor", "-Wunused-parameter",
                                    "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace Steinberg;

// A host's object handed to the plug-in for one call; the host owns it, so references are not
// counted.
template <typename Interface> class HostObject : public Interface
{
  public:
    // Answers only for its own interface and for FUnknown, handing back this object; any other ID
    // gets a null pointer and kNoInterface.
    tresult PLUGIN_API queryInterface(const TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(wanted, Interface::iid) || FUnknownPrivate::iidEqual(wanted, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // The constant 1 means a plug-in that releases one of these objects never destroys it; its
    // lifetime is that of the Host member holding it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// Holds at most 64 events for one block, in the order they were added; the plug-in reads them back
// by index, and process empties the list after each call.
class EventList final : public HostObject<Vst::IEventList>
{
  public:
    int32 PLUGIN_API getEventCount() override { return count; }

    tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= count)
            return kInvalidArgument;
        e = events[static_cast<size_t>(index)];
        return kResultOk;
    }

    // Once 64 events are held, further ones are refused with kResultFalse and not stored; the
    // callers here ignore the result, so a 65th event in a block never reaches the plug-in.
    tresult PLUGIN_API addEvent(Vst::Event& e) override
    {
        if (count == static_cast<int32>(events.size()))
            return kResultFalse;
        events[static_cast<size_t>(count++)] = e;
        return kResultOk;
    }

    // Only resets the count; old entries stay in the array but can no longer be reached through
    // getEvent.
    void clear() { count = 0; }

  private:
    std::array<Vst::Event, 64> events{};
    int32 count = 0;
};

// Holds one parameter's points for a block, up to 16, kept in the order added. id and count are
// public so ParameterChanges can reuse a slot for another parameter by resetting both.
class ParamValueQueue final : public HostObject<Vst::IParamValueQueue>
{
  public:
    Vst::ParamID id = 0;
    int32 count = 0;

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }

    tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= count)
            return kInvalidArgument;
        sampleOffset = points[static_cast<size_t>(index)].offset;
        value = points[static_cast<size_t>(index)].value;
        return kResultOk;
    }

    // Appends without sorting by offset and reports the new point's index; a 17th point in a block
    // is refused.
    tresult PLUGIN_API addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        if (count == static_cast<int32>(points.size()))
            return kResultFalse;
        index = count++;
        points[static_cast<size_t>(index)] = {sampleOffset, value};
        return kResultOk;
    }

  private:
    struct Point
    {
        int32 offset;
        Vst::ParamValue value;
    };
    std::array<Point, 16> points{};
};

// Holds up to 16 parameter queues for one block; each parameter ID gets a single queue, which is
// found again for later changes within the same block.
class ParameterChanges final : public HostObject<Vst::IParameterChanges>
{
  public:
    int32 PLUGIN_API getParameterCount() override { return count; }

    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return index >= 0 && index < count ? &queues[static_cast<size_t>(index)] : nullptr;
    }

    // Existing queues are searched first, so two changes of one controller in a block become two
    // points in one queue. When nothing matches, the loop leaves index equal to count, which is
    // exactly the index the new queue takes.
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override
    {
        for (index = 0; index < count; ++index)
            if (queues[static_cast<size_t>(index)].id == id)
                return &queues[static_cast<size_t>(index)];
        // With all 16 queues in use, a new ID gets nullptr and its change is dropped.
        if (count == static_cast<int32>(queues.size()))
            return nullptr;
        auto& queue = queues[static_cast<size_t>(count++)];
        queue.id = id;
        // The point count must be reset because a slot keeps its points from the block in which it
        // was last used.
        queue.count = 0;
        return &queue;
    }

    void clear() { count = 0; }

  private:
    std::array<ParamValueQueue, 16> queues{};
    int32 count = 0;
};

// The plug-in's component, as JUCE's hosting side hands it out.
Vst::IComponent& componentOf(juce::AudioPluginInstance& instance)
{
    // getExtensions calls visitVST3Client only for an instance hosted as VST3, so component stays
    // null for any other format.
    struct Finder : juce::ExtensionsVisitor
    {
        Vst::IComponent* component = nullptr;
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
    } finder;
    instance.getExtensions(finder);
    // jassert checks only in debug builds; the returned reference assumes a VST3 instance.
    jassert(finder.component != nullptr);
    return *finder.component;
}

// One direction's audio buses, with the channels of every active one.
struct Buses
{
    // Sample storage, one inner vector per channel of each active bus. Growing the outer vector
    // moves the inner vectors, which keep their heap buffers, so pointers handed out earlier stay
    // valid.
    std::vector<std::vector<float>> channels;
    // Per bus, one pointer for each channel the plug-in declares; the pointer is null for channels
    // of inactive buses.
    std::vector<std::vector<float*>> pointers;
    // One AudioBusBuffers per bus, pointing into pointers; these go to the plug-in as the
    // ProcessData inputs or outputs.
    std::vector<Vst::AudioBusBuffers> buffers;

    // Bus and channel counts come from the plug-in's component, while whether a bus is active
    // comes from JUCE's instance; maxBlockSize bounds numSamples in every later process call.
    Buses(Vst::IComponent& component, juce::AudioPluginInstance& instance, bool isInput, int maxBlockSize)
    {
        const auto direction = isInput ? Vst::kInput : Vst::kOutput;
        const auto count = component.getBusCount(Vst::kAudio, direction);
        // Both are sized once, up front, and pointers is never resized afterwards, so each bus's
        // inner vector stays in place once its channels are pushed.
        pointers.resize(static_cast<size_t>(count));
        buffers.resize(static_cast<size_t>(count));
        for (int32 bus = 0; bus < count; ++bus)
        {
            Vst::BusInfo info{};
            component.getBusInfo(Vst::kAudio, direction, bus, info);
            const auto* juceBus = instance.getBus(isInput, bus);
            const bool active = juceBus != nullptr && juceBus->isEnabled();
            auto& busPointers = pointers[static_cast<size_t>(bus)];
            for (int32 channel = 0; channel < info.channelCount; ++channel)
            {
                float* data = nullptr;
                if (active)
                {
                    // Output channels start at zero; input channels are filled once here and never
                    // rewritten, so every block receives the same sine.
                    channels.emplace_back(static_cast<size_t>(maxBlockSize), 0.0f);
                    data = channels.back().data();
                    // Each channel's sine is shifted by its channel index: sample 0 of channel 1
                    // is 0.1 * sin(0.05), about 0.005, while channel 0 starts at 0.
                    if (isInput)
                        for (int i = 0; i < maxBlockSize; ++i)
                            data[i] = 0.1f * std::sin(0.05f * static_cast<float>(i + channel));
                }
                busPointers.push_back(data);
            }
            // An inactive bus comes with its channels, none of them there, as JUCE's host gives it.
            auto& buffer = buffers[static_cast<size_t>(bus)];
            buffer.numChannels = info.channelCount;
            // All 64 silence bits set mark every channel of an inactive bus as silent; an active
            // bus claims none.
            buffer.silenceFlags = active ? 0 : ~uint64{0};
            // Taken only after this bus's last push_back, since an earlier push_back could
            // reallocate busPointers and leave this pointer stale.
            buffer.channelBuffers32 = busPointers.data();
        }
    }
};
} // namespace

// Kept behind VstProcessCall's pointer, so the header needs no VST3 SDK types. Members are built
// in declaration order, so component is bound before inputs and outputs query it.
struct VstProcessCall::Host
{
    Host(juce::AudioPluginInstance& instanceIn, int maxBlockSizeIn)
        : component(componentOf(instanceIn)), inputs(component, instanceIn, true, maxBlockSizeIn),
          outputs(component, instanceIn, false, maxBlockSizeIn)
    {
        // On success processor holds a reference, which the destructor releases; on failure it
        // stays null and isReady reports false.
        component.queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor));

        controllerIds.fill(noParameter);
        // Only channel-0 controllers are mapped; a name such as "MIDI CC 0|74" maps controller 74.
        const juce::String prefix("MIDI CC 0|");
        for (auto* parameter : instanceIn.getParameters())
        {
            const auto name = parameter->getName(64);
            const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter);
            // For a name without the prefix, fromFirstOccurrenceOf yields an empty string and
            // getIntValue gives 0. That is why the startsWith test below is needed; without it
            // every other parameter would claim controller 0.
            const int number = name.fromFirstOccurrenceOf(prefix, false, false).getIntValue();
            // Only hosted parameters carry the plug-in's own parameter ID, read here as a decimal
            // string. Numbers outside 0 to kCountCtrlNumber - 1 are skipped, so they cannot index
            // past controllerIds.
            if (hosted != nullptr && name.startsWith(prefix) && number >= 0 && number < Vst::kCountCtrlNumber)
                controllerIds[static_cast<size_t>(number)] =
                    static_cast<Vst::ParamID>(hosted->getParameterID().getLargeIntValue());
        }

        // A running transport at 128 BPM in 4/4, starting at sample 0 and beat 0; process advances
        // both positions after each call.
        context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid |
                        Vst::ProcessContext::kTimeSigValid | Vst::ProcessContext::kProjectTimeMusicValid;
        context.sampleRate = instanceIn.getSampleRate();
        context.tempo = 128.0;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
    }

    ~Host()
    {
        if (processor != nullptr)
            processor->release();
    }

    // number must be below kCountCtrlNumber. A change is dropped when all 16 queues are taken by
    // other IDs or its queue already holds 16 points.
    void addChange(int offset, int number, double value)
    {
        const auto id = controllerIds[static_cast<size_t>(number)];
        int32 index = 0;
        if (auto* queue = inputChanges.addParameterData(id, index))
            queue->addPoint(offset, value, index);
    }

    // All bits set marks a controller for which no parameter was found.
    static constexpr Vst::ParamID noParameter = ~Vst::ParamID{0};

    Vst::IComponent& component;
    Vst::IAudioProcessor* processor = nullptr;
    Buses inputs;
    Buses outputs;
    // Indexed by MIDI controller number, kPitchBend included; each entry holds the parameter ID
    // that receives that controller's changes.
    std::array<Vst::ParamID, Vst::kCountCtrlNumber> controllerIds{};
    EventList events;
    ParameterChanges inputChanges;
    // Handed to the plug-in for any changes it reports back; emptied after every call without
    // being read.
    ParameterChanges outputChanges;
    Vst::ProcessContext context{};
    // Running totals over every process call so far, as reported by ScopedRealtimeCheck.
    int64_t allocations = 0;
    int64_t frees = 0;
    // Recomputed from scratch after each process call.
    float peak = 0.0f;
};

VstProcessCall::VstProcessCall(juce::AudioPluginInstance& instance, int maxBlockSize)
    : host(std::make_unique<Host>(instance, maxBlockSize))
{
}

VstProcessCall::~VstProcessCall() = default;

bool VstProcessCall::isReady() const
{
    // Requires mappings for modulation, volume, pan, sustain, controller 74 and pitch bend, plus
    // the processor interface; other controllers may stay unmapped.
    for (const auto number : {1, 7, 10, 64, 74, static_cast<int>(Vst::kPitchBend)})
        if (host->controllerIds[static_cast<size_t>(number)] == Host::noParameter)
            return false;
    return host->processor != nullptr;
}

void VstProcessCall::noteOn(int offset, int pitch, float velocity)
{
    Vst::Event e{};
    e.type = Vst::Event::kNoteOnEvent;
    e.sampleOffset = offset;
    e.noteOn.pitch = static_cast<int16>(pitch);
    e.noteOn.velocity = velocity;
    // -1 means no note ID; the channel stays 0 from the zero initialisation.
    e.noteOn.noteId = -1;
    host->events.addEvent(e);
}

void VstProcessCall::noteOff(int offset, int pitch)
{
    Vst::Event e{};
    e.type = Vst::Event::kNoteOffEvent;
    e.sampleOffset = offset;
    e.noteOff.pitch = static_cast<int16>(pitch);
    e.noteOff.noteId = -1;
    host->events.addEvent(e);
}

// JUCE's wrapper makes a change to value x the controller value x * 128 and the pitch bend
// x * 16384, each rounded down.
void VstProcessCall::controller(int offset, int number, int value)
{
    // Dividing by 128 rather than 127 makes the round trip exact: 127 becomes 0.9921875, and
    // 0.9921875 * 128 is 127 again; 64 gives 0.5.
    host->addChange(offset, number, value / 128.0);
}

void VstProcessCall::pitchBend(int offset, int value)
{
    // The 14-bit value spans 0 to 16383; 8192, the MIDI centre, becomes 0.5.
    host->addChange(offset, Vst::kPitchBend, value / 16384.0);
}

void VstProcessCall::sysEx(int offset)
{
    // The bytes between F0 and F7, as a VST3 host hands them; they outlive every call.
    static const uint8 message[] = {0x7e, 0x7f, 0x06, 0x02, 0x00, 0x20, 0x29, 0x69, 0x00, 0x00, 0x00, 0x01,
                                    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d};
    Vst::Event e{};
    e.type = Vst::Event::kDataEvent;
    e.sampleOffset = offset;
    e.data.type = Vst::DataEvent::kMidiSysEx;
    e.data.size = sizeof(message);
    e.data.bytes = message;
    host->events.addEvent(e);
}

// numSamples must not exceed the constructor's maxBlockSize, since every channel buffer holds that
// many samples. isReady must have been true, since processor is used without a check.
bool VstProcessCall::process(int numSamples)
{
    auto& h = *host;
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = static_cast<int32>(h.inputs.buffers.size());
    data.numOutputs = static_cast<int32>(h.outputs.buffers.size());
    data.inputs = h.inputs.buffers.data();
    data.outputs = h.outputs.buffers.data();
    data.inputParameterChanges = &h.inputChanges;
    data.outputParameterChanges = &h.outputChanges;
    data.inputEvents = &h.events;
    data.processContext = &h.context;

    tresult result = kResultFalse;
    {
        // The check covers the process call alone, so the clearing, the transport advance and the
        // peak scan below are not counted.
        ScopedRealtimeCheck check;
        result = h.processor->process(data);
        h.allocations += check.allocations();
        h.frees += check.frees();
    }

    // Queued events and changes apply to one block only, so the next call starts empty unless new
    // ones are queued.
    h.events.clear();
    h.inputChanges.clear();
    h.outputChanges.clear();
    h.context.projectTimeSamples += numSamples;
    // Beats advance by samples * tempo / (60 * rate): 512 samples at 48000 Hz and 128 BPM add 512
    // * 128 / 2880000, about 0.0228 quarter notes.
    h.context.projectTimeMusic += numSamples * h.context.tempo / (60.0 * h.context.sampleRate);
    // The peak is the largest absolute sample over the first numSamples of each output channel
    // that has storage. A NaN or infinite sample sets it to infinity, and std::max keeps it there
    // for the rest of the scan.
    h.peak = 0.0f;
    for (const auto& buffer : h.outputs.buffers)
        for (int32 channel = 0; channel < buffer.numChannels; ++channel)
            if (const auto* samples = buffer.channelBuffers32[channel])
                for (int i = 0; i < numSamples; ++i)
                    h.peak = std::isfinite(samples[i]) ? std::max(h.peak, std::abs(samples[i]))
                                                       : std::numeric_limits<float>::infinity();
    // Only kResultTrue, which equals kResultOk, counts as success.
    return result == kResultTrue;
}

int64_t VstProcessCall::allocations() const
{
    return host->allocations;
}

int64_t VstProcessCall::frees() const
{
    return host->frees;
}

float VstProcessCall::peak() const
{
    return host->peak;
}

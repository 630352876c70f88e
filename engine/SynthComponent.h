#pragma once

#include "engine/Connection.h"
#include "engine/EventQueue.h"
#include "engine/Input.h"
#include "engine/Parameter.h"
#include "engine/PublishedList.h"
#include "engine/Synth.h"

#include <atomic>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>
#include <memory>
#include <string>
#include <vector>

enum PolyphonyMode : int32_t
{
    Poly = 0,
    Legato = 1,
    Mono = 2
};

// The MIDI modulation values of one module; the index is a MIDI route's source number.
struct MidiState
{
    static constexpr int size = 178;
    static constexpr int pitchBend = 0;
    static constexpr int keytrack = 1;        // + voice
    static constexpr int velocity = 17;       // + voice
    static constexpr int polyAftertouch = 33; // + voice
    static constexpr int channelPressure = 49;
    static constexpr int controllers = 50; // + controller number

    alignas(16) float values[size] = {};

    float& operator[](int i) noexcept { return values[i]; }
    float operator[](int i) const noexcept { return values[i]; }

    // For entries another thread reads while the audio thread writes them (MIDI learn polls the
    // controller values on the message thread): relaxed atomic accesses, plain moves on x86.
    void storeShared(int i, float v) noexcept { __atomic_store(&values[i], &v, __ATOMIC_RELAXED); }
    float loadShared(int i) const noexcept
    {
        float v;
        __atomic_load(&values[i], &v, __ATOMIC_RELAXED);
        return v;
    }
};

// The 17 stereo lanes of one output sample, laid out like an Input's lanes.
using StereoLanes = float[numLanes][2];

// A run of consecutive samples of one block that a module computes in one call: frames
// first .. first + count - 1 of its inputs' run storage, sample (blockOffset + frame) of the block.
struct SampleRun
{
    double blockStart = 0.0;
    double rate = 44100.0;
    int blockOffset = 0;
    int first = 0;
    int count = 0;
    // The samples the renderer's run spans (the frames the inputs hold): a feedback loop computes
    // it as `length` runs of one sample.
    int length = 0;

    // The time of a frame's sample in seconds, as the per-sample loop has always computed it.
    double timeOf(int frame) const noexcept { return blockStart + static_cast<double>(blockOffset + frame) / rate; }
};

// What a module computes over one run before it goes to its destinations: per frame, 17 stereo
// lanes laid out like an input's frame. Only the lanes in `lanes` are sent; the module fills every
// frame of the run in those lanes and may leave the others as they are.
struct RunOutput
{
    alignas(16) float data[maxRunLength * Input::frameStride];
    uint32_t lanes = 0;

    float* frame(int f) noexcept { return data + f * Input::frameStride; }
    const float* frame(int f) const noexcept { return data + f * Input::frameStride; }
};

// Base class of every audio module.
class alignas(64) SynthComponent
{
  public:
    SynthComponent();
    virtual ~SynthComponent();
    SynthComponent(const SynthComponent&) = delete;
    SynthComponent& operator=(const SynthComponent&) = delete;

    std::string name;
    std::string abbreviatedName;
    int32_t id = -1;
    juce::Colour colour{0u};
    std::vector<std::shared_ptr<Input>> inputs;
    std::vector<std::weak_ptr<Connection>> incomingConnections;
    // Outgoing connections (owned here) and MIDI routes: edited on the message thread through
    // PublishedList's mutators, walked by the audio thread through audioView().
    PublishedList<std::shared_ptr<Connection>> connections{&synth};
    PublishedList<MidiConnection> midiConnections{&synth};
    Synth* synth = nullptr;
    std::atomic<int32_t> polyphonyMode{Poly};
    int32_t lastVoice = 0;
    Parameter bypass{"synthcomponent-1bypassed", 0.0f, 1.0f, 0.0f};
    std::string modulePresetName{"No Preset"};
    EventQueue eventQueue;
    MidiEvent currentEvent;
    std::atomic<uint16_t> midiChannels{0xFFFF};
    MidiState midiState;
    MidiState smoothedMidiState;
    uint8_t controllerMsb[32] = {};
    uint8_t controllerLsb[32] = {};
    std::atomic<int32_t> lastController{-1};

    virtual void reset() {}
    virtual double getBpm();
    // Abstract, with the base part of the saved state as body: every module calls
    // SynthComponent::toValueTree() / fromValueTree() first, then adds "type" and its own keys.
    virtual juce::ValueTree toValueTree() = 0;
    virtual void fromValueTree(const juce::ValueTree& tree) = 0;
    virtual void handleEvents(double time) = 0;
    // One sample, with the inputs' current sample in `lanes`: the form of modules that keep the
    // default processRun.
    virtual void processSample(double) {}
    // Computes the samples of a run: beginRun, then for each sample in turn its inputs become
    // current and processSample runs. A module may compute a run in its own loop
    // (reading its inputs' frames, filling a RunOutput for sendRun) as long as every sample comes
    // out the same.
    virtual void processRun(const SampleRun& run) noexcept;

    // Whether processing would now give exactly zero in every lane of every output, and leave the
    // module's state as it is, for as long as its inputs stay silent and no event arrives, apart
    // from what restRun advances. A module at rest is not processed (restRun runs instead) until
    // an input or an event wakes it.
    virtual bool isAtRest() const noexcept { return false; }
    // Runs instead of processRun while the module is at rest: advances what moves on its own in
    // silence (an LFO's phase, a delay line's position) exactly as processing the run would.
    virtual void restRun(const SampleRun&) noexcept {}
    // Called by the renderer for a module outside every feedback loop: processes the run, or rests
    // through it when nothing reaches the module and it is at rest.
    void renderRun(const SampleRun& run) noexcept;

    std::string getDisplayName(bool abbreviated) const;

    // Edits of what the saved state holds, each under the engine's patch lock (a host's thread may
    // be taking the state). An empty name or abbreviation leaves that one as it is.
    void rename(const std::string& newName, const std::string& newAbbreviation);
    void setColour(juce::Colour newColour);
    void setModulePresetName(const std::string& newName);

    void updateMidiState(const MidiEvent& event) noexcept;
    void resetMidiState() noexcept;
    // One sample of MIDI smoothing; the routes' values are added into frame `frame` of the inputs.
    void updateMidiModulation(int frame) noexcept;

    // Before a run is computed: the events (a block's events are all queued before its first
    // sample, so they take effect there), then every sample's MIDI modulation into the inputs.
    void beginRun(const SampleRun& run) noexcept;
    // Adds the run's output into every destination, scaled per connection: the lanes of
    // `output.lanes` that hold anything but +0 (lanes of nothing but +0 are dropped from the mask,
    // so a silent output writes nothing and what it feeds can rest).
    void sendRun(RunOutput& output, const SampleRun& run) noexcept;

    // Message thread: detaches one outgoing connection (the caller rebuilds the processing order).
    void removeConnection(Connection* connection);

    // Audio thread helpers for module code.
    bool isBypassed() const noexcept { return bypass.getValue() != 0.0f; }
    int32_t getPolyphonyMode() const noexcept { return polyphonyMode.load(std::memory_order_relaxed); }
    bool isPoly() const noexcept { return getPolyphonyMode() == Poly; }
    double getSampleRate() const noexcept { return synth != nullptr ? synth->sampleRate : 44100.0; }
    // Adds one sample of output into every destination, scaled per connection: all 17 lanes in
    // Poly, the global lane only in Legato and Mono.
    void addToConnections(const StereoLanes& output) noexcept;
    // Adds all 17 lanes into every destination whatever the polyphony mode (for modules whose
    // voices sound in every mode).
    void addAllLanesToConnections(const StereoLanes& output) noexcept;
    // Adds a single lane into every destination.
    void addLaneToConnections(int lane, float left, float right) noexcept;

    // Audio thread, set by the renderer: the module's place in the processing order of the current
    // run, the last place of a module that feeds back into it (-1 for none), and the frame of the
    // sample being computed.
    int32_t orderIndex = -1;
    int32_t loopEnd = -1;
    int32_t runFrame = 0;

  protected:
    // True from construction and from each reset (a module's reset() sets it) until a run brings
    // signal or MIDI modulation: the state is still the silent one reset left.
    bool silentSinceReset = true;

  private:
    // True when one sample of MIDI modulation would change nothing and add only zeros to the inputs.
    bool midiModulationIsQuiet() const noexcept;

    // Smoothed entries that may still move: an entry whose smoothing step leaves it unchanged
    // stays unchanged until its raw value (or the step size) changes, so it is skipped.
    void markMidiEntryChanged(int index) noexcept { smoothingPending[index >> 6] |= uint64_t{1} << (index & 63); }
    uint64_t smoothingPending[3] = {};
    // Keytrack and velocity are taken unsmoothed; copied only after a note-on or a reset.
    bool unsmoothedPending = true;
    double smoothingRate = 0.0;
    float smoothingStep = 0.0f;

    // Where this sample's contribution into `destination` goes: the same sample when the
    // destination runs later in the order (or is the main output), the next sample when it is this
    // module or one that has already run.
    float* destinationFrame(Input& destination, uint32_t lanes = Input::allLanes) noexcept
    {
        const bool late = isLate(destination);
        return destination.frameForWriting(runFrame + (late ? 1 : 0), late, lanes);
    }
    bool isLate(const Input& destination) const noexcept
    {
        const SynthComponent* o = destination.owner;
        return o != nullptr && o->orderIndex <= orderIndex;
    }
};

// A connection still listed by its source module (not merely kept alive by a viewer or by a
// snapshot the audio thread may still be reading).
bool isAttached(const Connection& connection);

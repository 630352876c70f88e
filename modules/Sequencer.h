#pragma once

#include "engine/MidiComponent.h"

#include <array>
#include <atomic>
#include <cstdint>

// A step sequencer of up to 16 one-beat steps locked to the transport position. At each step it
// sends the step's note-on and controller, and the note-off after the step's length; the events
// it receives pass through with only their channel changed.
class Sequencer : public MidiComponent
{
  public:
    enum class SequencerStartMode
    {
        absolute = 0,
        relative = 1,
        noteOn = 2
    };

    static constexpr int numSteps = 16;
    static constexpr int maxPendingNotes = 32;

    Sequencer();
    ~Sequencer() override;

    Parameter steps{"sequencer-1steps", 1.0f, 16.0f, 16.0f};
    Parameter startMode{"sequencer-1start_mode", 0.0f, 2.0f, 0.0f};
    // 1 while the step's note sounds; set on the audio thread, shown by the panel, never saved.
    std::array<Parameter, numSteps> indicators;
    std::array<Parameter, numSteps> notes;
    std::array<Parameter, numSteps> octaves;
    std::array<Parameter, numSteps> velocities;
    std::array<Parameter, numSteps> lengths;
    std::array<Parameter, numSteps> ccAmounts;
    std::array<Parameter, numSteps> ccTypes;

    void process(double blockStartTime) override;
    // Forgets the last position, so the next block only takes the position; notes still pending
    // get their note-offs at the start of the next block (reset never sends from outside the chain).
    void reset() override;
    juce::ValueTree toValueTree() override;
    void fromValueTree(const juce::ValueTree& tree) override;

  private:
    struct PendingNote
    {
        uint8_t note = 0;
        uint8_t channel = 1; // the note-on's channel, so the note-off finds its voice
        double offTime = 0.0;
        int32_t step = 0;
    };

    double lastPosition = -1.0;
    double noteOnPosition = 0.0;
    std::array<bool, numSteps> stepActive{};
    // Min-heap by off time in fixed storage: the audio thread never allocates for it.
    std::array<PendingNote, maxPendingNotes> pendingNotes{};
    int numPending = 0;
    std::atomic<bool> flushRequested{false};

    uint8_t generatedChannel() const noexcept;
    // Heap order: the earliest off time sits at the front.
    static bool endsLater(const PendingNote& a, const PendingNote& b) noexcept;
    static MidiEvent noteOffFor(const PendingNote& p) noexcept;
    double currentPosition() const noexcept;
    void sendDueNoteOffs(double blockStartTime) noexcept;
    // Sends every pending note-off into the chain; a note-off that finds the queue full stays pending.
    void flushPendingNotes() noexcept;
    void releaseStepsOnBypass(double blockStartTime) noexcept;
    void fireStep(int step, double blockStartTime, double position) noexcept;
    bool sendToChain(const MidiEvent& e) noexcept;
};

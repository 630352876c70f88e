#pragma once

#include "ui/kit/Dial.h"

#include <functional>

// The division (0 to 15) whose length at bpm is nearest to seconds; the lower index on a tie.
// A tempo of 0 or less counts as 120, here and in divisionSeconds.
int nearestTempoDivision(float seconds, float bpm);

// Length in seconds of division index (clamped to 0..15) at bpm.
float divisionSeconds(int index, float bpm);

// The note number (0 to 135, 69 is A at 440 Hz) nearest to hz; 0 for 0 Hz and below.
int frequencyToNote(float hz);

// The division texts of the tempo-sync dials, in index order.
juce::StringArray noteDivisionTexts();

// Puts a stereo module's three tempo-sync composites (a time or rate composite with a free dial
// in mode 0 and a division dial in mode 1) in the modes of its channels' sync flags: each
// channel's composite in mode 1 while that channel is synced, the linked one while both are,
// since it puts both channels into its own mode. The mode callbacks run, so the owner wires them
// first.
template <typename Composite>
void showChannelSyncModes(bool leftSynced, bool rightSynced, Composite& linked, Composite& left, Composite& right)
{
    linked.setMode(leftSynced && rightSynced ? 1 : 0, nullptr);
    left.setMode(leftSynced ? 1 : 0, nullptr);
    right.setMode(rightSynced ? 1 : 0, nullptr);
}

// A dial whose value is the index of a tempo division and whose text is the division's name.
class TempoSyncDial : public bma::ui::Dial
{
  public:
    explicit TempoSyncDial(juce::StringArray divisions);
    ~TempoSyncDial() override;

    // Text: name + "\n" + the division (with "*" while isMarked says so), or name + "\nDesynced"
    // while isDesynced says so. The last two may be empty.
    void setup(const juce::String& name, std::function<int()> get, std::function<void(int)> set,
               std::function<bool()> isDesynced, std::function<bool()> isMarked);

  private:
    juce::StringArray divisions;
};

// A dial whose value is a note number (0 to 135) and whose text is the note's name and octave.
class NoteDial : public bma::ui::Dial
{
  public:
    NoteDial();

    void setupNote(std::function<int()> get, std::function<void(int)> set);
};

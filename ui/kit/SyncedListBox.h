#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bma::ui
{
// A list box without scroll bars whose vertical scroll position follows the list box of its
// group that the user scrolled last with the mouse wheel. The owner keeps the shared position
// and the leader record alive at least as long as the list boxes.
class SyncedListBox : public juce::ListBox, private juce::Timer
{
  public:
    SyncedListBox(int* sharedScrollY, SyncedListBox** leader);
    ~SyncedListBox() override;

    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    static constexpr int intervalMs = 8;

  private:
    void timerCallback() override;
    void becomeLeader();

    // The wheel over a row is used by the list's viewport before it reaches the list box, so
    // a listener on every nested child marks the list as the one being scrolled.
    struct WheelWatcher : public juce::MouseListener
    {
        explicit WheelWatcher(SyncedListBox& list) : owner(list) {}
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { owner.becomeLeader(); }
        SyncedListBox& owner;
    };

    int* sharedScrollY;
    SyncedListBox** leader;
    WheelWatcher wheelWatcher{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SyncedListBox)
};
} // namespace bma::ui

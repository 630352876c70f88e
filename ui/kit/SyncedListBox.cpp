/*
 * Every list box in a group polls every 8 ms. The box named in the shared leader record writes its
 * scroll position to the shared int, and each other box scrolls to that position. A wheel event
 * over the list or any of its children first makes that list the leader.
 */
#include "ui/kit/SyncedListBox.h"

namespace bma::ui
{
SyncedListBox::SyncedListBox(int* sharedY, SyncedListBox** leaderRecord)
    : juce::ListBox({}, nullptr), sharedScrollY(sharedY), leader(leaderRecord)
{
    if (auto* view = getViewport())
        view->setScrollBarsShown(false, false, true, false);
    addMouseListener(&wheelWatcher, true);
    startTimer(intervalMs);
}

SyncedListBox::~SyncedListBox()
{
    stopTimer();
    removeMouseListener(&wheelWatcher);
    // Clears the record only if it names this box, so the group never reads a destroyed box as its
    // leader.
    if (leader != nullptr && *leader == this)
        *leader = nullptr;
}

void SyncedListBox::becomeLeader()
{
    if (leader != nullptr)
        *leader = this;
}

void SyncedListBox::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    becomeLeader();
    juce::ListBox::mouseWheelMove(event, wheel);
}

void SyncedListBox::timerCallback()
{
    auto* view = getViewport();
    if (sharedScrollY == nullptr || view == nullptr)
        return;

    if (leader != nullptr && *leader == this)
        *sharedScrollY = view->getViewPositionY();
    else
        view->setViewPosition(0, *sharedScrollY);
}
} // namespace bma::ui

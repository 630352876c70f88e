/*
 * Turns the synth's edit signal into at most two notices per burst, using one timer in two phases.
 * While burstTold is false, a 1 ms tick sends the burst's first notice. Then the timer runs for
 * quietMs, restarted by each later edit, and sends a second notice at its end only if edits came
 * in the meantime.
 */
#include "engine/PatchChangeNotice.h"

#include <utility>

PatchChangeNotice::PatchChangeNotice(Synth& s, std::function<void()> n, int quiet)
    : synth(s), notify(std::move(n)), quietMs(quiet)
{
    synth.editListener.store(this, std::memory_order_release);
}

PatchChangeNotice::~PatchChangeNotice()
{
    synth.editListener.store(nullptr, std::memory_order_release);
    stopTimer();
}

void PatchChangeNotice::viewOpened()
{
    viewOpen = true;
}

void PatchChangeNotice::viewClosing()
{
    viewOpen = false;
    if (!isTimerRunning())
        return;
    // Either the burst's first notice or its last is still to go.
    const bool due = !burstTold || editedSinceNotice;
    stopTimer();
    if (due)
        notify();
}

void PatchChangeNotice::patchEdited() noexcept
{
    if (restoring > 0 || !viewOpen)
        return;
    if (!isTimerRunning())
    {
        // The first notice goes out from a message of its own, once the edit is complete.
        burstTold = false;
        // Edits made during this 1 ms phase set no flag, because the first notice already covers
        // them.
        startTimer(1);
    }
    else if (burstTold)
    {
        editedSinceNotice = true;
        startTimer(quietMs);
    }
}

void PatchChangeNotice::timerCallback()
{
    if (burstTold)
    {
        stopTimer();
        // No edit came since the first notice, so the burst ends without a second one.
        if (!std::exchange(editedSinceNotice, false))
            return;
    }
    else
    {
        burstTold = true;
        editedSinceNotice = false;
        startTimer(quietMs);
    }
    notify();
}

PatchChangeNotice::ScopedRestore::ScopedRestore(PatchChangeNotice* n) : notice(n)
{
    if (notice == nullptr)
        return;
    ++notice->restoring;
    // The next edit after the restore finds no timer running, so it starts a fresh burst.
    notice->stopTimer();
    notice->editedSinceNotice = false;
}

PatchChangeNotice::ScopedRestore::~ScopedRestore()
{
    if (notice != nullptr)
        --notice->restoring;
}

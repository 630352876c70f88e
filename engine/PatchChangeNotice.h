#pragma once

#include "engine/Synth.h"

#include <juce_events/juce_events.h>

#include <functional>

// Tells the host that the user changed the plug-in's saved state, so the song is marked as
// modified and the edit is saved with it. Hears of every edit the user makes (Synth::patchEdited)
// while a view of the patch (the editor's grid) is open, and calls `notify` on the message thread,
// never from inside an edit: once as soon as an edit is made, and once more when a burst of edits
// (a dial dragged) has been quiet for `quietMs`. A drag is so told twice rather than at every step,
// and a host that saved the song in between still learns of the rest.
//
// VST3 hosts must hear on their own message thread, and on Linux JUCE runs the plug-in's messages
// on a thread of its own once no editor is open. So no timer runs without a view: a notice still
// due goes out as the view closes, on the thread that closes it (the host's), and an edit made with
// no view open (the user makes none then) is not told.
class PatchChangeNotice : private PatchEditListener, private juce::Timer
{
  public:
    PatchChangeNotice(Synth& synth, std::function<void()> notify, int quietMs = 500);
    ~PatchChangeNotice() override;
    PatchChangeNotice(const PatchChangeNotice&) = delete;
    PatchChangeNotice& operator=(const PatchChangeNotice&) = delete;

    // Message thread, as a view opens and as it starts to close. Closing tells a notice still due
    // at once, so the caller must hold no lock a host's thread may wait for: the host may take the
    // state as it hears.
    void viewOpened();
    void viewClosing();

    // Message thread, around a state the host restores there: what it changes is the host's own
    // doing, and a notice still due for edits made before goes, since the restored state replaces
    // them. Without a notice (the standalone program has none) it does nothing.
    class ScopedRestore
    {
      public:
        explicit ScopedRestore(PatchChangeNotice* notice);
        ~ScopedRestore();
        ScopedRestore(const ScopedRestore&) = delete;
        ScopedRestore& operator=(const ScopedRestore&) = delete;

      private:
        PatchChangeNotice* notice;
    };

  private:
    void patchEdited() noexcept override;
    void timerCallback() override;

    Synth& synth;
    std::function<void()> notify;
    const int quietMs;
    bool viewOpen = false;
    int restoring = 0;
    // The burst's first notice went out; the timer now waits for the burst to end.
    bool burstTold = false;
    bool editedSinceNotice = false;
};

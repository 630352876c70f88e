#pragma once

#include <juce_core/juce_core.h>

#include <chrono>

// The one exclusive lock on a preset root (~/.config/Morvane/Presets), which every instance of the
// program takes around each change of the preset folders and each settling of abandoned journals,
// from its first look at the disk to its last step: a check and the step it allows are never split
// by another instance's change. It is an flock on the file ".lock" in the root, so it goes with the
// process that holds it; the file is there only while the lock is held (or after a crash, until
// the next holder).
//
// Something other than a file at ".lock" (a folder, a link, a FIFO, a device) is never followed or
// opened: it is set aside (renamed ".lock.unreadable") and the lock taken on a file of its own;
// only when it cannot be moved is the lock unavailable, and isBlocked() says so. Instances set
// aside there one at a time, under an flock on the root folder itself, so however they interleave
// none moves aside a lock file another holds, and at most one holds the lock.
//
// Waiting is bounded: a lock another instance does not give up within the wait (one stopped
// mid-change) is not taken, and the caller refuses its action. The thread that holds the lock may
// take it again (a change's refresh writes back a migrated preset, and a change settles abandoned
// journals first); every other thread of the process waits as another process does.
class PresetRootLock
{
  public:
    enum class Wait
    {
        bounded, // up to maximumWait()
        none     // one try
    };

    explicit PresetRootLock(const juce::File& root, Wait wait = Wait::bounded);
    ~PresetRootLock();

    bool isHeld() const { return state == State::held; }
    // Another holder kept the lock past the wait; false when it is held, or when the lock file
    // could not be opened at all (a missing or read-only root).
    bool isBusy() const { return state == State::busy; }
    // Something other than a file lies at ".lock" and could not be set aside.
    bool isBlocked() const { return state == State::blocked; }

    // The lock file of a preset root.
    static juce::File fileOf(const juce::File& root) { return root.getChildFile(".lock"); }
    // Whether something other than a file lies at the root's ".lock" (never followed).
    static bool isBlockedAt(const juce::File& root);

    // How long a bounded wait lasts; tests shorten it.
    static constexpr std::chrono::milliseconds defaultMaximumWait{5000};
    static std::chrono::milliseconds maximumWait();
    static void setMaximumWait(std::chrono::milliseconds wait);

    PresetRootLock(const PresetRootLock&) = delete;
    PresetRootLock& operator=(const PresetRootLock&) = delete;

  private:
    enum class State
    {
        held,
        busy,
        blocked,
        unavailable
    };

    std::string key;
    int owner = 0; // the process that took it
    State state = State::unavailable;
};

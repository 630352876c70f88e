#pragma once

#include "presets/PresetRootLock.h"

#include <chrono>

// The preset root lock's bounded wait set as given for the lifetime of the object, so a test that
// holds the lock elsewhere sees the refusal soon.
class ScopedLockWait
{
  public:
    explicit ScopedLockWait(std::chrono::milliseconds wait) : saved(PresetRootLock::maximumWait())
    {
        PresetRootLock::setMaximumWait(wait);
    }
    ~ScopedLockWait() { PresetRootLock::setMaximumWait(saved); }

    ScopedLockWait(const ScopedLockWait&) = delete;
    ScopedLockWait& operator=(const ScopedLockWait&) = delete;

  private:
    std::chrono::milliseconds saved;
};

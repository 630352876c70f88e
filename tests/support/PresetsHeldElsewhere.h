#pragma once

#include "presets/PresetRootLock.h"

#include <future>
#include <thread>

// Another instance in the middle of a change, for the lifetime of the object: the preset root's
// lock held by a thread of its own, which this process's changes wait for as for another process.
class PresetsHeldElsewhere
{
  public:
    explicit PresetsHeldElsewhere(const juce::File& root)
        : holder(
              [this, root]
              {
                  const PresetRootLock lock(root);
                  taken.set_value(lock.isHeld());
                  letGo.get_future().wait();
              })
    {
        held = taken.get_future().get();
    }

    ~PresetsHeldElsewhere()
    {
        letGo.set_value();
        holder.join();
    }

    bool isHeld() const { return held; }

    PresetsHeldElsewhere(const PresetsHeldElsewhere&) = delete;
    PresetsHeldElsewhere& operator=(const PresetsHeldElsewhere&) = delete;

  private:
    std::promise<bool> taken;
    std::promise<void> letGo;
    bool held = false;
    std::thread holder;
};

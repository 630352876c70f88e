#pragma once

#include "presets/FileStamp.h"

#include <juce_core/juce_core.h>

#include <functional>

// A file read in an older form (a preset, a module preset) is written back in the current one
// only where that stands in no other instance's way: while no other instance is changing the
// presets (one try at the preset root's lock: a read never waits for it) and while the file is
// still as it was read, so a save another instance made since is never written over. Otherwise it
// stays as it is and is migrated again at a later read.
// `write` writes it, under the lock, and says whether it did; so does the result.
bool writeBackMigrated(const juce::File& presetRoot, const juce::File& file, const FileStamp& asRead,
                       const std::function<bool()>& write);

/*
 * Writes only when one try at the root's lock succeeds and the file's stamp still equals the stamp
 * taken at reading.
 */
#include "presets/MigrationWriteBack.h"

#include "presets/PresetRootLock.h"

bool writeBackMigrated(const juce::File& presetRoot, const juce::File& file, const FileStamp& asRead,
                       const std::function<bool()>& write)
{
    const PresetRootLock lock(presetRoot, PresetRootLock::Wait::none);
    return lock.isHeld() && FileStamp::of(file) == asRead && write();
}

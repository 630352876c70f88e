/*
 * Upgrades an older preset's module trees one format step at a time, advancing the metadata
 * version after each step.
 */
#include "presets/PresetMigrations.h"

#include "presets/Preset.h"

namespace
{
// Reverb times were stored at half their length before 1.0.4.
void doubleReverbTimes(PresetData& data)
{
    for (auto& module : data.components)
        if (module.getProperty("type").toString() == "DigitalReverb")
            module.setProperty("time", static_cast<double>(module.getProperty("time", 0.0)) * 2.0, nullptr);
}

// Colours were stored with their alpha digits in front before 1.0.5.
void dropColourAlphaDigits(PresetData& data)
{
    for (auto& module : data.components)
    {
        if (!module.hasProperty("colour"))
            continue;
        const auto old = module.getProperty("colour").toString();
        // This drops the first two characters. An empty colour stays equal and is not rewritten.
        const auto trimmed = old.substring(2);
        if (trimmed != old)
            module.setProperty("colour", trimmed, nullptr);
    }
}
} // namespace

void migratePreset(Preset& preset)
{
    auto& version = preset.metadata.version;
    // The checks run in sequence, so a "1.0.3" preset goes through both steps and ends at "1.0.5".
    // Any other version is left untouched.
    if (version == "1.0.3")
    {
        doubleReverbTimes(preset.data);
        version = "1.0.4";
    }
    if (version == "1.0.4")
    {
        dropColourAlphaDigits(preset.data);
        version = "1.0.5";
    }
}

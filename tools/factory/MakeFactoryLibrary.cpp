// Writes the factory library into the repository's Resources folder, or renders every factory
// preset to WAV files for listening, with its levels.
//
//   MorvaneFactoryLibrary                    rewrite Resources/Factory.library
//   MorvaneFactoryLibrary --out FOLDER       write the library to FOLDER (a ".library" folder)
//   MorvaneFactoryLibrary --render FOLDER    render each preset to FOLDER/<bank> - <name>.wav
#include "presets/FactoryLibraryInstaller.h"
#include "presets/SafeFileName.h"
#include "tools/factory/Audition.h"
#include "tools/factory/FactoryLibrary.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <juce_events/juce_events.h>

namespace
{
float decibels(float level)
{
    return level > 0.0f ? 20.0f * std::log10(level) : -200.0f;
}

int writeLibrary(const juce::File& target)
{
    // Written beside the old library and swapped in whole.
    const auto staged = target.getSiblingFile("." + target.getFileName() + ".new");
    staged.deleteRecursively();
    if (!FactoryLibrary::write(FactoryLibrary::build(), staged) ||
        !FactoryLibraryInstaller::replaceFolder(staged, target))
    {
        staged.deleteRecursively();
        std::fprintf(stderr, "could not write %s\n", target.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf("wrote %s (version %d)\n", target.getFullPathName().toRawUTF8(), FactoryLibrary::version);
    return 0;
}

int render(const juce::File& folder)
{
    if (!folder.createDirectory())
        return 1;
    std::printf("%-18s %-28s %8s %9s %11s\n", "bank", "preset", "peak dB", "first s dB", "final dB");
    for (const auto& bank : FactoryLibrary::build())
        for (const auto& preset : bank.presets)
        {
            const auto audition = Audition::play(preset.data);
            const auto name = safeFileStem(bank.name + " - " + preset.metadata.name) + ".wav";
            audition.writeWav(folder.getChildFile(name));
            std::printf("%-18s %-28s %8.1f %9.1f %11.1f%s\n", bank.name.toRawUTF8(), preset.metadata.name.toRawUTF8(),
                        decibels(audition.peak), decibels(audition.soundingRms), decibels(audition.finalPeak),
                        audition.finite ? "" : "  NOT FINITE");
        }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Preset files carry local times: written in UTC they come out the same on every machine.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::String option = argc > 1 ? argv[1] : "";
    if (option == "--render" && argc > 2)
        return render(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
    if (option == "--out" && argc > 2)
        return writeLibrary(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
    if (option.isEmpty())
        return writeLibrary(juce::File(MORVANE_FACTORY_LIBRARY));
    std::fprintf(stderr, "usage: %s [--out FOLDER | --render FOLDER]\n", argv[0]);
    return 2;
}

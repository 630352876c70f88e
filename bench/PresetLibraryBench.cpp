// Builds plug-in instances over a large user library, as a host loads several into one song, and
// as many over an empty user library in the same run: the wall-clock time each instance takes to
// be built and the memory the process holds more once it is (heap in use, from glibc's mallinfo2,
// and the resident size once the free heap is given back to the system). The instances stay side
// by side, as on tracks of one song. Then the preset bar builds its list, and steps next and
// previous, across the library. Runs in a temporary folder set as HOME, so the user's own presets
// are never touched.
#include "bench/PresetLibraryBench.h"

#include "bench/BenchPatches.h"
#include "engine/AudioPluginAudioProcessor.h"
#include "engine/CheckedFileWriter.h"
#include "engine/TemporaryFolder.h"
#include "presets/PresetManifest.h"
#include "ui/browser/PresetBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int instances = 3;
constexpr int steps = 20;

struct Memory
{
    double heapMB = 0.0;
    double residentMB = 0.0;

    Memory operator-(const Memory& other) const { return {heapMB - other.heapMB, residentMB - other.residentMB}; }
};

Memory memoryHeld()
{
    ::malloc_trim(0);
    const auto heap = ::mallinfo2();
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return {static_cast<double>(heap.uordblks + heap.hblkhd) / 1e6,
            static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6};
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Presets as users keep them: full metadata, and patches of the benchmark's voice (4 modules),
// voice with effects (8) and, one in 50, the full grid (60).
Preset libraryPreset(int bank, int index)
{
    static const PresetData voice = BenchPatches::voice();
    static const PresetData effects = BenchPatches::voiceWithEffects();
    static const PresetData grid = BenchPatches::fullGrid();
    static const char* const categories[] = {"Bass", "Lead", "Pad", "Keys", "Pluck", "Effect"};

    Preset preset;
    preset.metadata.name = "Sound " + juce::String(bank) + "-" + juce::String(index);
    preset.metadata.author = "Bench";
    preset.metadata.category = categories[index % 6];
    preset.metadata.descriptors = juce::StringArray{"Warm", index % 2 == 0 ? "Bright" : "Dark"};
    preset.metadata.description = "One of the benchmark's large library.";
    preset.data = index % 50 == 0 ? grid : index % 2 == 0 ? voice : effects;
    return preset;
}

// Written plainly: a fixture, not a change the program makes.
juce::int64 writeLibrary(const juce::File& user, int banks, int perBank)
{
    juce::int64 bytes = 0;
    const auto library = user.getChildFile("Collection.library");
    library.createDirectory();
    presetmanifest::writeManifest(library, presetmanifest::forLibrary("Collection", {}));
    for (int b = 0; b < banks; ++b)
    {
        const auto bank = library.getChildFile("Bank " + juce::String(b) + ".bank");
        bank.createDirectory();
        presetmanifest::writeManifest(bank, presetmanifest::forBank("Bank " + juce::String(b), {}));
        for (int i = 0; i < perBank; ++i)
        {
            const auto preset = libraryPreset(b, i);
            const auto data = xmlFileBytes(*preset.toValueTree().createXml());
            bank.getChildFile(preset.metadata.name + ".preset").replaceWithData(data.getData(), data.getSize());
            bytes += static_cast<juce::int64>(data.getSize());
        }
    }
    return bytes;
}

struct Instance
{
    double milliseconds;
    Memory held;
};

// Builds the instances one after another, each kept, as a host loading a song does.
std::vector<Instance> buildInstances(const juce::File& presets, const juce::File& resources,
                                     std::vector<std::unique_ptr<AudioPluginAudioProcessor>>& kept)
{
    std::vector<Instance> figures;
    for (int i = 0; i < instances; ++i)
    {
        const auto before = memoryHeld();
        const auto start = std::chrono::steady_clock::now();
        kept.push_back(std::make_unique<AudioPluginAudioProcessor>(presets, resources));
        const auto elapsed = millisecondsSince(start);
        figures.push_back({elapsed, memoryHeld() - before});
    }
    return figures;
}

void printInstances(const std::vector<Instance>& empty, const std::vector<Instance>& large)
{
    std::printf("%-12s %12s %12s %14s %14s %14s\n", "instance", "empty ms", "library ms", "more ms", "more heap MB",
                "more RSS MB");
    for (size_t i = 0; i < large.size(); ++i)
        std::printf("%-12zu %12.1f %12.1f %14.1f %14.1f %14.1f\n", i + 1, empty[i].milliseconds, large[i].milliseconds,
                    large[i].milliseconds - empty[i].milliseconds, large[i].held.heapMB - empty[i].held.heapMB,
                    large[i].held.residentMB - empty[i].held.residentMB);
}

template <typename Step> void timeSteps(const char* what, Step&& step)
{
    std::vector<double> times;
    for (int i = 0; i < steps; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(millisecondsSince(start));
    }
    std::sort(times.begin(), times.end());
    std::printf("%-12s median %7.2f ms  (min %7.2f, max %7.2f) over %d steps\n", what, times[times.size() / 2],
                times.front(), times.back(), steps);
}
} // namespace

int runLibraryBench(int argc, char** argv)
{
    const int banks = argc > 1 ? std::atoi(argv[1]) : 10;
    const int perBank = argc > 2 ? std::atoi(argv[2]) : 1000;

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto home = createUniqueTemporaryFolder("morvane-library-bench");
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv("XDG_DATA_HOME");
    const juce::File resources(MORVANE_RESOURCES);
    const auto emptyRoot = home.getChildFile("Empty");
    const auto libraryRoot = home.getChildFile("Library");

    const auto bytes = writeLibrary(libraryRoot.getChildFile("User"), banks, perBank);
    std::printf("a user library of %d banks of %d presets (%.1f MB of files) against an empty one, "
                "%d instances each\n",
                banks, perBank, static_cast<double>(bytes) / 1e6, instances);

    std::vector<std::unique_ptr<AudioPluginAudioProcessor>> emptyInstances;
    std::vector<std::unique_ptr<AudioPluginAudioProcessor>> libraryInstances;
    const auto empty = buildInstances(emptyRoot, resources, emptyInstances);
    emptyInstances.clear();
    const auto large = buildInstances(libraryRoot, resources, libraryInstances);
    printInstances(empty, large);

    // A step builds the list and loads the preset: the list alone, then whole steps.
    PresetBrowser bar(libraryInstances.front().get(), nullptr);
    timeSteps("list", [&bar] { bar.refreshPresetList(); });
    timeSteps("next", [&bar] { bar.nextPreset(); });
    timeSteps("previous", [&bar] { bar.previousPreset(); });

    libraryInstances.clear();
    home.deleteRecursively();
    return 0;
}

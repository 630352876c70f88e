// Saves presets into a user bank that already holds 1,000, as the preset bar does, and reports the
// time of a save (wall clock: a save waits for the disk), how many files under the user folder it
// made or replaced, and how many bytes it read and wrote (Linux's count of the process's reads and
// writes, the journal's and the trash's included). Runs in a temporary folder set as HOME, so the user's own presets and trash
// are never touched. Usage: MorvanePresetBench [presets in the bank] [saves]; with "library" first,
// the large library's figures instead (bench/PresetLibraryBench.cpp).
#include "bench/PresetLibraryBench.h"
#include "engine/TemporaryFolder.h"
#include "presets/FileStamp.h"
#include "presets/PresetSaver.h"
#include "presets/PresetTarget.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
// Maps each file anywhere below the folder, searched recursively, by full path to its stamp; two
// such maps given to filesWritten tell which files a save added or changed.
std::map<juce::String, FileStamp> stampsBelow(const juce::File& folder)
{
    std::map<juce::String, FileStamp> stamps;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*"))
        stamps[file.getFullPathName()] = FileStamp::of(file);
    return stamps;
}

// Bytes the process read and wrote so far, through any file.
std::pair<long long, long long> bytesReadAndWritten()
{
    long long read = 0;
    long long written = 0;
    // Linux's rchar and wchar count the bytes passed through the process's read and write calls,
    // whatever file they touch. A line that is not found leaves its count at 0.
    const auto io = juce::File("/proc/self/io").loadFileAsString();
    for (const auto& line : juce::StringArray::fromLines(io))
    {
        if (line.startsWith("rchar:"))
            read = line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
        if (line.startsWith("wchar:"))
            written = line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
    }
    return {read, written};
}

// Counts the paths in after that are new or carry a different stamp; a file present only in before
// is not counted, so a delete's figure counts only files it wrote.
int filesWritten(const std::map<juce::String, FileStamp>& before, const std::map<juce::String, FileStamp>& after)
{
    int written = 0;
    for (const auto& [path, stamp] : after)
        if (const auto was = before.find(path); was == before.end() || was->second != stamp)
            ++written;
    return written;
}

// A small preset (a name, a description and one global setting), used as the filler files of the
// large bank.
Preset presetNamed(const juce::String& name)
{
    Preset preset;
    preset.metadata.name = name;
    preset.metadata.description = "A preset of the benchmark's large bank.";
    preset.data.globalSettings.setProperty("volume", 0.5, nullptr);
    return preset;
}

// Holds one entry per save in each vector; measure pushes to all four together, so they share a
// length.
struct Figures
{
    std::vector<double> milliseconds;
    std::vector<int> written;
    std::vector<long long> bytesRead;
    std::vector<long long> bytesWritten;

    void print(const char* what) const
    {
        // The median is the element at size/2 after sorting: with 20 saves, sorted[10], the upper
        // of the two middle values.
        auto sorted = milliseconds;
        std::sort(sorted.begin(), sorted.end());
        // Takes its vector by value, so sorting it leaves the recorded figures in save order.
        const auto median = [](std::vector<long long> values)
        {
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        std::printf("%-20s median %7.2f ms  (min %7.2f, max %7.2f)  files written %d to %d  "
                    "median bytes read %lld, written %lld\n",
                    what, sorted[sorted.size() / 2], sorted.front(), sorted.back(),
                    *std::min_element(written.begin(), written.end()),
                    *std::max_element(written.begin(), written.end()), median(bytesRead), median(bytesWritten));
    }
};

template <typename Save>
Figures measure(const juce::File& user, int saves, Save&& save)
{
    Figures figures;
    for (int i = 0; i < saves; ++i)
    {
        // The stamps and the I/O counters are read outside the clocked span, so the time covers
        // save alone.
        const auto before = stampsBelow(user);
        const auto ioBefore = bytesReadAndWritten();
        const auto start = std::chrono::steady_clock::now();
        // A failed save ends the program with status 1, so no printed figure mixes successes and
        // failures.
        if (!save(i))
        {
            std::fprintf(stderr, "a save failed\n");
            std::exit(1);
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const auto ioAfter = bytesReadAndWritten();
        figures.bytesRead.push_back(ioAfter.first - ioBefore.first);
        figures.bytesWritten.push_back(ioAfter.second - ioBefore.second);
        figures.milliseconds.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
        // Scans the user folder again after the save; the next pass takes its own before map, so
        // each figure covers one save.
        figures.written.push_back(filesWritten(before, stampsBelow(user)));
    }
    return figures;
}
} // namespace

int main(int argc, char** argv)
{
    // The remaining arguments shift by one, so the library bench reads its bank count as argv[1].
    if (argc > 1 && juce::String(argv[1]) == "library")
        return runLibraryBench(argc - 1, argv + 1);

    // std::atoi gives 0 for text that is not a number.
    const int bankSize = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int saves = argc > 2 ? std::atoi(argv[2]) : 20;

    // HOME is set to a fresh folder and XDG_DATA_HOME is cleared, so folders derived from those
    // variables fall inside it.
    const auto home = createUniqueTemporaryFolder("morvane-preset-bench");
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv("XDG_DATA_HOME");
    const auto presets = home.getChildFile("Presets");
    const auto user = presets.getChildFile("User");

    PresetStore store;
    store.initialise(presets.getChildFile("Factory"), user);
    PresetSaver saver(store);
    // This first save goes through the saver, so the filler files land in the
    // User.library/Big.bank folder it creates. A refusal ends the program with status 1.
    if (saver.save({"First", "User", "Big", std::nullopt, {}}, {}).outcome != PresetSaver::Outcome::saved)
        return 1;
    const auto bank = user.getChildFile("User.library/Big.bank");
    // Starts at 1 because First is already in the bank, so the bank holds bankSize presets in all.
    for (int i = 1; i < bankSize; ++i)
        presetNamed("Preset " + juce::String(i)).writeToFile(bank.getChildFile("Preset " + juce::String(i) + ".preset"));
    // The filler files were written past the store, so it reloads before any timed save.
    store.reload();

    std::printf("a user bank of %d presets, %d saves each\n", bankSize, saves);
    PresetData patch;
    patch.globalSettings.setProperty("volume", 0.25, nullptr);
    measure(user, saves,
            [&](int i)
            {
                // Each pass saves under a new name, New i, so every save adds a preset.
                return saver.save({"New " + juce::String(i), "User", "Big", std::nullopt, {}}, patch).outcome ==
                       PresetSaver::Outcome::saved;
            })
        .print("save a new preset");
    measure(user, saves,
            [&](int i)
            {
                // Cycles over Preset 1 to Preset bankSize-1: with 1000 presets and i from 0 to 19,
                // Preset 1 to Preset 20.
                const auto name = "Preset " + juce::String(1 + i % (bankSize - 1));
                // The volume follows i, so each overwrite saves different data (0 at i = 0, 0.19
                // at i = 19).
                patch.globalSettings.setProperty("volume", 0.01 * i, nullptr);
                // Passes what presetOverwrittenBy reports for that name as the preset this save
                // replaces.
                return saver.save({name, "User", "Big", std::nullopt, saver.presetOverwrittenBy("User", "Big", name)},
                                  patch)
                           .outcome == PresetSaver::Outcome::saved;
            })
        .print("overwrite a preset");
    measure(user, saves,
            [&](int i)
            {
                // Removes the New presets the first run made, in the same order; a preset locate
                // cannot find counts as a failed save and ends the program.
                const auto target = PresetTarget::locate(store, {"User", "Big", "New " + juce::String(i)});
                return target && target->remove(store).outcome == PresetTarget::Outcome::done;
            })
        .print("delete a preset");

    // Deletes the temporary HOME and everything the runs left in it.
    home.deleteRecursively();
    return 0;
}

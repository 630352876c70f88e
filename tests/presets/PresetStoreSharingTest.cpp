#include "JucePrinters.h"
#include "TemporaryHome.h"
#include "engine/AudioPluginAudioProcessor.h"
#include "engine/CheckedFileWriter.h"
#include "presets/PresetImporter.h"
#include "presets/PresetManifest.h"
#include "presets/PresetNavigation.h"
#include "presets/PresetSaver.h"
#include "presets/PresetTarget.h"
#include "support/FolderSnapshot.h"
#include "support/PresetStoreBuilder.h"
#include "support/ScopedLockWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace storebuilder;

namespace
{
// Two instances of the program over one preset folder: each store read the folder before either
// acts.
struct TwoStores
{
    TemporaryHome home;
    juce::File factory = home.presets().getChildFile("Factory");
    juce::File user = home.presets().getChildFile("User");
    juce::File downloads = home.folder().getChildFile("Downloads");
    PresetStore a;
    PresetStore b;

    TwoStores()
    {
        a.initialise(factory, user);
        auto& shared = addBank(addLibrary(a, "User"), "Shared");
        for (const auto* who : {"A", "B"})
            for (const auto* name : {"Pad", "Lead", "Keys", "Bass"})
                shared.presets.add(preset(juce::String(who) + " " + name));
        EXPECT_TRUE(writeUserLibraries(a));
        b.initialise(factory, user);
    }

    std::map<juce::String, juce::String> files() const { return folderSnapshot(home.presets()); }
};

// One action of one instance, on presets and names of its own ("A ..." or "B ...").
struct Action
{
    const char* name;
    std::function<bool(TwoStores&, PresetStore&, const juce::String& who)> run;
};

PresetData patchAt(double bpm)
{
    PresetData patch;
    patch.globalSettings.setProperty("bpm", bpm, nullptr);
    return patch;
}

std::optional<PresetTarget> sharedPresetIn(PresetStore& store, const juce::String& bank, const juce::String& name)
{
    return PresetTarget::locate(store, {"User", bank, name});
}

std::optional<PresetTarget> sharedPreset(PresetStore& store, const juce::String& name)
{
    return sharedPresetIn(store, "Shared", name);
}

const Action actions[] = {
    {"save new",
     [](TwoStores&, PresetStore& store, const juce::String& who)
     {
         return PresetSaver(store).save({who + " New", "User", "Shared", std::nullopt, {}}, patchAt(91)).outcome ==
                PresetSaver::Outcome::saved;
     }},
    {"overwrite",
     [](TwoStores&, PresetStore& store, const juce::String& who)
     {
         PresetSaver saver(store);
         const auto name = who + " Pad";
         return saver
                    .save({name, "User", "Shared", std::nullopt, saver.presetOverwrittenBy("User", "Shared", name)},
                          patchAt(92))
                    .outcome == PresetSaver::Outcome::saved;
     }},
    {"edit",
     [](TwoStores&, PresetStore& store, const juce::String& who)
     {
         const auto target = sharedPreset(store, who + " Lead");
         auto metadata = target->find(store)->metadata;
         metadata.description = "Edited by " + who;
         return target->replaceMetadata(store, metadata).outcome == PresetTarget::Outcome::done;
     }},
    {"rename",
     [](TwoStores&, PresetStore& store, const juce::String& who)
     {
         const auto target = sharedPreset(store, who + " Keys");
         auto metadata = target->find(store)->metadata;
         metadata.name = who + " Keys Renamed";
         return target->replaceMetadata(store, metadata).outcome == PresetTarget::Outcome::done;
     }},
    {"delete", [](TwoStores&, PresetStore& store, const juce::String& who)
     { return sharedPreset(store, who + " Bass")->remove(store).outcome == PresetTarget::Outcome::done; }},
    {"import",
     [](TwoStores& stores, PresetStore& store, const juce::String& who)
     {
         const auto bank = stores.downloads.getChildFile(who + " Imports.bank");
         EXPECT_TRUE(bank.createDirectory());
         EXPECT_TRUE(preset(who + " Imported").writeToFile(bank.getChildFile(who + " Imported.preset")));
         return PresetImporter(store).importBank(bank, "User").done;
     }},
    {"new bank", [](TwoStores&, PresetStore& store, const juce::String& who)
     { return PresetSaver(store).createBank("User", who + " Bank").outcome == PresetSaver::Outcome::saved; }},
    {"new library", [](TwoStores&, PresetStore& store, const juce::String& who)
     { return PresetSaver(store).createLibrary(who + " Library").outcome == PresetSaver::Outcome::saved; }},
};

// What an action changed: each path it made or changed with its content, and each it removed.
std::map<juce::String, juce::String> resultOf(const std::map<juce::String, juce::String>& before,
                                              const std::map<juce::String, juce::String>& after)
{
    std::map<juce::String, juce::String> result;
    for (const auto& [path, content] : after)
        if (const auto was = before.find(path); was == before.end() || was->second != content)
            result[path] = content;
    for (const auto& [path, content] : before)
        if (after.count(path) == 0)
            result[path] = "<removed>";
    return result;
}

// The paths of a result that no longer read as it left them.
juce::StringArray undone(const std::map<juce::String, juce::String>& result,
                         const std::map<juce::String, juce::String>& now)
{
    juce::StringArray paths;
    for (const auto& [path, content] : result)
    {
        const auto found = now.find(path);
        if (content == "<removed>" ? found != now.end() : found == now.end() || found->second != content)
            paths.add(path);
    }
    return paths;
}

// Another instance acting at a point inside this one's change: at the crash point of that number
// this process forks, and the child acts as a fresh instance over the same folders. This process
// waits for it there, or goes on beside it.
namespace gap
{
enum Other
{
    done,
    busy,
    refused
};

int point = 0;
int passed = 0;
bool waitThere = true;
std::function<Other()> act;
pid_t child = -1;
int childStatus = 0;

void actHere()
{
    if (++passed != point)
        return;
    child = ::fork();
    if (child == 0)
    {
        FileTransaction::setCrashPointHook(nullptr);
        ::_exit(act());
    }
    if (waitThere)
        ::waitpid(child, &childStatus, 0);
}

// What the other instance reported.
Other finish()
{
    if (!waitThere)
        ::waitpid(child, &childStatus, 0);
    return WIFEXITED(childStatus) ? static_cast<Other>(WEXITSTATUS(childStatus)) : refused;
}
} // namespace gap

gap::Other otherOutcome(PresetSaver::Outcome outcome)
{
    using Outcome = PresetSaver::Outcome;
    return outcome == Outcome::saved ? gap::done : outcome == Outcome::busy ? gap::busy : gap::refused;
}

double bpmOf(const juce::File& file)
{
    return static_cast<double>(Preset::readFromFile(file).data.globalSettings.getProperty("bpm", 0.0));
}

// A user bank "Pads" holding "Warm" on disk.
struct OneBank
{
    TemporaryHome home;
    juce::File factory = home.presets().getChildFile("Factory");
    juce::File user = home.presets().getChildFile("User");
    juce::File bank = user.getChildFile("User.library/Pads.bank");
    PresetStore store;

    OneBank()
    {
        store.initialise(factory, user);
        addBank(addLibrary(store, "User"), "Pads", {"Warm"});
        EXPECT_TRUE(writeUserLibraries(store));
    }

    // The other instance: started afresh, it saves the name into "Pads" at 222 BPM, over the preset
    // of that name it finds there.
    gap::Other saveAsAnotherInstance(const juce::String& name) const
    {
        PresetStore other;
        other.initialise(factory, user);
        PresetSaver saver(other);
        return otherOutcome(
            saver
                .save({name, "User", "Pads", std::nullopt, saver.presetOverwrittenBy("User", "Pads", name)},
                      patchAt(222))
                .outcome);
    }
};

struct GapCase
{
    const char* name;
    // This instance's change, at whose crash point the other one acts.
    std::function<bool(OneBank&)> change;
    int point;
    std::function<gap::Other(OneBank&)> other;
    // What the other instance reports when this change waits for it: it cannot get the lock.
    gap::Other whileWaited;
    // The file both act on, and how it reads when this change's result stands, and when the other
    // one's does (made after this one).
    const char* file;
    std::function<bool(const juce::File&)> thisStands;
    std::function<bool(const juce::File&)> otherStands;
};

const GapCase gapCases[] = {
    {"an edit of Warm, and a save over it after the edit's check",
     [](OneBank& f)
     {
         const auto target = sharedPresetIn(f.store, "Pads", "Warm");
         auto metadata = target->find(f.store)->metadata;
         metadata.description = "Edited here";
         return target->replaceMetadata(f.store, metadata).outcome == PresetTarget::Outcome::done;
     },
     2, [](OneBank& f) { return f.saveAsAnotherInstance("Warm"); }, gap::busy, "Warm.preset",
     [](const juce::File& file) { return Preset::readFromFile(file).metadata.description == "Edited here"; },
     [](const juce::File& file)
     { return Preset::readFromFile(file).metadata.description == "Edited here" && bpmOf(file) == 222.0; }},
    {"two new saves of one name",
     [](OneBank& f)
     {
         return PresetSaver(f.store).save({"Fresh", "User", "Pads", std::nullopt, {}}, patchAt(99)).outcome ==
                PresetSaver::Outcome::saved;
     },
     2, [](OneBank& f) { return f.saveAsAnotherInstance("Fresh"); }, gap::busy, "Fresh.preset",
     [](const juce::File& file) { return bpmOf(file) == 99.0; },
     [](const juce::File& file) { return bpmOf(file) == 222.0; }},
    {"a save, and a start settling journals just as the save's journal is made",
     [](OneBank& f)
     {
         return PresetSaver(f.store).save({"Fresh", "User", "Pads", std::nullopt, {}}, patchAt(99)).outcome ==
                PresetSaver::Outcome::saved;
     },
     1,
     [](OneBank& f)
     {
         PresetStore other;
         other.initialise(f.factory, f.user);
         return gap::done;
     },
     gap::done, "Fresh.preset", [](const juce::File& file) { return bpmOf(file) == 99.0; },
     [](const juce::File& file) { return bpmOf(file) == 99.0; }},
};
} // namespace

TEST(PresetStoreSharing, AnotherInstanceActingInsideAChangeIsRefusedOrActsAfterItAndNoChangeReportedDoneIsLost)
{
    for (const bool waitThere : {true, false})
        for (const auto& c : gapCases)
        {
            SCOPED_TRACE(juce::String(c.name) +
                         (waitThere ? ", this change waiting for the other instance" : ", both going on"));
            OneBank f;
            // Waiting there, the other instance cannot get the lock before this change lets it go.
            const ScopedLockWait wait(waitThere ? std::chrono::milliseconds(300) : PresetRootLock::defaultMaximumWait);
            gap::point = c.point;
            gap::passed = 0;
            gap::waitThere = waitThere;
            gap::act = [&f, &c] { return c.other(f); };
            FileTransaction::setCrashPointHook(gap::actHere);
            const bool thisDone = c.change(f);
            FileTransaction::setCrashPointHook(nullptr);
            ASSERT_GE(gap::passed, c.point);
            const auto other = gap::finish();

            const auto file = f.bank.getChildFile(c.file);
            EXPECT_TRUE(thisDone);
            if (waitThere)
            {
                EXPECT_EQ(other, c.whileWaited);
            }
            EXPECT_TRUE(other == gap::done ? c.otherStands(file) : c.thisStands(file));
        }
}

TEST(PresetStoreSharing, EachInstancesChangeStandsWhateverTheOtherOneDoesAfter)
{
    for (const auto& first : actions)
        for (const auto& second : actions)
        {
            SCOPED_TRACE(juce::String("A: ") + first.name + ", then B: " + second.name);
            TwoStores stores;

            const auto start = stores.files();
            ASSERT_TRUE(first.run(stores, stores.a, "A"));
            const auto afterA = stores.files();
            const auto resultA = resultOf(start, afterA);
            ASSERT_FALSE(resultA.empty());

            ASSERT_TRUE(second.run(stores, stores.b, "B"));
            const auto afterB = stores.files();
            const auto resultB = resultOf(afterA, afterB);
            ASSERT_FALSE(resultB.empty());

            // B wrote nothing of A's, and neither wrote a preset of the other's from memory.
            EXPECT_EQ(undone(resultA, afterB).joinIntoString(", "), "");
            for (const auto& [path, content] : resultB)
                EXPECT_FALSE(resultA.count(path) != 0) << path;
            for (const auto& [path, content] : resultA)
                EXPECT_FALSE(path.contains("/B ")) << path;
            for (const auto& [path, content] : resultB)
                EXPECT_FALSE(path.contains("/A ")) << path;

            // B's memory holds what the disk holds, A's change included; so does A's once it acts
            // again (here: reads before an action of its own).
            PresetStore fresh;
            fresh.initialise(stores.factory, stores.user);
            EXPECT_EQ(sortedContents(stores.b).joinIntoString(", "), sortedContents(fresh).joinIntoString(", "));
            stores.a.refresh();
            EXPECT_EQ(sortedContents(stores.a).joinIntoString(", "), sortedContents(fresh).joinIntoString(", "));
            EXPECT_EQ(resultOf(afterB, stores.files()).size(), 0u);
        }
}

TEST(PresetStoreSharing, ALibraryOrBankAnotherInstanceMadeIsUsedNotDoubled)
{
    TemporaryHome home;
    const auto factory = home.presets().getChildFile("Factory");
    const auto user = home.presets().getChildFile("User");
    PresetStore a;
    PresetStore b;
    a.initialise(factory, user);
    b.initialise(factory, user);

    ASSERT_EQ(PresetSaver(a).save({"Made In First", "User", "Custom", std::nullopt, {}}, {}).outcome,
              PresetSaver::Outcome::saved);
    ASSERT_EQ(PresetSaver(b).save({"Made In Second", "User", "Custom", std::nullopt, {}}, {}).outcome,
              PresetSaver::Outcome::saved);
    ASSERT_EQ(PresetSaver(a).createBank("User", "Pads").outcome, PresetSaver::Outcome::saved);
    EXPECT_EQ(PresetSaver(b).createBank("User", "Pads").outcome, PresetSaver::Outcome::exists);
    EXPECT_EQ(PresetSaver(b).createLibrary("User").outcome, PresetSaver::Outcome::exists);

    // A folder made by another instance between the look in memory and the write is taken too.
    b.initialise(factory, user);
    ASSERT_TRUE(user.getChildFile("Keys.library").createDirectory());
    ASSERT_TRUE(
        presetmanifest::writeManifest(user.getChildFile("Keys.library"), presetmanifest::forLibrary("Keys", "")));
    ASSERT_EQ(PresetSaver(b).save({"Piano", "Keys", "Custom", std::nullopt, {}}, {}).outcome,
              PresetSaver::Outcome::saved);

    EXPECT_EQ(user.findChildFiles(juce::File::findDirectories, false, "*").size(), 2);
    EXPECT_EQ(user.getChildFile("User.library").findChildFiles(juce::File::findDirectories, false, "*").size(), 2);
    PresetStore fresh;
    fresh.initialise(factory, user);
    EXPECT_EQ(sortedContents(fresh), juce::StringArray("Factory|Default|Init", "Keys|Custom|Piano",
                                                       "User|Custom|Made In First", "User|Custom|Made In Second"));
    auto libraries = PresetSaver(fresh).libraryNames();
    libraries.sort(false);
    EXPECT_EQ(libraries, juce::StringArray("Keys", "User"));
}

// Instances of one process over the same folders hold one store: a further one gets it as it is
// (it is brought up to date where it is used, on the message thread), one that goes leaves it to
// the others, and the last frees it.
TEST(PresetStoreSharing, OneStoreServesEveryInstanceOfAProcessUntilTheLastGoes)
{
    TemporaryHome home;
    const auto factory = home.presets().getChildFile("Factory");
    const auto user = home.presets().getChildFile("User");
    // Two instances built at once, as a test or a host may do on two threads.
    std::shared_ptr<PresetStore> first;
    std::thread other([&] { first = PresetStore::shared(factory, user); });
    auto second = PresetStore::shared(factory, user);
    other.join();
    EXPECT_EQ(first, second);
    EXPECT_NE(PresetStore::shared(factory, home.folder().getChildFile("Other")), first);

    PresetStore elsewhere;
    elsewhere.initialise(factory, user);
    ASSERT_EQ(PresetSaver(elsewhere).save({"Fresh", "User", "Custom", std::nullopt, {}}, {}).outcome,
              PresetSaver::Outcome::saved);
    auto third = PresetStore::shared(factory, user);
    EXPECT_EQ(third, first);
    EXPECT_FALSE(PresetTarget::locate(*third, {"User", "Custom", "Fresh"}).has_value());
    third->refresh();
    EXPECT_TRUE(PresetTarget::locate(*third, {"User", "Custom", "Fresh"}).has_value());

    const std::weak_ptr<PresetStore> store = first;
    first.reset();
    second.reset();
    EXPECT_FALSE(store.expired());
    third.reset();
    EXPECT_TRUE(store.expired());
}

namespace
{
// Another instance's save of a preset, right after this one wrote it back migrated: at the crash
// point of the write-back's commit.
juce::File savedOver;
juce::MemoryBlock theirBytes;
int writeBackPoints = 0;

void saveOverOnceWrittenBack()
{
    if (++writeBackPoints == 4)
    {
        EXPECT_TRUE(writeFileChecked(savedOver, theirBytes.getData(), theirBytes.getSize()));
    }
}
} // namespace

TEST(PresetStoreSharing, AnotherInstancesSaveRightAfterAMigratedPresetIsWrittenBackIsReadAgainAndNotEditedOver)
{
    OneBank f;
    const auto warm = f.bank.getChildFile("Warm.preset");
    auto older = Preset::readFromFile(warm).toValueTree();
    older.getChildWithName("METADATA").setProperty("version", "1.0.4", nullptr);
    ASSERT_TRUE(writeXmlChecked(warm, *older.createXml()));
    auto theirs = Preset::readFromFile(warm);
    theirs.metadata.description = "Saved by another instance";
    theirBytes = xmlFileBytes(*theirs.toValueTree().createXml());
    savedOver = warm;

    PresetStore store;
    writeBackPoints = 0;
    FileTransaction::setCrashPointHook(saveOverOnceWrittenBack);
    store.initialise(f.factory, f.user);
    FileTransaction::setCrashPointHook(nullptr);
    ASSERT_GE(writeBackPoints, 4);
    const auto target = sharedPresetIn(store, "Pads", "Warm");

    store.refresh();
    EXPECT_EQ(sharedPresetIn(store, "Pads", "Warm")->find(store)->metadata.description, "Saved by another instance");
    auto edited = theirs.metadata;
    edited.author = "Here";
    EXPECT_EQ(target->replaceMetadata(store, edited).outcome, PresetTarget::Outcome::changedOnDisk);
    EXPECT_EQ(Preset::readFromFile(warm).metadata.description, "Saved by another instance");
    EXPECT_EQ(Preset::readFromFile(warm).metadata.author, "");
}

// A host builds plug-in instances on whatever thread it likes, while the instances it built before
// use their shared store on the message thread: a new instance leaves that store to the message
// thread. Run under ThreadSanitizer, any touch of the store off it is a failure.
TEST(PresetStoreSharing, InstancesBuiltOnOtherThreadsLeaveTheSharedStoreToTheMessageThread)
{
    TemporaryHome home;
    const auto resources = juce::File(MORVANE_TEST_WORD_LISTS);
    AudioPluginAudioProcessor first(home.presets(), resources);
    auto& store = first.presetStore;
    ASSERT_TRUE(PresetSaver(store).createBank("User", "Bank").outcome == PresetSaver::Outcome::saved);

    std::atomic<int> building{2};
    const auto buildSome = [&]
    {
        for (int i = 0; i < 3; ++i)
        {
            AudioPluginAudioProcessor later(home.presets(), resources);
            EXPECT_EQ(&later.presetStore, &store);
        }
        --building;
    };
    std::thread one(buildSome);
    std::thread two(buildSome);
    int lists = 0;
    while (building > 0 || lists == 0)
    {
        store.refresh();
        EXPECT_FALSE(presetnavigation::buildList(store).isEmpty());
        ++lists;
    }
    one.join();
    two.join();
}

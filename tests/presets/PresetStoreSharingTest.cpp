#include "JucePrinters.h"
#include "TemporaryHome.h"
#include "presets/PresetImporter.h"
#include "presets/PresetManifest.h"
#include "presets/PresetSaver.h"
#include "presets/PresetTarget.h"
#include "support/FolderSnapshot.h"
#include "support/PresetStoreBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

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

std::optional<PresetTarget> sharedPreset(PresetStore& store, const juce::String& name)
{
    return PresetTarget::locate(store, {"User", "Shared", name});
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
         return saver.save({name, "User", "Shared", std::nullopt, saver.presetOverwrittenBy("User", "Shared", name)},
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
    {"delete",
     [](TwoStores&, PresetStore& store, const juce::String& who)
     { return sharedPreset(store, who + " Bass")->remove(store).outcome == PresetTarget::Outcome::done; }},
    {"import",
     [](TwoStores& stores, PresetStore& store, const juce::String& who)
     {
         const auto bank = stores.downloads.getChildFile(who + " Imports.bank");
         EXPECT_TRUE(bank.createDirectory());
         EXPECT_TRUE(preset(who + " Imported").writeToFile(bank.getChildFile(who + " Imported.preset")));
         return PresetImporter(store).importBank(bank, "User").done;
     }},
    {"new bank",
     [](TwoStores&, PresetStore& store, const juce::String& who)
     { return PresetSaver(store).createBank("User", who + " Bank").outcome == PresetSaver::Outcome::saved; }},
    {"new library",
     [](TwoStores&, PresetStore& store, const juce::String& who)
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

} // namespace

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
    ASSERT_TRUE(presetmanifest::writeManifest(user.getChildFile("Keys.library"),
                                              presetmanifest::forLibrary("Keys", "")));
    ASSERT_EQ(PresetSaver(b).save({"Piano", "Keys", "Custom", std::nullopt, {}}, {}).outcome,
              PresetSaver::Outcome::saved);

    EXPECT_EQ(user.findChildFiles(juce::File::findDirectories, false, "*").size(), 2);
    EXPECT_EQ(user.getChildFile("User.library").findChildFiles(juce::File::findDirectories, false, "*").size(), 2);
    PresetStore fresh;
    fresh.initialise(factory, user);
    EXPECT_EQ(sortedContents(fresh), juce::StringArray("Factory|Default|Init", "Keys|Custom|Piano", "User|Custom|Made In First",
                                               "User|Custom|Made In Second"));
    auto libraries = PresetSaver(fresh).libraryNames();
    libraries.sort(false);
    EXPECT_EQ(libraries, juce::StringArray("Keys", "User"));
}

// Instances of one process over the same folders hold one store: a further one finds what another
// process saved meanwhile in it, one that goes leaves it to the others, and the last frees it.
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
    EXPECT_TRUE(PresetTarget::locate(*third, {"User", "Custom", "Fresh"}).has_value());

    const std::weak_ptr<PresetStore> store = first;
    first.reset();
    second.reset();
    EXPECT_FALSE(store.expired());
    third.reset();
    EXPECT_TRUE(store.expired());
}

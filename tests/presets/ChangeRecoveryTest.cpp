#include "JucePrinters.h"
#include "TemporaryHome.h"
#include "presets/FileTransaction.h"
#include "presets/PresetFolders.h"
#include "presets/PresetImporter.h"
#include "presets/PresetManifest.h"
#include "presets/PresetSaver.h"
#include "presets/PresetTarget.h"
#include "support/FolderSnapshot.h"
#include "support/PresetStoreBuilder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace storebuilder;

namespace
{
int crashAt = 0;
int crashPointsPassed = 0;

void crashHere()
{
    if (++crashPointsPassed == crashAt)
        ::kill(::getpid(), SIGKILL);
}

// The preset folders and the files in the trash (whose folders stay once made), as one map of
// relative paths to contents.
std::map<juce::String, juce::String> everything(const TemporaryHome& home)
{
    auto all = folderSnapshot(home.presets());
    for (const auto& [path, content] : folderSnapshot(home.trashFiles().getParentDirectory()))
        if (content != "<dir>")
            all["Trash/" + path] = content;
    return all;
}


// Files that no finished or undone change leaves: what a write or a change keeps on the side.
juce::StringArray leftovers(const std::map<juce::String, juce::String>& snapshot)
{
    juce::StringArray found;
    for (const auto& path : snapshotPaths(snapshot))
    {
        const auto name = path.fromLastOccurrenceOf("/", false, false);
        if (name.startsWith(".write-") || name.startsWith(".kept-") || path.contains(".journal/"))
            found.add(path);
    }
    return found;
}


struct Fixture
{
    TemporaryHome home;
    juce::File factory = home.presets().getChildFile("Factory");
    juce::File user = home.presets().getChildFile("User");
    PresetStore store;

    Fixture()
    {
        store.initialise(factory, user);
        addBank(addLibrary(store, "User"), "Pads", {"Warm", "Cold"});
        addBank(*store.findUserLibrary("User"), "Keys", {"Piano"});
        EXPECT_TRUE(writeUserLibraries(store));
        const auto source = home.folder().getChildFile("Downloads/User.library");
        EXPECT_TRUE(source.getChildFile("Pads.bank").createDirectory());
        EXPECT_TRUE(source.getChildFile("Leads.bank").createDirectory());
        auto update = Preset::readFromFile(user.getChildFile("User.library/Pads.bank/Warm.preset"));
        update.metadata.author = "Update";
        EXPECT_TRUE(update.writeToFile(source.getChildFile("Pads.bank/Warm.preset")));
        EXPECT_TRUE(preset("Saw").writeToFile(source.getChildFile("Leads.bank/Saw.preset")));
    }
};

struct Change
{
    const char* name;
    std::function<bool(Fixture&)> run;
};

const Change changes[] = {
    {"a save into a new library and bank",
     [](Fixture& f)
     { return PresetSaver(f.store).save({"New", "Strings", "Bowed", std::nullopt, {}}, {}).outcome ==
              PresetSaver::Outcome::saved; }},
    {"an overwrite",
     [](Fixture& f)
     {
         PresetSaver saver(f.store);
         PresetData patch;
         patch.globalSettings.setProperty("bpm", 90.0, nullptr);
         return saver.save({"Warm", "User", "Pads", std::nullopt, saver.presetOverwrittenBy("User", "Pads", "Warm")},
                           patch)
                    .outcome == PresetSaver::Outcome::saved;
     }},
    {"a rename",
     [](Fixture& f)
     {
         const auto target = PresetTarget::locate(f.store, {"User", "Pads", "Warm"});
         auto metadata = target->find(f.store)->metadata;
         metadata.name = "Hot";
         return target->replaceMetadata(f.store, metadata).outcome == PresetTarget::Outcome::done;
     }},
    {"a delete",
     [](Fixture& f)
     {
         return PresetTarget::locate(f.store, {"User", "Pads", "Cold"})->remove(f.store).outcome ==
                PresetTarget::Outcome::done;
     }},
    {"an import of a library that updates one bank and adds another",
     [](Fixture& f)
     { return PresetImporter(f.store).importLibrary(f.home.folder().getChildFile("Downloads/User.library")).done; }},
    {"a new bank", [](Fixture& f)
     { return PresetSaver(f.store).createBank("User", "Bank L0").outcome == PresetSaver::Outcome::saved; }},
};

// Runs the change in a child process that is killed at the given crash point; true when the child
// got through the whole change instead.
bool runKilledAt(Fixture& fixture, const Change& change, int point)
{
    const auto child = ::fork();
    if (child == 0)
    {
        crashAt = point;
        FileTransaction::setCrashPointHook(crashHere);
        const bool done = change.run(fixture);
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

TEST(ChangeRecovery, AChangeKilledAtAnyStepReadsAsBeforeOrAsAfterOnceAnInstanceStarts)
{
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.name);

        // The change whole, for what it leaves.
        Fixture reference;
        const auto referenceBefore = everything(reference.home);
        ASSERT_TRUE(change.run(reference));
        const auto after = everything(reference.home);
        const auto namesAfter = sortedContents(reference.store);
        ASSERT_TRUE(leftovers(after).isEmpty()) << leftovers(after).joinIntoString(", ");

        int sawBefore = 0;
        int sawAfter = 0;
        for (int point = 1;; ++point)
        {
            SCOPED_TRACE("killed at crash point " + juce::String(point));
            Fixture fixture;
            const auto before = everything(fixture.home);
            const bool finished = runKilledAt(fixture, change, point);

            PresetStore next;
            next.initialise(fixture.factory, fixture.user);
            const auto now = everything(fixture.home);
            EXPECT_TRUE(leftovers(now).isEmpty()) << leftovers(now).joinIntoString(", ");
            if (changedPaths(before, now).empty())
            {
                ++sawBefore;
            }
            else
            {
                // What the change wrote carries times and ids of its own; every file the whole
                // change leaves as it was is as it was.
                EXPECT_EQ(snapshotPaths(now).joinIntoString(", "), snapshotPaths(after).joinIntoString(", "));
                EXPECT_EQ(sortedContents(next).joinIntoString(", "), namesAfter.joinIntoString(", "));
                for (const auto& [path, content] : referenceBefore)
                    if (const auto kept = after.find(path); kept != after.end() && kept->second == content)
                    {
                        const auto found = now.find(path);
                        EXPECT_TRUE(found != now.end() && found->second == before.at(path)) << path;
                    }
                ++sawAfter;
            }
            if (finished)
                break;
            ASSERT_LT(point, 100);
        }
        EXPECT_GT(sawBefore, 0);
        EXPECT_GT(sawAfter, 0);
    }
}

TEST(ChangeRecovery, AChangeStillRunningInAnotherInstanceIsLeftAlone)
{
    Fixture f;
    const auto bank = f.user.getChildFile("User.library/Pads.bank");
    FileTransaction running(f.store.journalFolder());
    ASSERT_TRUE(running.writeFile(bank.getChildFile("Half.preset"), "half", 4));
    ASSERT_TRUE(running.moveToTrash(bank.getChildFile("Cold.preset")));

    PresetStore other;
    other.initialise(f.factory, f.user);
    EXPECT_TRUE(bank.getChildFile("Half.preset").existsAsFile());
    EXPECT_FALSE(bank.getChildFile("Cold.preset").exists());

    ASSERT_TRUE(running.commit());
    EXPECT_EQ(bank.getChildFile("Half.preset").loadFileAsString(), "half");
    EXPECT_TRUE(f.store.journalFolder().findChildFiles(juce::File::findFiles, false, "*").isEmpty());
}

TEST(ChangeRecovery, AJournalFromOutsideActsOnNothingOutsideThePresetFoldersAndTheTrash)
{
    Fixture f;
    const auto journal = f.store.journalFolder();
    ASSERT_TRUE(journal.createDirectory());
    const auto victim = f.home.folder().getChildFile("victim.txt");
    ASSERT_TRUE(victim.replaceWithText("keep me"));
    const auto warm = f.user.getChildFile("User.library/Pads.bank/Warm.preset");
    const auto warmText = warm.loadFileAsString();

    // A record is a line of tab-separated fields ending in a checksum of the rest.
    const auto line = [](const juce::StringArray& fields)
    {
        const auto text = fields.joinIntoString("\t");
        return text + "\t" +
               juce::String::toHexString(static_cast<juce::int64>(
                   ChangeJournal::hashOf(text.toRawUTF8(), text.getNumBytesAsUTF8()))) +
               "\n";
    };
    const juce::String header = "MORVANE-CHANGE 1\n";
    const auto write = [&journal](const juce::String& name, const juce::String& text)
    { ASSERT_TRUE(journal.getChildFile(name).replaceWithText(text, false, false, nullptr)); };

    // A file outside the preset root named as made by the change.
    write("outside.journal",
          header + line({"step", "wroteFile", "0", "0", victim.getFullPathName(),
                         victim.getSiblingFile(".kept-1.tmp").getFullPathName(),
                         victim.getSiblingFile(".write-1.tmp").getFullPathName()}));
    // A preset's hidden names that are not hidden names beside it, so "undoing" would replace it.
    write("names.journal", header + line({"step", "wroteFile", "1", "0", warm.getFullPathName(),
                                          victim.getFullPathName(), victim.getFullPathName()}));
    // A link out of the root.
    ASSERT_TRUE(f.home.folder().getChildFile("elsewhere").createDirectory());
    ASSERT_TRUE(f.home.folder().getChildFile("elsewhere").createSymbolicLink(f.user.getChildFile("Link"), true));
    write("link.journal", header + line({"step", "madeFolder", "0", "0",
                                         f.user.getChildFile("Link").getFullPathName(), "", ""}));
    write("garbage.journal", "not a journal at all");
    write("unknown.journal", header + line({"step", "formatDisk", "0", "0", "/", "", ""}));
    // A record whose checksum fails ends the journal (a write the crash cut short): nothing to do.
    write("torn.journal",
          header + "step\tmadeFolder\t0\t0\t" + f.user.getChildFile("User.library").getFullPathName() + "\t\t\t123\n");

    const auto before = everything(f.home);
    PresetStore next;
    next.initialise(f.factory, f.user);

    EXPECT_EQ(victim.loadFileAsString(), "keep me");
    EXPECT_EQ(warm.loadFileAsString(), warmText);
    EXPECT_TRUE(f.home.folder().getChildFile("elsewhere").isDirectory());
    // Each refused journal is set aside, never read again; the torn one had nothing to undo.
    auto expected = before;
    for (const juce::String name : {"outside", "names", "link", "garbage", "unknown"})
    {
        expected[".journal/" + name + ".journal.unreadable"] = expected.at(".journal/" + name + ".journal");
        expected.erase(".journal/" + name + ".journal");
    }
    expected.erase(".journal/torn.journal");
    EXPECT_EQ(changedPaths(expected, everything(f.home)), "");
}

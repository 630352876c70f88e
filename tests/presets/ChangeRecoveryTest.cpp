#include "JucePrinters.h"
#include "TemporaryHome.h"
#include "engine/CheckedFileWriter.h"
#include "presets/FileTransaction.h"
#include "presets/PresetFolders.h"
#include "presets/PresetImporter.h"
#include "presets/PresetManifest.h"
#include "presets/PresetSaver.h"
#include "presets/PresetTarget.h"
#include "support/FolderSnapshot.h"
#include "support/PresetStoreBuilder.h"
#include "support/PresetsHeldElsewhere.h"
#include "support/ScopedLockWait.h"
#include "support/ScopedUndeletableFile.h"
#include "ui/browser/PresetDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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

void countHere()
{
    ++crashPointsPassed;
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

// Records in the trash whose file is not there.
juce::StringArray strayTrashRecords(const TemporaryHome& home)
{
    juce::StringArray stray;
    for (const auto& info : home.trashInfo().findChildFiles(juce::File::findFiles, false, "*.trashinfo"))
        if (!home.trashFiles().getChildFile(info.getFileNameWithoutExtension()).exists())
            stray.add(info.getFileName());
    return stray;
}

// A journal record: tab-separated fields ending in a checksum of the rest.
juce::String journalLine(const juce::StringArray& fields)
{
    const auto text = fields.joinIntoString("\t");
    return text + "\t" +
           juce::String::toHexString(
               static_cast<juce::int64>(ChangeJournal::hashOf(text.toRawUTF8(), text.getNumBytesAsUTF8()))) +
           "\n";
}
const juce::String journalHeader = "MORVANE-CHANGE 1\n";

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

    juce::File warm() const { return user.getChildFile("User.library/Pads.bank/Warm.preset"); }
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
        crashPointsPassed = 0;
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

        // The change whole, for what it leaves and for its crash points, the last of which comes
        // once its commit is recorded.
        Fixture reference;
        const auto referenceBefore = everything(reference.home);
        crashPointsPassed = 0;
        FileTransaction::setCrashPointHook(countHere);
        ASSERT_TRUE(change.run(reference));
        FileTransaction::setCrashPointHook(nullptr);
        const int committedAt = crashPointsPassed;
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
            EXPECT_EQ(strayTrashRecords(fixture.home).joinIntoString(", "), "");
            if (changedPaths(before, now).empty())
            {
                EXPECT_LT(point, committedAt) << "a committed change was rolled back";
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

    const auto& line = journalLine;
    const auto& header = journalHeader;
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

TEST(ChangeRecovery, ARecoveryThatCannotPutAFileBackKeepsItsJournalSaysWhereItLiesOnceAndFinishesLater)
{
    for (const bool crashed : {true, false})
    {
        SCOPED_TRACE(crashed ? "an overwrite killed once written" : "an overwrite undone in this process");
        Fixture f;
        const auto warm = f.warm();
        const auto oldBytes = warm.loadFileAsString();
        std::optional<ScopedUndeletableFile> stuck;
        juce::Array<MisplacedFile> toldByTheChange;
        if (crashed)
        {
            // Crash points: the journal made, the step recorded, the file written.
            ASSERT_FALSE(runKilledAt(f, changes[1], 3));
            stuck.emplace(warm);
        }
        else
        {
            FileTransaction change(f.store.journalFolder());
            ASSERT_TRUE(change.writeFile(warm, "new", 3));
            stuck.emplace(warm);
            change.undo();
            toldByTheChange = change.notPutBack();
        }
        if (!stuck->isActive())
            GTEST_SKIP() << "the preset cannot be made unreplaceable here";

        const auto newBytes = warm.loadFileAsString();
        ASSERT_NE(newBytes, oldBytes);
        const auto kept = warm.getParentDirectory().findChildFiles(juce::File::findFiles, false, ".kept-*.tmp");
        ASSERT_EQ(kept.size(), 1);
        ASSERT_EQ(kept[0].loadFileAsString(), oldBytes);
        if (!crashed)
        {
            EXPECT_EQ(toldByTheChange, (juce::Array<MisplacedFile>{MisplacedFile{warm, kept[0]}}));
        }

        // Each start tries again and keeps the journal and both copies; only the first start after a
        // crash says where the old bytes lie (an undo in this process said it itself).
        for (int start = 1; start <= 2; ++start)
        {
            SCOPED_TRACE("start " + juce::String(start));
            PresetStore next;
            next.initialise(f.factory, f.user);
            const auto journals = f.store.journalFolder().findChildFiles(juce::File::findFiles, false, "*");
            ASSERT_EQ(journals.size(), 1);
            EXPECT_EQ(journals[0].getFileExtension(), ".journal");
            EXPECT_EQ(warm.loadFileAsString(), newBytes);
            EXPECT_EQ(kept[0].loadFileAsString(), oldBytes);
            const auto notices = next.takeRecoveryNotices();
            if (crashed && start == 1)
            {
                EXPECT_EQ(notices, (juce::Array<MisplacedFile>{MisplacedFile{warm, kept[0]}}));
            }
            else
            {
                EXPECT_TRUE(notices.isEmpty());
            }
        }

        // Once the file can be replaced, the next start finishes the undo.
        stuck.reset();
        PresetStore later;
        later.initialise(f.factory, f.user);
        EXPECT_EQ(warm.loadFileAsString(), oldBytes);
        EXPECT_FALSE(kept[0].exists());
        EXPECT_FALSE(f.store.journalFolder().exists());
        EXPECT_TRUE(later.takeRecoveryNotices().isEmpty());
    }
}

TEST(ChangeRecovery, AnAbandonedChangeIsSettledBeforeAChangeChecksWhatItActsOn)
{
    Fixture f;
    PresetSaver saver(f.store);
    const auto overwrite = saver.presetOverwrittenBy("User", "Pads", "Warm");
    ASSERT_TRUE(overwrite.has_value());
    // Another instance's overwrite of the same preset, killed once written: rolled back, the file
    // is again the one this instance was asked about.
    ASSERT_FALSE(runKilledAt(f, changes[1], 3));

    PresetData patch;
    patch.globalSettings.setProperty("bpm", 140.0, nullptr);
    EXPECT_EQ(saver.save({"Warm", "User", "Pads", std::nullopt, overwrite}, patch).outcome,
              PresetSaver::Outcome::saved);
    EXPECT_EQ(static_cast<double>(Preset::readFromFile(f.warm()).data.globalSettings["bpm"]), 140.0);
    EXPECT_TRUE(leftovers(everything(f.home)).isEmpty());
}

namespace
{
// A start in a child process, which must end within the time.
bool startEnds(const Fixture& f, std::chrono::seconds within)
{
    const auto child = ::fork();
    if (child == 0)
    {
        PresetStore store;
        store.initialise(f.factory, f.user);
        ::_exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + within;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

TEST(ChangeRecovery, AStartReadsOnlyRegularFilesFromTheJournalFolderAndTouchesNothingOutsideIt)
{
    Fixture f;
    const auto journals = f.store.journalFolder();
    ASSERT_TRUE(journals.createDirectory());
    for (const char* name : {"x.journal", "y.pending"})
        ASSERT_EQ(::mkfifo(journals.getChildFile(name).getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(journals.getChildFile("zero.journal"), true));
    // Far past any journal, without taking the room.
    ASSERT_TRUE(journals.getChildFile("large.journal").replaceWithText(journalHeader, false, false, nullptr));
    ASSERT_EQ(::truncate(journals.getChildFile("large.journal").getFullPathName().toRawUTF8(), 64 << 20), 0);

    // A journal elsewhere that, acted on, would remove an empty library folder of the user's.
    const auto empty = f.user.getChildFile("Empty.library");
    ASSERT_TRUE(empty.createDirectory());
    const auto elsewhere = f.home.folder().getChildFile("elsewhere/real.journal");
    ASSERT_TRUE(elsewhere.getParentDirectory().createDirectory());
    const auto text = journalHeader + journalLine({"step", "madeFolder", "0", "0", empty.getFullPathName(), "", ""});
    ASSERT_TRUE(elsewhere.replaceWithText(text, false, false, nullptr));
    ASSERT_TRUE(elsewhere.createSymbolicLink(journals.getChildFile("link.journal"), true));

    ASSERT_TRUE(startEnds(f, std::chrono::seconds(30))) << "a start hung or crashed on the journal folder";
    EXPECT_TRUE(startEnds(f, std::chrono::seconds(30)));
    EXPECT_TRUE(empty.isDirectory());
    EXPECT_EQ(elsewhere.loadFileAsString(), text);
    // Each is set aside under a name no start reads.
    juce::StringArray left;
    for (const auto& entry :
         journals.findChildFiles(juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        left.add(entry.getFileName());
    left.sort(false);
    EXPECT_EQ(left, juce::StringArray({"large.journal.unreadable", "link.journal.unreadable", "x.journal.unreadable",
                                       "y.pending.unreadable", "zero.journal.unreadable"}));
}

namespace
{
// Each folder sync seen, and whether a commit was recorded in the watched journal folder by then.
struct SyncSeen
{
    juce::String folder;
    bool committed;
};
std::vector<SyncSeen> syncsSeen;
juce::File watchedJournals;

void noteSync(const juce::File& folder)
{
    bool committed = false;
    for (const auto& journal : watchedJournals.findChildFiles(juce::File::findFiles, false, "*.journal"))
        committed = committed || journal.loadFileAsString().contains("\ncommit\t");
    syncsSeen.push_back({folder.getFullPathName(), committed});
}
} // namespace

TEST(ChangeRecovery, EveryFolderWhoseEntriesAChangeMadeReplacedOrRemovedIsSyncedBeforeItsCommit)
{
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.name);
        Fixture f;
        const auto before = everything(f.home);
        syncsSeen.clear();
        watchedJournals = f.store.journalFolder();
        setFolderSyncObserver(noteSync);
        ASSERT_TRUE(change.run(f));
        setFolderSyncObserver(nullptr);

        std::set<juce::String> synced;
        for (const auto& sync : syncsSeen)
            if (!sync.committed)
                synced.insert(sync.folder);
        const auto trash = f.home.trashFiles().getParentDirectory();
        for (const auto& path : changedPathList(before, everything(f.home)))
        {
            const auto entry = path.startsWith("Trash/")
                                   ? trash.getChildFile(path.fromFirstOccurrenceOf("/", false, false))
                                   : f.home.presets().getChildFile(path);
            EXPECT_EQ(synced.count(entry.getParentDirectory().getFullPathName()), 1u) << path;
        }
        // The journal's name, and the journal folder the change made, before any step relies on them.
        EXPECT_EQ(synced.count(watchedJournals.getFullPathName()), 1u);
        EXPECT_EQ(synced.count(f.home.presets().getFullPathName()), 1u);
    }
}

// A start finds another instance mid-change: it tries the preset root's lock once and goes on at
// once, leaving what it could not settle; the next reload, which waits as a change does, settles it.
TEST(ChangeRecovery, AStartDoesNotWaitForAnotherInstancesChangeAndAReloadSettlesWhatItLeft)
{
    Fixture f;
    const auto oldBytes = f.warm().loadFileAsString();
    ASSERT_FALSE(runKilledAt(f, changes[1], 3));
    ASSERT_NE(f.warm().loadFileAsString(), oldBytes);

    const ScopedLockWait longWait(std::chrono::seconds(20));
    PresetStore next;
    std::optional<PresetsHeldElsewhere> elsewhere(std::in_place, f.home.presets());
    ASSERT_TRUE(elsewhere->isHeld());
    const auto started = std::chrono::steady_clock::now();
    next.initialise(f.factory, f.user);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_NE(f.warm().loadFileAsString(), oldBytes);
    EXPECT_EQ(f.store.journalFolder().findChildFiles(juce::File::findFiles, false, "*.journal").size(), 1);

    // The other instance lets go while the reload waits for it.
    auto letGo = std::async(std::launch::async,
                            [&elsewhere]
                            {
                                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                elsewhere.reset();
                            });
    next.reload();
    letGo.get();
    EXPECT_EQ(f.warm().loadFileAsString(), oldBytes);
    EXPECT_FALSE(f.store.journalFolder().exists());
}

namespace
{
// The kind and size of what lies at the path, links not followed.
std::pair<unsigned, juce::int64> entryOf(const juce::File& file)
{
    struct stat status
    {
    };
    if (::lstat(file.getFullPathName().toRawUTF8(), &status) != 0)
        return {0, -1};
    return {status.st_mode & S_IFMT, S_ISDIR(status.st_mode) ? 0 : static_cast<juce::int64>(status.st_size)};
}
} // namespace

// After a crash, what lies where a change wrote a file may be no file of ours to replace: a folder,
// a link, a file larger than any change writes. It is left as it is, the old bytes stay where the
// change kept them and so does the journal, and where they lie is told once in the process, by
// the next store when the one that settled went before showing it. A start after the way is
// clear puts them back.
TEST(ChangeRecovery, OldBytesThatCannotGoBackBecauseSomethingElseTookThePlaceStayAndAreToldOnce)
{
    const auto elsewhere = [](const juce::File& place)
    { return place.getParentDirectory().getSiblingFile("elsewhere"); };
    const struct
    {
        const char* what;
        std::function<bool(const juce::File&)> put;
    } others[] = {
        {"a folder",
         [](const juce::File& place) { return place.deleteFile() && place.getChildFile("inside").createDirectory(); }},
        {"a link",
         [&elsewhere](const juce::File& place)
         {
             return place.deleteFile() && elsewhere(place).replaceWithText("elsewhere") &&
                    elsewhere(place).createSymbolicLink(place, true);
         }},
        {"a file larger than any change writes",
         [](const juce::File& place) { return ::truncate(place.getFullPathName().toRawUTF8(), 64 << 20) == 0; }},
    };
    for (const auto& other : others)
    {
        SCOPED_TRACE(other.what);
        Fixture f;
        const auto warm = f.warm();
        const auto oldBytes = warm.loadFileAsString();
        ASSERT_FALSE(runKilledAt(f, changes[1], 3));
        const auto kept = warm.getParentDirectory().findChildFiles(juce::File::findFiles, false, ".kept-*.tmp");
        ASSERT_EQ(kept.size(), 1);
        ASSERT_TRUE(other.put(warm));
        const auto placed = entryOf(warm);
        const auto journals = [&f]
        { return f.store.journalFolder().findChildFiles(juce::File::findFiles, false, "*"); };

        // The instances of a store that settles it all go before any shows what it found.
        PresetStore::shared(f.factory, f.user);
        PresetStore next;
        next.initialise(f.factory, f.user);
        EXPECT_EQ(next.takeRecoveryNotices(), (juce::Array<MisplacedFile>{MisplacedFile{warm, kept[0]}}));
        EXPECT_TRUE(next.takeRecoveryNotices().isEmpty());
        EXPECT_EQ(kept[0].loadFileAsString(), oldBytes);
        EXPECT_EQ(journals().size(), 1);
        EXPECT_EQ(entryOf(warm), placed);
        EXPECT_TRUE(!warm.isSymbolicLink() || elsewhere(warm).loadFileAsString() == "elsewhere");

        PresetStore again;
        again.initialise(f.factory, f.user);
        EXPECT_TRUE(again.takeRecoveryNotices().isEmpty());
        EXPECT_EQ(journals().size(), 1);

        ASSERT_TRUE(warm.isSymbolicLink() ? warm.deleteFile() : warm.deleteRecursively());
        PresetStore cleared;
        cleared.initialise(f.factory, f.user);
        EXPECT_EQ(warm.loadFileAsString(), oldBytes);
        EXPECT_FALSE(kept[0].exists());
        EXPECT_FALSE(f.store.journalFolder().exists());
    }
}

namespace
{
// What lies at the path, links not followed: its kind, 0 for nothing.
unsigned kindAt(const juce::File& entry)
{
    return entryOf(entry).first;
}
} // namespace

// A link at the journal folder's name leads elsewhere: a change sets it aside unfollowed and keeps
// its journal in a folder of its own, so one cut short is undone at the next start; a journal in
// the folder the link leads to is never settled through it.
TEST(ChangeRecovery, AJournalFolderThatIsALinkIsSetAsideAndNoJournalIsWrittenOrSettledThroughIt)
{
    Fixture f;
    const auto journals = f.store.journalFolder();
    const auto elsewhere = f.home.folder().getChildFile("elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory());
    // A journal there that, acted on, would remove an empty library folder of the user's.
    const auto empty = f.user.getChildFile("Empty.library");
    ASSERT_TRUE(empty.createDirectory());
    const auto foreign = elsewhere.getChildFile("foreign.journal");
    const auto text = journalHeader + journalLine({"step", "madeFolder", "0", "0", empty.getFullPathName(), "", ""});
    ASSERT_TRUE(foreign.replaceWithText(text, false, false, nullptr));
    ASSERT_TRUE(elsewhere.createSymbolicLink(journals, true));
    const auto oldBytes = f.warm().loadFileAsString();

    // An overwrite killed once written, before its commit.
    ASSERT_FALSE(runKilledAt(f, changes[1], 3));
    ASSERT_NE(f.warm().loadFileAsString(), oldBytes);
    EXPECT_EQ(kindAt(journals), static_cast<unsigned>(S_IFDIR));
    EXPECT_EQ(kindAt(journals.getSiblingFile(".journal.unreadable")), static_cast<unsigned>(S_IFLNK));

    PresetStore next;
    next.initialise(f.factory, f.user);
    EXPECT_EQ(f.warm().loadFileAsString(), oldBytes);
    EXPECT_TRUE(leftovers(everything(f.home)).isEmpty()) << leftovers(everything(f.home)).joinIntoString(", ");
    EXPECT_TRUE(empty.isDirectory());
    juce::StringArray there;
    for (const auto& entry : elsewhere.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        there.add(entry.getFileName());
    EXPECT_EQ(there, juce::StringArray("foreign.journal"));
    EXPECT_EQ(foreign.loadFileAsString(), text);

    // A start that finds the link sets it aside too, and settles nothing through it.
    ASSERT_EQ(::rename(journals.getSiblingFile(".journal.unreadable").getFullPathName().toRawUTF8(),
                       journals.getFullPathName().toRawUTF8()),
              0);
    PresetStore again;
    again.initialise(f.factory, f.user);
    EXPECT_EQ(kindAt(journals), 0u);
    EXPECT_EQ(kindAt(journals.getSiblingFile(".journal.unreadable")), static_cast<unsigned>(S_IFLNK));
    EXPECT_TRUE(empty.isDirectory());
    EXPECT_EQ(foreign.loadFileAsString(), text);
}

// Something else at the journal folder's name (a file, a link to nothing, a FIFO) is set aside
// unopened beside what was set aside before, and a save and an overwrite go on.
TEST(ChangeRecovery, SomethingOtherThanAFolderAtTheJournalFolderIsSetAsideAndChangesGoOn)
{
    const struct
    {
        const char* what;
        std::function<bool(const juce::File&)> make;
        mode_t kind;
    } inTheWay[] = {
        {"a file", [](const juce::File& journals) { return journals.replaceWithText("mine"); }, S_IFREG},
        {"a link to nothing",
         [](const juce::File& journals) { return journals.getSiblingFile("gone").createSymbolicLink(journals, true); },
         S_IFLNK},
        {"a FIFO",
         [](const juce::File& journals) { return ::mkfifo(journals.getFullPathName().toRawUTF8(), 0600) == 0; },
         S_IFIFO},
    };
    for (const auto& entry : inTheWay)
    {
        SCOPED_TRACE(entry.what);
        Fixture f;
        const auto journals = f.store.journalFolder();
        const auto earlier = journals.getSiblingFile(".journal.unreadable");
        ASSERT_TRUE(earlier.replaceWithText("set aside before"));

        for (const int change : {1, 0})
        {
            SCOPED_TRACE(changes[change].name);
            ASSERT_TRUE(entry.make(journals));
            EXPECT_TRUE(changes[change].run(f));
            EXPECT_EQ(kindAt(journals), 0u);
            const auto aside =
                journals.getSiblingFile(change == 1 ? ".journal.unreadable (2)" : ".journal.unreadable (3)");
            EXPECT_EQ(kindAt(aside), static_cast<unsigned>(entry.kind));
        }
        EXPECT_EQ(earlier.loadFileAsString(), "set aside before");
        EXPECT_EQ(static_cast<double>(Preset::readFromFile(f.warm()).data.globalSettings["bpm"]), 90.0);
        PresetStore reread;
        reread.initialise(f.factory, f.user);
        auto* saved = reread.findUserLibrary("Strings");
        ASSERT_NE(saved, nullptr);
        ASSERT_NE(saved->findBank("Bowed"), nullptr);
        EXPECT_NE(saved->findBank("Bowed")->findPreset("New"), nullptr);
    }
}

// What lies at the journal folder's name and cannot be moved keeps every change out, as a lock file
// that cannot be moved does: the change leaves every file as it was, and the line that follows
// each failure's message names it.
TEST(ChangeRecovery, AJournalFolderThatCannotBeMovedLeavesEveryFileAsItWasAndIsNamed)
{
    Fixture f;
    const auto journals = f.store.journalFolder();
    ASSERT_TRUE(journals.replaceWithText("mine"));
    const ScopedUndeletableFile unmovable(journals);
    if (!unmovable.isActive())
        GTEST_SKIP() << "the file cannot be made unmovable here";
    const auto before = everything(f.home);

    for (const auto& change : {changes[0], changes[1]})
    {
        SCOPED_TRACE(change.name);
        EXPECT_FALSE(change.run(f));
        EXPECT_EQ(changedPaths(before, everything(f.home)), "");
    }
    // The superuser may write to the folder all the same: only the file's own flag holds it there.
    const auto root = f.home.presets().getFullPathName();
    const auto path = journals.getFullPathName();
    EXPECT_EQ(checkThePresetFolderText(f.home.presets()),
              ::geteuid() == 0
                  ? "'" + path + "' is not a folder and could not be moved aside; remove it, then try again."
                  : "The preset folder '" + root + "' cannot be written, so '" + path +
                        "', which is not a folder, could not be moved aside; make the folder writable, "
                        "then try again.");
}

// A notice kept for the process that no instance has shown yet goes once a later settling has put
// the file back: it would name a kept file that is no longer there.
TEST(ChangeRecovery, ANoticeNotYetShownGoesOnceALaterSettlingPutsTheFileBack)
{
    Fixture f;
    const auto oldBytes = f.warm().loadFileAsString();
    ASSERT_FALSE(runKilledAt(f, changes[1], 3));
    {
        const ScopedUndeletableFile stuck(f.warm());
        if (!stuck.isActive())
            GTEST_SKIP() << "the preset cannot be made unreplaceable here";
        PresetStore first;
        first.initialise(f.factory, f.user);
        ASSERT_NE(f.warm().loadFileAsString(), oldBytes);
    }
    PresetStore later;
    later.initialise(f.factory, f.user);
    ASSERT_EQ(f.warm().loadFileAsString(), oldBytes);
    EXPECT_TRUE(later.takeRecoveryNotices().isEmpty());
}

// The preset root made again for a change, with a parent that went with it, is as durable as every
// folder the change makes: each is synced in its parent, from the top down, before the commit.
TEST(ChangeRecovery, APresetRootMadeAgainForAChangeIsSyncedInItsParentBeforeTheCommit)
{
    Fixture f;
    const auto program = f.home.presets().getParentDirectory();
    ASSERT_TRUE(program.deleteRecursively());
    syncsSeen.clear();
    watchedJournals = f.store.journalFolder();
    setFolderSyncObserver(noteSync);
    const bool saved = changes[0].run(f);
    setFolderSyncObserver(nullptr);
    ASSERT_TRUE(saved);

    const auto placeOf = [](const juce::File& folder)
    {
        for (size_t i = 0; i < syncsSeen.size(); ++i)
            if (syncsSeen[i].folder == folder.getFullPathName() && !syncsSeen[i].committed)
                return static_cast<int>(i);
        return -1;
    };
    const int programsParent = placeOf(program.getParentDirectory());
    const int rootsParent = placeOf(program);
    EXPECT_GE(programsParent, 0);
    EXPECT_GT(rootsParent, programsParent);
}

namespace
{
// The file, unreadable to every other process for the lifetime of the object (the superuser
// included): a process of its own holds a write lease on it, which an open that does not wait
// cannot break.
class ScopedUnreadableFile
{
  public:
    explicit ScopedUnreadableFile(const juce::File& file)
    {
        int ready[2] = {};
        if (::pipe(ready) != 0)
            return;
        holder = ::fork();
        if (holder == 0)
        {
            // A broken lease is told by SIGIO, which would end the holder.
            ::signal(SIGIO, SIG_IGN);
            const int fd = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
            const char leased = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 1 : 0;
            [[maybe_unused]] const auto told = ::write(ready[1], &leased, 1);
            ::pause();
            ::_exit(0);
        }
        char leased = 0;
        active = holder > 0 && ::read(ready[0], &leased, 1) == 1 && leased == 1;
        ::close(ready[0]);
        ::close(ready[1]);
    }

    ~ScopedUnreadableFile()
    {
        if (holder <= 0)
            return;
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    }

    // False when no lease can be had here.
    bool isActive() const { return active; }

    ScopedUnreadableFile(const ScopedUnreadableFile&) = delete;
    ScopedUnreadableFile& operator=(const ScopedUnreadableFile&) = delete;

  private:
    pid_t holder = -1;
    bool active = false;
};
} // namespace

// A settling cannot tell what a file it cannot read holds: a file the change made may be its own
// bytes or another writer's since. Its step is not settled: the journal and the file stay, and a
// later settling that can read it puts it right.
TEST(ChangeRecovery, AFileThatCannotBeReadWhereAStepWroteIsNotSettledUntilItCanBe)
{
    Fixture f;
    // Named so that no reading of the presets opens it (which would wait for the lease to break).
    const auto half = f.warm().getSiblingFile("notes.txt");
    const auto child = ::fork();
    if (child == 0)
    {
        // A change that wrote a new file, killed before its commit.
        FileTransaction change(f.store.journalFolder());
        ::_exit(change.writeFile(half, "half", 4) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(half.existsAsFile());
    const auto journals = [&f] { return f.store.journalFolder().findChildFiles(juce::File::findFiles, false, "*"); };
    ASSERT_EQ(journals().size(), 1);
    {
        const ScopedUnreadableFile unreadable(half);
        if (!unreadable.isActive())
            GTEST_SKIP() << "no lease can be had on the file here";
        PresetStore next;
        next.initialise(f.factory, f.user);
        EXPECT_TRUE(half.existsAsFile());
        EXPECT_EQ(journals().size(), 1);
    }
    PresetStore later;
    later.initialise(f.factory, f.user);
    EXPECT_FALSE(half.exists());
    EXPECT_FALSE(f.store.journalFolder().exists());
}

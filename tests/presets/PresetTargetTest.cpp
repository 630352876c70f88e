/*
 * Checks that PresetTarget, resolved from a library, bank and name location, acts on exactly the
 * preset file it was located from. The fixture builds user libraries A and B, each with a bank
 * holding "Pad", writes them and re-reads the store. onDisk reads a second, fresh store, so
 * results are judged by what the files say rather than by the fixture's store. Each test locates
 * targets first, then changes the disk or the store, then calls remove or replaceMetadata and
 * checks the Outcome, the files and the trash. Every refusal (factory preset, changed or gone
 * file, taken name, unusable trash) must leave the files as they were.
 */
#include "presets/PresetTarget.h"
#include "JucePrinters.h"
#include "TemporaryHome.h"
#include "presets/PresetNavigation.h"
#include "presets/PresetSaver.h"
#include "support/PresetStoreBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace storebuilder;

namespace
{
class PresetTargetTest : public ::testing::Test
{
  protected:
    TemporaryHome home;
    // Members initialise in declaration order, so home must stay declared above these two, which
    // ask it for its presets folder.
    juce::File factory = home.presets().getChildFile("Factory");
    juce::File user = home.presets().getChildFile("User");
    PresetStore store;

    // Two user libraries that both hold a "Pad", written to disk and read back.
    void SetUp() override
    {
        // The store needs its factory and user folders before the builder can add libraries to it.
        store.initialise(factory, user);
        addBank(addLibrary(store, "A"), "Bank", {"Pad", "Lead"});
        addBank(addLibrary(store, "B"), "Bank", {"Pad"});
        ASSERT_TRUE(storebuilder::writeUserLibraries(store));
        // Initialising again drops the built libraries and reads back what was written, so every
        // preset carries the file it came from, which the later tests compare.
        store.initialise(factory, user);
    }

    // A fresh store sees only what is on disk. contents gives one "library|bank|name" string per
    // preset, as the expectations show, and the case-sensitive sort makes the comparison
    // independent of listing order.
    juce::StringArray onDisk() const
    {
        PresetStore fresh;
        fresh.initialise(factory, user);
        auto names = contents(fresh);
        names.sort(false);
        return names;
    }
};
} // namespace

TEST_F(PresetTargetTest, LocatesWhatALocationLoads)
{
    const auto b = PresetTarget::locate(store, {"B", "Bank", "Pad"});
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->library, "B");
    EXPECT_FALSE(b->isFactory);
    // find resolves the target to the same Preset object as walking the store by names, so it is
    // B's Pad, not A's.
    EXPECT_EQ(b->find(store), store.findLibrary("B")->findBank("Bank")->findPreset("Pad"));

    const auto init = PresetTarget::locate(store, {"Factory", "Default", "Init"});
    ASSERT_TRUE(init.has_value());
    EXPECT_TRUE(init->isFactory);

    // Names match by case: "pad" finds nothing.
    EXPECT_FALSE(PresetTarget::locate(store, {"B", "Bank", "pad"}).has_value());
    // The factory's Default bank is not reachable under the library name "User".
    EXPECT_FALSE(PresetTarget::locate(store, {"User", "Default", "Init"}).has_value());
    // With both libraries holding "Pad", firstNamed takes A's, the first in the store's order.
    EXPECT_EQ(PresetTarget::firstNamed(store, "Pad")->library, "A");
}

TEST_F(PresetTargetTest, DeleteRemovesTheChosenPresetNotTheFirstOfItsName)
{
    const auto target = PresetTarget::locate(store, {"B", "Bank", "Pad"});
    ASSERT_TRUE(target.has_value());

    EXPECT_EQ(target->remove(store).outcome, PresetTarget::Outcome::done);

    // Only B's Pad is gone; A's Pad of the same name stays.
    EXPECT_EQ(onDisk(), juce::StringArray("A|Bank|Lead", "A|Bank|Pad", "Factory|Default|Init"));
    // The file is in the trash, not gone for good.
    EXPECT_TRUE(home.trashFiles().getChildFile("Pad.preset").existsAsFile());
}

TEST_F(PresetTargetTest, FailuresChangeNothing)
{
    const auto factoryInit = PresetTarget::locate(store, {"Factory", "Default", "Init"});
    // Factory presets are refused for both actions.
    EXPECT_EQ(factoryInit->remove(store).outcome, PresetTarget::Outcome::factoryPreset);
    EXPECT_EQ(factoryInit->replaceMetadata(store, PresetMetadata()).outcome, PresetTarget::Outcome::factoryPreset);

    // Changed on disk meanwhile (another instance saved over it): left as the other one wrote it.
    const auto pad = PresetTarget::locate(store, {"A", "Bank", "Pad"});
    // User presets lie at <library>.library/<bank>.bank/<name>.preset below the user folder.
    const auto padFile = user.getChildFile("A.library/Bank.bank/Pad.preset");
    auto theirs = Preset::readFromFile(padFile);
    theirs.metadata.author = "Other";
    // Written after pad was located, so the file no longer matches what the target saw and both
    // actions must refuse.
    ASSERT_TRUE(theirs.writeToFile(padFile));
    const auto theirText = padFile.loadFileAsString();
    EXPECT_EQ(pad->remove(store).outcome, PresetTarget::Outcome::changedOnDisk);
    auto edited = theirs.metadata;
    edited.author = "Mine";
    EXPECT_EQ(pad->replaceMetadata(store, edited).outcome, PresetTarget::Outcome::changedOnDisk);
    // Neither refusal touched the file.
    EXPECT_EQ(padFile.loadFileAsString(), theirText);
    EXPECT_EQ(PresetTarget::locate(store, {"A", "Bank", "Pad"})->find(store)->metadata.author, "Other");

    // Gone meanwhile.
    const auto lead = PresetTarget::locate(store, {"A", "Bank", "Lead"});
    // Moving the file out of its bank while the target is held makes it gone; it is moved back
    // afterwards so the final listing can check that all presets survived.
    ASSERT_TRUE(user.getChildFile("A.library/Bank.bank/Lead.preset").moveFileTo(home.folder().getChildFile("Lead")));
    EXPECT_EQ(lead->remove(store).outcome, PresetTarget::Outcome::presetGone);
    EXPECT_EQ(lead->replaceMetadata(store, PresetMetadata()).outcome, PresetTarget::Outcome::presetGone);
    ASSERT_TRUE(home.folder().getChildFile("Lead").moveFileTo(user.getChildFile("A.library/Bank.bank/Lead.preset")));

    // A user library of the same name as a factory library is not the factory one.
    auto shadow = *factoryInit;
    // With isFactory false the same location is looked for among user libraries, where no
    // "Factory" library exists, so it is gone rather than refused as factory.
    shadow.isFactory = false;
    EXPECT_EQ(shadow.remove(store).outcome, PresetTarget::Outcome::presetGone);

    // After every refusal the disk still lists all four presets.
    EXPECT_EQ(onDisk(), juce::StringArray("A|Bank|Lead", "A|Bank|Pad", "B|Bank|Pad", "Factory|Default|Init"));
}

TEST_F(PresetTargetTest, MetadataEditRenamesTheChosenPresetOnDisk)
{
    const auto target = PresetTarget::locate(store, {"B", "Bank", "Pad"});
    auto edited = target->find(store)->metadata;
    edited.name = "Soft Pad";
    edited.author = "Di";

    // replaceMetadata with a new name writes the preset under a file named after it in the same
    // bank and reports that file.
    const auto result = target->replaceMetadata(store, edited);
    EXPECT_EQ(result.outcome, PresetTarget::Outcome::done);

    EXPECT_EQ(onDisk(), juce::StringArray("A|Bank|Lead", "A|Bank|Pad", "B|Bank|Soft Pad", "Factory|Default|Init"));
    EXPECT_EQ(result.file, user.getChildFile("B.library/Bank.bank/Soft Pad.preset"));
    // The old target names "Pad", which B's bank no longer holds, so it finds nothing.
    EXPECT_EQ(target->find(store), nullptr);
    EXPECT_EQ(PresetTarget::locate(store, {"B", "Bank", "Soft Pad"})->find(store)->metadata.author, "Di");
    // Replacing moved exactly one file into the trash.
    EXPECT_EQ(home.trashFiles().getNumberOfChildFiles(juce::File::findFiles), 1);
}

TEST_F(PresetTargetTest, AnUnwritableTrashReportsTheFailure)
{
    const auto target = PresetTarget::locate(store, {"A", "Bank", "Lead"});
    // Making the info folder's path a plain file means no trash record can be written there, so
    // remove must fail.
    ASSERT_TRUE(home.trashInfo().getParentDirectory().createDirectory());
    ASSERT_TRUE(home.trashInfo().replaceWithText("not a folder"));

    EXPECT_EQ(target->remove(store).outcome, PresetTarget::Outcome::writeFailed);
    // The preset is still in the store after the failed removal.
    EXPECT_NE(target->find(store), nullptr);
}

TEST_F(PresetTargetTest, ARenameOntoANameItsBankHoldsIsRefusedAndWritesNothing)
{
    const auto before = onDisk();
    const auto lead = PresetTarget::locate(store, {"A", "Bank", "Lead"});
    auto edited = lead->find(store)->metadata;
    edited.name = "Pad";
    edited.author = "Di";

    // A's bank already holds "Pad", so renaming Lead onto it is refused.
    EXPECT_EQ(lead->replaceMetadata(store, edited).outcome, PresetTarget::Outcome::nameTaken);

    EXPECT_EQ(lead->find(store)->metadata.name, "Lead");
    // The author edit in the same call is not applied either.
    EXPECT_EQ(lead->find(store)->metadata.author, "");
    EXPECT_EQ(onDisk(), before);

    // The name of a preset in another bank is free, and so is the preset's own.
    const auto pad = PresetTarget::locate(store, {"B", "Bank", "Pad"});
    auto renamed = pad->find(store)->metadata;
    renamed.name = "Lead";
    // Lead is free in B's bank, since only A's bank holds it.
    EXPECT_EQ(pad->replaceMetadata(store, renamed).outcome, PresetTarget::Outcome::done);
    edited.name = "Lead";
    // Keeping a preset's own name with other fields changed is not a clash.
    EXPECT_EQ(lead->replaceMetadata(store, edited).outcome, PresetTarget::Outcome::done);
    EXPECT_EQ(onDisk(), juce::StringArray("A|Bank|Lead", "A|Bank|Pad", "B|Bank|Lead", "Factory|Default|Init"));
}

TEST_F(PresetTargetTest, PresetsSharingAnIdAreEachActedOnAsChosen)
{
    // A preset file copied by hand and renamed carries the id of the one it was copied from.
    const auto bank = user.getChildFile("A.library/Bank.bank");
    // The twin keeps Pad's id and data but is written under a new name and file.
    auto twin = Preset::readFromFile(bank.getChildFile("Pad.preset"));
    twin.metadata.name = "Pad Twin";
    ASSERT_TRUE(twin.writeToFile(bank.getChildFile("Pad Twin.preset")));
    const auto withTwin = onDisk();

    // Whichever of the two the bank lists first, the chosen one is edited, overwritten and deleted.
    for (const juce::String chosen : {"Pad", "Pad Twin"})
    {
        SCOPED_TRACE(chosen);
        const juce::String other = chosen == "Pad" ? "Pad Twin" : "Pad";
        // Re-reading each round picks up the twin and whatever the previous round put back.
        store.initialise(factory, user);
        const auto target = PresetTarget::locate(store, {"A", "Bank", chosen});
        ASSERT_TRUE(target.has_value());
        ASSERT_EQ(target->find(store)->metadata.name, chosen);

        auto edited = target->find(store)->metadata;
        edited.author = "Di";
        ASSERT_EQ(target->replaceMetadata(store, edited).outcome, PresetTarget::Outcome::done);

        PresetSaver saver(store);
        // presetOverwrittenBy tells the saver which existing preset the save replaces; passing it
        // on makes save write over the chosen file rather than add another.
        const auto overwrite = saver.presetOverwrittenBy("A", "Bank", chosen);
        PresetData patch;
        patch.globalSettings.setProperty("bpm", 99.0, nullptr);
        ASSERT_EQ(saver.save({chosen, "A", "Bank", std::nullopt, overwrite}, patch).outcome,
                  PresetSaver::Outcome::saved);

        PresetStore fresh;
        fresh.initialise(factory, user);
        // Read back through a fresh store, the chosen preset carries both the metadata edit and
        // the saved bpm, while its twin of the same id keeps an empty author and another bpm.
        const auto* saved = fresh.findUserLibrary("A")->findBank("Bank")->findPreset(chosen);
        const auto* untouched = fresh.findUserLibrary("A")->findBank("Bank")->findPreset(other);
        ASSERT_NE(saved, nullptr);
        ASSERT_NE(untouched, nullptr);
        EXPECT_EQ(saved->metadata.author, "Di");
        EXPECT_EQ(patchOf(*saved).getBpm(), 99.0);
        EXPECT_EQ(untouched->metadata.author, "");
        EXPECT_NE(patchOf(*untouched).getBpm(), 99.0);
        // The listing is unchanged: the edit and the save wrote in place, adding and losing no
        // file.
        EXPECT_EQ(onDisk(), withTwin);

        const auto trashed = home.trashFiles().getNumberOfChildFiles(juce::File::findFiles);
        // Located anew after the edits; removal trashes one file and drops only the chosen name.
        ASSERT_EQ(PresetTarget::locate(store, {"A", "Bank", chosen})->remove(store).outcome, PresetTarget::Outcome::done);
        auto left = withTwin;
        left.removeString("A|Bank|" + chosen);
        EXPECT_EQ(onDisk(), left);
        EXPECT_EQ(home.trashFiles().getNumberOfChildFiles(juce::File::findFiles), trashed + 1);

        // Put back for the other round, as it was.
        twin.metadata.name = chosen;
        // The twin object still holds the original author and data, written back under the chosen
        // name so the next round starts from the same files.
        ASSERT_TRUE(twin.writeToFile(bank.getChildFile(chosen + ".preset")));
    }
}

TEST_F(PresetTargetTest, ATargetKeptWhileItsPresetWasRenamedActsOnNothingElse)
{
    // A twin of A's Pad, sharing its id, listed after it.
    const auto bank = user.getChildFile("A.library/Bank.bank");
    auto twin = Preset::readFromFile(bank.getChildFile("Pad.preset"));
    twin.metadata.name = "Twin";
    ASSERT_TRUE(twin.writeToFile(bank.getChildFile("Twin.preset")));
    // reload makes the store list the new file.
    store.reload();

    // An open browser keeps the twin's target; the preset bar renames the twin meanwhile.
    const auto kept = PresetTarget::locate(store, {"A", "Bank", "Twin"});
    auto renamed = kept->find(store)->metadata;
    renamed.name = "Renamed";
    // A second target, as the preset bar would hold, renames the twin; kept still names "Twin".
    ASSERT_EQ(PresetTarget::locate(store, {"A", "Bank", "Twin"})->replaceMetadata(store, renamed).outcome,
              PresetTarget::Outcome::done);

    // No preset is named "Twin" any more, and kept does not fall back to Pad or Renamed through
    // the shared id.
    EXPECT_EQ(kept->remove(store).outcome, PresetTarget::Outcome::presetGone);
    EXPECT_EQ(kept->replaceMetadata(store, PresetMetadata()).outcome, PresetTarget::Outcome::presetGone);
    EXPECT_EQ(onDisk(), juce::StringArray("A|Bank|Lead", "A|Bank|Pad", "A|Bank|Renamed", "B|Bank|Pad",
                                          "Factory|Default|Init"));
}

TEST_F(PresetTargetTest, PresetsOfOneNameInOneBankAreEachTheirOwnRowAndTarget)
{
    // A preset file copied by hand keeps its name and id.
    const auto bank = user.getChildFile("A.library/Bank.bank");
    // The copy differs only in file name; its stored name and id are Pad's.
    ASSERT_TRUE(bank.getChildFile("Pad.preset").copyFileTo(bank.getChildFile("Pad copy.preset")));
    store.reload();

    juce::Array<PresetLocation> rows;
    // Rows compare equal by location even though their files differ, so this gathers both.
    for (const auto& row : presetnavigation::buildList(store))
        if (row == PresetLocation("A", "Bank", "Pad"))
            rows.add(row);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NE(rows[0].file, rows[1].file);
    // The two rows are listed next to each other.
    EXPECT_EQ(presetnavigation::indexOf(presetnavigation::buildList(store), rows[1]),
              presetnavigation::indexOf(presetnavigation::buildList(store), rows[0]) + 1);

    // Each row leads to its own file; stepping on from the second one leaves both behind.
    for (const auto& row : rows)
        EXPECT_EQ(PresetTarget::locate(store, row)->file, row.file);
    const auto list = presetnavigation::buildList(store);
    // nextIndex from the second row moves past both copies, not back to the first.
    EXPECT_NE(list[presetnavigation::nextIndex(list, rows[1])], rows[0]);

    const auto second = rows[1].file;
    // Removal goes by the row's file: the second file leaves and the first remains.
    ASSERT_EQ(PresetTarget::locate(store, rows[1])->remove(store).outcome, PresetTarget::Outcome::done);
    EXPECT_FALSE(second.exists());
    EXPECT_TRUE(rows[0].file.existsAsFile());
}

TEST_F(PresetTargetTest, AFileReplacedByOneOfTheSameSizeAndTimeIsSeenAsChanged)
{
    const auto pad = PresetTarget::locate(store, {"A", "Bank", "Pad"});
    const auto file = pad->file;
    struct stat old
    {
    };
    // The file's times before replacement, to be put back afterwards.
    ASSERT_EQ(::stat(file.getFullPathName().toRawUTF8(), &old), 0);

    // Another program puts a preset of another id in its place, as long, with the same time.
    auto text = file.loadFileAsString();
    // Index of the first id character, 6 being the length of uuid=".
    const int id = text.indexOf("uuid=\"") + 6;
    // One character is swapped, 'a' to 'b' and any other to 'a', so the text keeps its length but
    // differs.
    text = text.replaceSection(id, 1, text[id] == 'a' ? "b" : "a");
    const auto copy = file.getSiblingFile("copy");
    ASSERT_TRUE(copy.replaceWithText(text, false, false, nullptr));
    // Writing to a sibling and moving it over replaces the file as a whole, as another program
    // saving would.
    ASSERT_TRUE(copy.moveFileTo(file));
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    // Restoring access and modification times makes size and time equal to the stamp, as the
    // assertions below confirm.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
    const auto now = FileStamp::of(file);
    ASSERT_EQ(now.size, pad->stamp.size);
    ASSERT_EQ(now.modifiedNs, pad->stamp.modifiedNs);

    // remove still sees the change although size and time match, and leaves the new text in place.
    EXPECT_EQ(pad->remove(store).outcome, PresetTarget::Outcome::changedOnDisk);
    EXPECT_EQ(file.loadFileAsString(), text);
}

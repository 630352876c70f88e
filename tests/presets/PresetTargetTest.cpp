#include "presets/PresetTarget.h"
#include "JucePrinters.h"
#include "TemporaryHome.h"
#include "presets/PresetSaver.h"
#include "support/PresetStoreBuilder.h"

#include <gtest/gtest.h>

using namespace storebuilder;

namespace
{
class PresetTargetTest : public ::testing::Test
{
  protected:
    TemporaryHome home;
    juce::File factory = home.presets().getChildFile("Factory");
    juce::File user = home.presets().getChildFile("User");
    PresetStore store;

    // Two user libraries that both hold a "Pad", written to disk and read back.
    void SetUp() override
    {
        store.initialise(factory, user);
        addBank(addLibrary(store, "A"), "Bank", {"Pad", "Lead"});
        addBank(addLibrary(store, "B"), "Bank", {"Pad"});
        ASSERT_TRUE(store.saveUserLibraries());
        store.initialise(factory, user);
    }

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
    EXPECT_EQ(b->find(store), store.findLibrary("B")->findBank("Bank")->findPreset("Pad"));

    const auto init = PresetTarget::locate(store, {"Factory", "Default", "Init"});
    ASSERT_TRUE(init.has_value());
    EXPECT_TRUE(init->isFactory);

    EXPECT_FALSE(PresetTarget::locate(store, {"B", "Bank", "pad"}).has_value());
    EXPECT_FALSE(PresetTarget::locate(store, {"User", "Default", "Init"}).has_value());
    EXPECT_EQ(PresetTarget::firstNamed(store, "Pad")->library, "A");
}

TEST_F(PresetTargetTest, DeleteRemovesTheChosenPresetNotTheFirstOfItsName)
{
    const auto target = PresetTarget::locate(store, {"B", "Bank", "Pad"});
    ASSERT_TRUE(target.has_value());

    EXPECT_EQ(target->remove(store), PresetTarget::Outcome::done);

    EXPECT_EQ(onDisk(), juce::StringArray("A|Bank|Lead", "A|Bank|Pad", "Factory|Default|Init"));
    // The file is in the trash, not gone for good.
    EXPECT_TRUE(home.trashFiles().getChildFile("Pad.preset").existsAsFile());
}

TEST_F(PresetTargetTest, FailuresChangeNothing)
{
    const auto factoryInit = PresetTarget::locate(store, {"Factory", "Default", "Init"});
    EXPECT_EQ(factoryInit->remove(store), PresetTarget::Outcome::factoryPreset);
    EXPECT_EQ(factoryInit->replaceMetadata(store, PresetMetadata()), PresetTarget::Outcome::factoryPreset);

    // Gone meanwhile: a rescan gave the preset a new place, or it was deleted.
    const auto pad = PresetTarget::locate(store, {"A", "Bank", "Pad"});
    store.findLibrary("A")->findBank("Bank")->presets.remove(0);
    EXPECT_EQ(pad->remove(store), PresetTarget::Outcome::presetGone);
    EXPECT_EQ(pad->replaceMetadata(store, PresetMetadata()), PresetTarget::Outcome::presetGone);

    // A user library of the same name as a factory library is not the factory one.
    auto shadow = *factoryInit;
    shadow.isFactory = false;
    EXPECT_EQ(shadow.remove(store), PresetTarget::Outcome::presetGone);

    EXPECT_EQ(onDisk(), juce::StringArray("A|Bank|Lead", "A|Bank|Pad", "B|Bank|Pad", "Factory|Default|Init"));
}

TEST_F(PresetTargetTest, MetadataEditRenamesTheChosenPresetOnDisk)
{
    const auto target = PresetTarget::locate(store, {"B", "Bank", "Pad"});
    auto edited = target->find(store)->metadata;
    edited.name = "Soft Pad";
    edited.author = "Di";

    EXPECT_EQ(target->replaceMetadata(store, edited), PresetTarget::Outcome::done);

    EXPECT_EQ(onDisk(), juce::StringArray("A|Bank|Lead", "A|Bank|Pad", "B|Bank|Soft Pad", "Factory|Default|Init"));
    EXPECT_EQ(target->find(store)->metadata.author, "Di");
}

TEST_F(PresetTargetTest, AnUnwritableFolderReportsTheFailure)
{
    const auto target = PresetTarget::locate(store, {"A", "Bank", "Lead"});
    ASSERT_TRUE(user.deleteRecursively());
    ASSERT_TRUE(user.replaceWithText("not a folder"));

    EXPECT_EQ(target->remove(store), PresetTarget::Outcome::writeFailed);
}

TEST_F(PresetTargetTest, ARenameOntoANameItsBankHoldsIsRefusedAndWritesNothing)
{
    const auto before = onDisk();
    const auto lead = PresetTarget::locate(store, {"A", "Bank", "Lead"});
    auto edited = lead->find(store)->metadata;
    edited.name = "Pad";
    edited.author = "Di";

    EXPECT_EQ(lead->replaceMetadata(store, edited), PresetTarget::Outcome::nameTaken);

    EXPECT_EQ(lead->find(store)->metadata.name, "Lead");
    EXPECT_EQ(lead->find(store)->metadata.author, "");
    EXPECT_EQ(onDisk(), before);

    // The name of a preset in another bank is free, and so is the preset's own.
    const auto pad = PresetTarget::locate(store, {"B", "Bank", "Pad"});
    auto renamed = pad->find(store)->metadata;
    renamed.name = "Lead";
    EXPECT_EQ(pad->replaceMetadata(store, renamed), PresetTarget::Outcome::done);
    edited.name = "Lead";
    EXPECT_EQ(lead->replaceMetadata(store, edited), PresetTarget::Outcome::done);
    EXPECT_EQ(onDisk(), juce::StringArray("A|Bank|Lead", "A|Bank|Pad", "B|Bank|Lead", "Factory|Default|Init"));
}

TEST_F(PresetTargetTest, PresetsSharingAnIdAreEachActedOnAsChosen)
{
    // A preset file copied by hand and renamed carries the id of the one it was copied from.
    const auto bank = user.getChildFile("A.library/Bank.bank");
    auto twin = Preset::readFromFile(bank.getChildFile("Pad.preset"), false);
    twin.metadata.name = "Pad Twin";
    ASSERT_TRUE(twin.writeToFile(bank.getChildFile("Pad Twin.preset")));
    const auto withTwin = onDisk();

    // Whichever of the two the bank lists first, the chosen one is edited, overwritten and deleted.
    for (const juce::String chosen : {"Pad", "Pad Twin"})
    {
        SCOPED_TRACE(chosen);
        const juce::String other = chosen == "Pad" ? "Pad Twin" : "Pad";
        store.initialise(factory, user);
        const auto target = PresetTarget::locate(store, {"A", "Bank", chosen});
        ASSERT_TRUE(target.has_value());
        ASSERT_EQ(target->find(store)->metadata.name, chosen);

        auto edited = target->find(store)->metadata;
        edited.author = "Di";
        ASSERT_EQ(target->replaceMetadata(store, edited), PresetTarget::Outcome::done);

        PresetSaver saver(store);
        const auto overwrite = saver.presetOverwrittenBy("A", "Bank", chosen)->uuid;
        PresetData patch;
        patch.globalSettings.setProperty("bpm", 99.0, nullptr);
        ASSERT_EQ(saver.save({chosen, "A", "Bank", std::nullopt, overwrite}, patch).outcome,
                  PresetSaver::Outcome::saved);

        PresetStore fresh;
        fresh.initialise(factory, user);
        const auto* saved = fresh.findUserLibrary("A")->findBank("Bank")->findPreset(chosen);
        const auto* untouched = fresh.findUserLibrary("A")->findBank("Bank")->findPreset(other);
        ASSERT_NE(saved, nullptr);
        ASSERT_NE(untouched, nullptr);
        EXPECT_EQ(saved->metadata.author, "Di");
        EXPECT_EQ(saved->data.getBpm(), 99.0);
        EXPECT_EQ(untouched->metadata.author, "");
        EXPECT_NE(untouched->data.getBpm(), 99.0);
        EXPECT_EQ(onDisk(), withTwin);

        const auto trashed = home.trashFiles().getNumberOfChildFiles(juce::File::findFiles);
        ASSERT_EQ(PresetTarget::locate(store, {"A", "Bank", chosen})->remove(store), PresetTarget::Outcome::done);
        auto left = withTwin;
        left.removeString("A|Bank|" + chosen);
        EXPECT_EQ(onDisk(), left);
        EXPECT_EQ(home.trashFiles().getNumberOfChildFiles(juce::File::findFiles), trashed + 1);

        // Put back for the other round, as it was.
        twin.metadata.name = chosen;
        ASSERT_TRUE(twin.writeToFile(bank.getChildFile(chosen + ".preset")));
    }
}

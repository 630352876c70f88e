/*
 * Checks how PresetFilter narrows the store into the browser's list and which bank names it
 * offers, and how columnEntries lays such a list out in columns. The fixture store holds two
 * libraries named "Factory" and one named "Mine", with an "Init" preset in two banks. Each row is
 * compared as "Library|Bank|Preset" through names(). Every list starts with a single Init row, and
 * when no Init passes the filter that row reads "User|Default|Init".
 */
#include "ui/browser/PresetFilter.h"
#include "JucePrinters.h"
#include "support/PresetStoreBuilder.h"

#include <gtest/gtest.h>

using namespace storebuilder;

namespace
{
class PresetFilterTest : public ::testing::Test
{
  protected:
    PresetStore store;

    void SetUp() override
    {
        auto& factory = addLibrary(store, "Factory", true);
        auto& pads = addBank(factory, "Pads");
        pads.presets.add(preset("Glass", "Pad", {"Bright", "Airy"}));
        pads.presets.add(preset("Init"));
        addBank(factory, "Bass").presets.add(preset("sub", "Bass", {"dark"}));

        auto& mine = addLibrary(store, "Mine");
        auto& keys = addBank(mine, "Keys");
        keys.presets.add(preset("Organ", "Keys", {"bright"}));
        keys.presets.add(preset("Init"));
        addBank(mine, "Pads").presets.add(preset("Air", "Pad", {"airy", "dark"}));

        // A second library of the same name as the first.
        addBank(addLibrary(store, "Factory"), "Extra").presets.add(preset("Bell", "Keys"));
    }

    juce::StringArray listFor(const PresetFilter& filter) const { return names(filter.buildList(store)); }
};
} // namespace

TEST_F(PresetFilterTest, WithoutFiltersListsEveryPresetAfterOneInitRow)
{
    // The last "Init" in store order names the row.
    EXPECT_EQ(listFor({}), juce::StringArray("Mine|Keys|Init", "Mine|Pads|Air", "Factory|Extra|Bell",
                                             "Factory|Pads|Glass", "Mine|Keys|Organ", "Factory|Bass|sub"));
}

TEST_F(PresetFilterTest, LibrariesMatchByNameBanksAndCategoriesWidenDescriptorsNarrow)
{
    PresetFilter byLibrary;
    byLibrary.library = "Factory";
    // Matching by name takes in both "Factory" libraries, so "Extra|Bell" is listed, and the Init
    // row comes from Factory.
    EXPECT_EQ(listFor(byLibrary),
              juce::StringArray("Factory|Pads|Init", "Factory|Extra|Bell", "Factory|Pads|Glass", "Factory|Bass|sub"));

    PresetFilter twoBanks;
    twoBanks.banks = {"Keys", "Bass"};
    // Two banks widen the list: a preset from either of them passes.
    EXPECT_EQ(listFor(twoBanks), juce::StringArray("Mine|Keys|Init", "Mine|Keys|Organ", "Factory|Bass|sub"));

    PresetFilter twoCategories;
    twoCategories.categories = {"Pad", "Bass"};
    // Neither Init preset has a category, so the Init row falls back to the default location.
    EXPECT_EQ(listFor(twoCategories),
              juce::StringArray("User|Default|Init", "Mine|Pads|Air", "Factory|Pads|Glass", "Factory|Bass|sub"));

    PresetFilter twoDescriptors;
    twoDescriptors.descriptors = {"AIRY", "Dark"};
    // Each descriptor must be present, matched regardless of case: "Air" has both, "Glass" lacks
    // "Dark" and "sub" lacks "Airy".
    EXPECT_EQ(listFor(twoDescriptors), juce::StringArray("User|Default|Init", "Mine|Pads|Air"));

    PresetFilter gone;
    gone.library = "Nowhere";
    // An unknown library leaves nothing but the fallback Init row.
    EXPECT_EQ(listFor(gone), juce::StringArray("User|Default|Init"));
}

TEST_F(PresetFilterTest, BankChoicesFollowTheLibrary)
{
    // With no library, bank names come once each in first-seen order, so "Pads" in two libraries
    // appears only once.
    EXPECT_EQ(PresetFilter::bankNames(store, {}), juce::StringArray("Pads", "Bass", "Keys", "Extra"));
    EXPECT_EQ(PresetFilter::bankNames(store, "Factory"), juce::StringArray("Pads", "Bass"));
    EXPECT_TRUE(PresetFilter::bankNames(store, "Nowhere").isEmpty());
}

// Seven entries in three columns need three rows, filled row by row: column 0 takes entries 0, 3
// and 6, and columns 1 and 2 end with an empty filler.
TEST(PresetColumns, ReadRowByRowWithEmptyFillers)
{
    juce::Array<PresetLocation> list;
    for (const auto* n : {"Init", "a", "b", "c", "d", "e", "f"})
        list.add({"L", "B", n});

    const char* expected[3][3] = {{"Init", "c", "f"}, {"a", "d", ""}, {"b", "e", ""}};
    for (int column = 0; column < 3; ++column)
    {
        const auto entries = columnEntries(list, column);
        ASSERT_EQ(entries.size(), 3);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(entries[row].preset, expected[column][row]) << column << "/" << row;
    }
    EXPECT_TRUE(columnEntries(list, 2)[2].isEmpty());
    // A single entry still gives column 1 one row, an empty filler.
    EXPECT_EQ(columnEntries({list[0]}, 1).size(), 1);
}

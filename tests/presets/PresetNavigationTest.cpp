/*
 * Tests presetnavigation: buildList orders every preset, factory included, by preset name, then
 * library, then bank, ignoring case; nextIndex and previousIndex step through a location list with
 * wrap-around.
 */
#include "presets/PresetNavigation.h"
#include "JucePrinters.h"
#include "support/PresetStoreBuilder.h"

#include <gtest/gtest.h>

using namespace storebuilder;

TEST(PresetNavigation, ListsEveryPresetByNameThenLibraryThenBankIgnoringCase)
{
    PresetStore store;
    addBank(addLibrary(store, "Zed", true), "b", {"pad", "Bass"});
    addBank(addLibrary(store, "alpha"), "Two", {"arp", "Bass"});
    addBank(addLibrary(store, "alpha"), "one", {"Bass"});

    // Among the "Bass" presets, "alpha|one" precedes "alpha|Two" since "one" sorts before "Two"
    // ignoring case.
    EXPECT_EQ(names(presetnavigation::buildList(store)),
              juce::StringArray("alpha|Two|arp", "alpha|one|Bass", "alpha|Two|Bass", "Zed|b|Bass", "Zed|b|pad"));
}

TEST(PresetNavigation, StepsWrapAroundAndStartFromTheEndsOutsideTheList)
{
    juce::Array<PresetLocation> list;
    for (const auto* name : {"a", "b", "c", "b"})
        list.add({"L", "B", name});
    struct Case
    {
        const char* current;
        int next;
        int previous;
    };
    // "b" is at indices 1 and 3; its steps (2 and 0) follow the first match. A missing location
    // starts at index 0 forward and at the last index backward.
    const Case cases[] = {{"a", 1, 3}, {"b", 2, 0}, {"c", 3, 1}, {"missing", 0, 3}};
    for (const auto& c : cases)
    {
        const PresetLocation current("L", "B", c.current);
        EXPECT_EQ(presetnavigation::nextIndex(list, current), c.next) << c.current;
        EXPECT_EQ(presetnavigation::previousIndex(list, current), c.previous) << c.current;
    }
    // The same names in another library are another location.
    EXPECT_EQ(presetnavigation::nextIndex(list, PresetLocation("l", "B", "c")), 0);

    // An empty list gives -1 in both directions.
    EXPECT_EQ(presetnavigation::nextIndex({}, {}), -1);
    EXPECT_EQ(presetnavigation::previousIndex({}, {}), -1);
}

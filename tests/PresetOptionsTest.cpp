/*
 * Tests the PresetOptions singleton, which loads category and descriptor word lists from
 * categories.json and descriptors.json in a given folder, and the free function
 * readJsonStringArray beneath it. Every load replaces both lists, and a list whose file is missing
 * or malformed becomes empty. The instance is shared by every test in the process, so each test
 * loads its own folder before checking, and one test loads from several threads at once.
 */
#include <gtest/gtest.h>

#include "JucePrinters.h"

#include "presets/PresetOptions.h"

#include <thread>

namespace
{
// Builds a temporary folder like the one in the preset file tests. write replaces a file's text
// and ignores whether that succeeds.
struct ResourcesFolder
{
    juce::TemporaryFile temp{"", juce::TemporaryFile::useHiddenFile};
    juce::File folder = temp.getFile();
    ResourcesFolder() { folder.createDirectory(); }
    ~ResourcesFolder() { folder.deleteRecursively(); }

    void write(const char* name, const juce::String& text) { folder.getChildFile(name).replaceWithText(text); }
};
} // namespace

TEST(PresetOptions, ReadsTheWordListsAndLeavesBadOnesEmpty)
{
    struct Case
    {
        juce::String json;
        juce::StringArray expected;
    };
    // Array elements that are not strings are turned into text: 7 becomes "7", null becomes "" and
    // true becomes "1". Empty and duplicate entries are kept. Anything other than an object with a
    // "categories" array under that exact-case key gives an empty list, including invalid or empty
    // text.
    const Case cases[] = {
        {R"({"categories": ["Bass", "Lead", "Pad"]})", {"Bass", "Lead", "Pad"}},
        {R"({"other": 1, "categories": ["A", 7, null, true, "", "A"]})", {"A", "7", "", "1", "", "A"}},
        {R"(["Bass"])", {}},
        {R"({"categories": "Bass"})", {}},
        {R"({"Categories": ["Bass"]})", {}},
        {"{ not json", {}},
        {"", {}},
    };

    for (const auto& c : cases)
    {
        ResourcesFolder resources;
        resources.write("categories.json", c.json);
        resources.write("descriptors.json", R"({"descriptors": ["warm"]})");
        // Descriptors are checked each time to show that a bad categories file does not spill into
        // the other list.
        PresetOptions::getInstance().load(resources.folder);
        EXPECT_EQ(PresetOptions::getInstance().getCategories(), c.expected) << c.json;
        EXPECT_EQ(PresetOptions::getInstance().getDescriptors(), juce::StringArray({"warm"}));
    }
}

TEST(PresetOptions, EveryLoadReplacesBothLists)
{
    ResourcesFolder resources;
    resources.write("categories.json", R"({"categories": ["Bass"]})");
    resources.write("descriptors.json", R"({"descriptors": ["dark", "bright"]})");
    auto& options = PresetOptions::getInstance();
    options.load(resources.folder);
    ASSERT_EQ(options.getDescriptors().size(), 2);

    resources.write("categories.json", R"({"categories": ["Keys", "Pad"]})");
    // A missing file empties its list instead of keeping the last one loaded, and a missing folder
    // empties both lists.
    resources.folder.getChildFile("descriptors.json").deleteFile();
    options.load(resources.folder);
    EXPECT_EQ(options.getCategories(), juce::StringArray({"Keys", "Pad"}));
    EXPECT_TRUE(options.getDescriptors().isEmpty());

    options.load(resources.folder.getChildFile("missing"));
    EXPECT_TRUE(options.getCategories().isEmpty());
}

TEST(PresetOptions, ReadJsonStringArrayLeavesTheListAloneOnFailure)
{
    ResourcesFolder resources;
    resources.write("bad.json", R"({"key": {"not": "an array"}})");
    juce::StringArray out{"kept"};
    // false is returned, and out left as it was, for a value that is an object rather than an
    // array, for a directory and for a default juce::File.
    EXPECT_FALSE(readJsonStringArray(resources.folder.getChildFile("bad.json"), "key", out));
    EXPECT_FALSE(readJsonStringArray(resources.folder, "key", out));
    EXPECT_FALSE(readJsonStringArray(juce::File(), "key", out));
    EXPECT_EQ(out, juce::StringArray({"kept"}));
}

// Two processors constructed on different threads load the shared lists at once; readers on a
// third thread always see one complete list.
TEST(PresetOptionsConcurrency, LoadsAndReadsFromSeveralThreads)
{
    ResourcesFolder first, second;
    first.write("categories.json", R"({"categories": ["a", "b"]})");
    second.write("categories.json", R"({"categories": ["c", "d"]})");
    auto& options = PresetOptions::getInstance();
    // The instance is shared with every other test: start from a known list.
    options.load(first.folder);

    std::atomic<bool> done{false};
    // Set by the reader if it ever sees a list that is neither of the two lists written, such as a
    // mixture of both.
    std::atomic<bool> torn{false};
    std::thread reader(
        [&]
        {
            while (!done)
            {
                const auto words = options.getCategories();
                if (!words.isEmpty() && words != juce::StringArray({"a", "b"}) &&
                    words != juce::StringArray({"c", "d"}))
                    torn = true;
            }
        });
    std::thread loaderA(
        [&]
        {
            for (int i = 0; i < 200; ++i)
                options.load(first.folder);
        });
    std::thread loaderB(
        [&]
        {
            for (int i = 0; i < 200; ++i)
                options.load(second.folder);
        });
    loaderA.join();
    loaderB.join();
    done = true;
    reader.join();

    EXPECT_FALSE(torn);
    // Whichever loader finished last, the list ends up with two words.
    EXPECT_EQ(options.getCategories().size(), 2);
}

TEST(PresetOptions, TheInstalledWordListsLoad)
{
    auto& options = PresetOptions::getInstance();
    options.load(juce::File(MORVANE_TEST_RESOURCES));
    EXPECT_TRUE(options.getCategories().contains("Bass"));
    EXPECT_FALSE(options.getDescriptors().isEmpty());
}

/*
 * Checks the version helpers used by the update check. Dotted texts are compared part by part as
 * numbers, so "1.10.0" is newer than "1.9.9" and missing trailing parts count as zero. The
 * server's JSON answer must be an object with a parseable "version" string. A "sha256" that is not
 * a 64-digit hex string is dropped rather than failing the answer. Deep nesting must come back as
 * no answer.
 */
#include "ui/editor/UpdateVersion.h"

#include <gtest/gtest.h>

TEST(UpdateVersion, ComparesDottedNumbersNumerically)
{
    struct Case
    {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"1.1.1", "1.1.1", 0},  {"1.2", "1.2.0", 0},    {"1.1.10", "1.1.9", 1},
        {"1.10.0", "1.9.9", 1}, {"2", "1.99.99", 1},    {"1.1.0", "1.1.1", -1},
        {"0.9", "1.1.1", -1},   {"01.1.1", "1.1.1", 0}, {"1.1.1.1", "1.1.1", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const auto a = parseVersion(c.a);
        const auto b = parseVersion(c.b);
        ASSERT_TRUE(a && b);
        const int order = compareVersions(*a, *b);
        // compareVersions only promises a sign, so any positive result, such as 5, folds to 1
        // before it is compared.
        EXPECT_EQ((order > 0) - (order < 0), c.order);
    }
}

TEST(UpdateVersion, RejectsTextsThatAreNoVersion)
{
    // Only bare digits and single dots pass: signs, spaces, suffixes, empty parts, a ten-digit
    // part and a nine-part text are all rejected.
    for (const char* text : {"", "1..1", ".1", "1.", "v1.2", "1.2-beta", " 1.2", "1.2 ", "-1.2", "+1", "1,2",
                             "1234567890.1", "1.2.3.4.5.6.7.8.9"})
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseVersion(text).has_value());
    }
}

TEST(UpdateVersion, ReadsTheServersAnswer)
{
    const juce::String hash = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789abcdef";
    const auto answer = parseLatestVersion(R"({"version": "1.2.0", "sha256": ")" + hash + R"("})");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->version, "1.2.0");
    EXPECT_EQ(answer->numbers, (std::vector<int>{1, 2, 0}));
    // The hash mixes upper and lower case digits, and the kept checksum is expected in lower case.
    EXPECT_EQ(answer->sha256, hash.toLowerCase());

    struct Case
    {
        const char* text;
        bool readable;
        bool hasChecksum;
    };
    const Case cases[] = {
        {R"({"version": "1.2.0"})", true, false},
        {R"({"version": "1.2.0", "sha256": "abc"})", true, false},
        {R"({"version": "1.2.0", "sha256": 12})", true, false},
        {R"({"version": "1.2.0", "sha256": "zz23456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"})", true,
         false},
        {R"(["1.2.0"])", false, false},
        {R"("1.2.0")", false, false},
        {"not json", false, false},
        {"", false, false},
        {R"({"sha256": "x"})", false, false},
        {R"({"version": 2})", false, false},
        {R"({"version": "1.2.0-rc1"})", false, false},
        {R"({"version": ""})", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto parsed = parseLatestVersion(c.text);
        EXPECT_EQ(parsed.has_value(), c.readable);
        if (parsed)
            EXPECT_EQ(parsed->sha256.isNotEmpty(), c.hasChecksum);
    }
}

TEST(UpdateVersion, SurvivesADeeplyNestedAnswer)
{
    // As deep as an answer within the size limit can nest.
    EXPECT_FALSE(parseLatestVersion(juce::String::repeatedString("[", 4096)).has_value());
    // Each level adds five characters, so 800 levels make a 4000-character text.
    EXPECT_FALSE(parseLatestVersion(juce::String::repeatedString("{\"a\":", 800)).has_value());
}

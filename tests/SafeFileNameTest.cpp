/*
 * Checks the preset file-name helpers: safeFileStem turns any text into a single file-name stem,
 * numberedFileName puts a copy number before the extension, and isDirectChildOf accepts a file
 * only when it sits straight inside the given folder.
 */
#include <gtest/gtest.h>

#include "JucePrinters.h"

#include "presets/SafeFileName.h"

TEST(SafeFileName, TurnsAnyNameIntoOneHarmlessFileName)
{
    struct Case
    {
        juce::String name;
        juce::String stem;
    };
    const Case cases[] = {
        {"Warm Pad", "Warm Pad"},
        {"A/B", "A_B"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {"../x", "_._x"},
        {"/tmp/x", "_tmp_x"},
        {"~x", "_x"},
        {".hidden", "_hidden"},
        {"..", "_."},
        {"  padded  ", "padded"},
        {"line\nbreak\t", "line_break"},
        {juce::String("del") + juce::String::charToString(0x7f), "del_"},
        {"", "Untitled"},
        {"   ", "Untitled"},
        {juce::CharPointer_UTF8("Gr\xc3\xbc\xc3\x9f"), juce::CharPointer_UTF8("Gr\xc3\xbc\xc3\x9f")},
    };
    // Separators, reserved and control characters each become "_". Only the first leading "." or
    // "~" is replaced, so "../x" gives "_._x" and ".." gives "_.". Outer whitespace is trimmed,
    // and a name left empty becomes "Untitled".
    for (const auto& c : cases)
        EXPECT_EQ(safeFileStem(c.name), c.stem) << c.name;

    // Long names are cut at a character boundary within the byte limit.
    const auto longName = juce::String::repeatedString(juce::CharPointer_UTF8("\xe2\x82\xac"), 100);
    const auto cut = safeFileStem(longName);
    // The stem must fit in 200 UTF-8 bytes and fall at most two bytes short of that, while staying
    // a prefix of the original name.
    EXPECT_LE(cut.getNumBytesAsUTF8(), 200u);
    EXPECT_GE(cut.getNumBytesAsUTF8(), 198u);
    EXPECT_TRUE(longName.startsWith(cut));

    // Copy 1 keeps the plain name, and later copies get " (n)" before the extension.
    EXPECT_EQ(numberedFileName("Pad", 1, ".preset"), "Pad.preset");
    EXPECT_EQ(numberedFileName("Pad", 3, ".preset"), "Pad (3).preset");
}

TEST(SafeFileName, DirectChildCheckRejectsPathsThatLeaveTheFolder)
{
    const juce::File folder("/data/User");
    EXPECT_TRUE(isDirectChildOf(folder.getChildFile("A.library"), folder));
    EXPECT_FALSE(isDirectChildOf(folder.getChildFile("../A.library"), folder));
    EXPECT_FALSE(isDirectChildOf(folder.getChildFile("A/B.library"), folder));
    EXPECT_FALSE(isDirectChildOf(juce::File("/tmp/x"), folder));
    // Against a default-constructed folder, the file is rejected.
    EXPECT_FALSE(isDirectChildOf(folder.getChildFile("x"), juce::File()));
}

/*
 * Unit tests for Input, the per-lane buffer that writers fill and an owner reads, plus the hex
 * colour parser and the PresetLocation value type. The Input tests follow the order of one run:
 * writers call frameForWriting or beginWholeRunWrite, the owner calls prepareForReading and then
 * reads with read, getValue, getStereoValue or getSum, and endRun closes the run. A frame holds
 * two floats per lane, left then right, so lane n's left sample sits at index 2n.
 */
#include "engine/ColourHex.h"
#include "engine/Input.h"

#include <gtest/gtest.h>

namespace
{
// Sets channel 0 of every lane, the global lane included, to 1, so sums count lanes: getSum(0, 0)
// then reaches 17.
Input filled(bool merging)
{
    Input in("Main", "M", merging, nullptr);
    for (int v = 0; v < numLanes; ++v)
        in.lanes[v][0] = 1.0f;
    return in;
}
} // namespace

TEST(Input, MergingReadsAddTheGlobalLane)
{
    const Input in = filled(true);
    // Merged voice 3 reads base 0 plus its own lane 1 plus the global lane 1, giving 2. Voice 16
    // is read as the global lane, which when merging reads the sum of all 17 lanes.
    EXPECT_EQ(in.getValue(0.0f, 3, 0), 2.0f);
    EXPECT_EQ(in.getValue(0.0f, 16, 0), 17.0f);
    EXPECT_EQ(in.getSum(0.0f, 0), 17.0f);
    // Unlike getValue, the stereo read of voice 16 gives only that lane's own 1 on the left and 0
    // on the right. Voice 3 gives 0.5 + 1 + 1 = 2.5 on the left and the untouched 0.25 on the
    // right.
    const auto s = in.getStereoValue({ 0.0f, 0.0f }, 16);
    EXPECT_EQ(s.left, 1.0f);
    EXPECT_EQ(s.right, 0.0f);
    const auto v3 = in.getStereoValue({ 0.5f, 0.25f }, 3);
    EXPECT_EQ(v3.left, 2.5f);
    EXPECT_EQ(v3.right, 0.25f);
}

TEST(Input, NonMergingReadsKeepVoicesApart)
{
    const Input in = filled(false);
    EXPECT_EQ(in.getValue(0.0f, 3, 0), 1.0f);
    EXPECT_EQ(in.getValue(0.0f, 16, 0), 1.0f);
    // getSum adds every lane whatever the merging flag, so it still gives 17.
    EXPECT_EQ(in.getSum(0.0f, 0), 17.0f);
}

TEST(Input, OutOfRangeVoicesAndChannelsReturnTheBase)
{
    const Input in = filled(true);
    // Voices outside 0 to 16, and channels outside 0 and 1, fall back to the base value instead of
    // reading any lane.
    for (int voice : { -1, 17, 1000 })
    {
        EXPECT_EQ(in.getValue(0.5f, voice, 0), 0.5f);
        const auto s = in.getStereoValue({ 0.5f, 0.5f }, voice);
        EXPECT_EQ(s.left, 0.5f);
        EXPECT_EQ(s.right, 0.5f);
    }
    EXPECT_EQ(in.getValue(0.5f, 3, 2), 0.5f);
    EXPECT_EQ(in.getSum(0.5f, 2), 0.5f);
    EXPECT_EQ(in.getSum(0.5f, -1), 0.5f);
}

TEST(Input, ClearZeroesEveryLane)
{
    Input in = filled(true);
    in.clear();
    EXPECT_EQ(in.getSum(0.0f, 0), 0.0f);
    EXPECT_EQ(in.getSum(0.0f, 1), 0.0f);
}

// A module computing a run in its own loop skips the lanes nothing can reach: a merging input's
// global lane reads the sum of all lanes, and its voice lanes hear the global lane.
TEST(Input, LanesReachedFollowWhatWasWrittenAndMerged)
{
    // Bit n of a mask stands for lane n.
    constexpr uint32_t voice3 = 1u << 3;
    constexpr uint32_t global = 1u << globalLane;
    struct Case
    {
        bool merging;
        uint32_t written;
        uint32_t reached;
    } cases[] = {
        {false, 0, 0},          {true, 0, 0},
        {false, voice3, voice3}, {true, voice3, voice3 | global},
        {false, global, global}, {true, global, Input::allLanes},
    };
    for (const auto& c : cases)
    {
        Input in("Main", "M", c.merging, nullptr);
        // With no write, the input must report no lane written and none reached.
        if (c.written != 0)
            in.frameForWriting(0, false, c.written);
        EXPECT_EQ(in.lanesReached(), c.reached) << c.merging << " " << c.written;
        EXPECT_EQ(in.isWritten(), c.written != 0);
    }
}

TEST(Input, LateContributionsOpenTheNextRun)
{
    Input in("Main", "M", false, nullptr);
    in.frameForWriting(0, false, 1u << 2)[4] = 1.0f;
    // Index 10 is lane 5's left sample.
    in.frameForWriting(4, true, 1u << 5)[10] = 2.0f; // one past a run of four
    EXPECT_EQ(in.read(0, 2, 0), 1.0f);

    // After endRun(4), only lane 5 counts as written. prepareForReading zeroes lane 2, which was
    // written only in the finished run, and lane 5 holds its 2 at frame 0 but not at frame 4.
    in.endRun(4);
    in.prepareForReading();
    EXPECT_EQ(in.lanesReached(), 1u << 5) << "only what arrived late is written in the next run";
    EXPECT_EQ(in.read(0, 5, 0), 2.0f);
    EXPECT_EQ(in.read(0, 2, 0), 0.0f) << "last run's lane reads as zeros once the owner reads";
    EXPECT_EQ(in.read(4, 5, 0), 0.0f);
    // With nothing written late, a second endRun leaves no lane written.
    in.endRun(4);
    EXPECT_FALSE(in.isWritten());
}

// Frames are not emptied after reading: the first writer of a run stores, later writers add, and
// a writer that adds one frame at a time, or the owner about to read, zeroes what a run left.
TEST(Input, LeftoversAreOverwrittenOrZeroedBeforeTheyCount)
{
    constexpr int length = 4;
    constexpr uint32_t lane1 = 1u << 1;
    constexpr uint32_t lane3 = 1u << 3;
    Input in("Main", "M", false, nullptr);
    auto fill = [&](uint32_t lanes, float value)
    {
        // The returned mask lists the lanes this writer is first to touch in the run. Those lanes
        // are stored and the rest are added to, so stale values from an earlier run are
        // overwritten rather than summed.
        const uint32_t fresh = in.beginWholeRunWrite(lanes, length);
        for (int f = 0; f < length; ++f)
            for (int lane = 0; lane < numLanes; ++lane)
                if ((lanes & (1u << lane)) != 0)
                {
                    float& x = in.frameData(f)[2 * lane];
                    x = (fresh & (1u << lane)) != 0 ? value : x + value;
                }
        return fresh;
    };

    EXPECT_EQ(fill(lane1 | lane3, 5.0f), lane1 | lane3);
    // Lane 3 was already written this run, so the mask is 0 and 5 + 1 makes 6.
    EXPECT_EQ(fill(lane3, 1.0f), 0u) << "a second writer adds";
    EXPECT_EQ(in.read(2, 3, 0), 6.0f);
    in.endRun(length);

    // Next run: lane 1 is written again, lane 3 by a per-frame writer, nothing else.
    EXPECT_EQ(fill(lane1, 2.0f), lane1);
    // The expected 0.5, not 6.5, shows that the per-frame writer zeroed the leftover 6 before
    // adding. prepareForReading then zeroes lane 3's other frames.
    in.frameForWriting(2, false, lane3)[6] += 0.5f;
    in.prepareForReading();
    for (int f = 0; f < length; ++f)
    {
        EXPECT_EQ(in.read(f, 1, 0), 2.0f);
        EXPECT_EQ(in.read(f, 3, 0), f == 2 ? 0.5f : 0.0f);
    }
    in.endRun(length);

    // A run nothing reaches reads zeros everywhere.
    in.prepareForReading();
    // With no lane written, every frame must read zero, up to and including index maxRunLength.
    in.takeFrame(1);
    EXPECT_EQ(in.lanes[1][0], 0.0f);
    for (int f = 0; f <= maxRunLength; ++f)
        for (int i = 0; i < Input::floatsPerInput; ++i)
            ASSERT_EQ(in.frame(f)[i], 0.0f) << f << " " << i;
}

TEST(ColourHex, ParsesTheAcceptedForms)
{
    struct Case { const char* text; juce::uint32 argb; };
    // Surrounding spaces and a '#' or 0x/0X prefix are accepted. Six digits give opaque RGB, and
    // eight are read as RRGGBBAA, so 11223380 becomes alpha 0x80 over 112233.
    const Case cases[] = {
        { "#46ff2e", 0xFF46FF2Eu },
        { "  #00d979  ", 0xFF00D979u },
        { "0x123456", 0xFF123456u },
        { "#0X123456", 0xFF123456u },
        { "11223380", 0x80112233u }, // RRGGBBAA
        { "808080", 0xFF808080u },
    };
    for (const auto& c : cases)
        EXPECT_EQ(colourFromHex(c.text).getARGB(), c.argb) << c.text;
    EXPECT_EQ(colourFromHexLiteral("#ffffff").getARGB(), 0xFFFFFFFFu);
}

TEST(ColourHex, SixDigitsRoundTripAsOpaque)
{
    // colourToHexString writes six lowercase digits and drops alpha, so 0x00123456 reads back as
    // opaque 0xFF123456.
    EXPECT_EQ(colourToHexString(juce::Colour(0xFFFF0000u)), "ff0000");
    EXPECT_EQ(colourToHexString(juce::Colour(0x00000A0Bu)), "000a0b");
    const auto back = colourFromHex(colourToHexString(juce::Colour(0x00123456u)));
    EXPECT_EQ(back.getARGB(), 0xFF123456u);
}

#include "engine/PresetLocation.h"

TEST(PresetLocation, StartsAtInitAndComparesAllThreeNames)
{
    // A default location is User / Default / Init, and names compare case-sensitively. Of these
    // cases, only the all-empty location counts as empty.
    PresetLocation a;
    EXPECT_EQ(a, PresetLocation("User", "Default", "Init"));
    EXPECT_FALSE(a.isEmpty());
    EXPECT_NE(a, PresetLocation("User", "Default", "init"));
    EXPECT_TRUE(PresetLocation("", "", "").isEmpty());
    EXPECT_FALSE(PresetLocation("", "", "x").isEmpty());
}

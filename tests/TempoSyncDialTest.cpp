/*
 * Tests the mapping between times, tempo divisions and notes, and the dials that show them. A
 * TempoSyncDial shows a division index, adding "*" when the model's value does not match the
 * division exactly and showing "Desynced" when that callback says so. The time, frequency and
 * frequency/note composites switch between their dials on right-clicks. Choosing a division writes
 * its length through the model setter, then reads the possibly clamped value back. At 120 BPM
 * index 8 is a quarter, which is 0.5 s or 2 Hz.
 */
#include "modules/TempoSync.h"
#include "support/UiTestSupport.h"
#include "ui/kit/FreqNoteTempoSyncDial.h"
#include "ui/kit/FreqTempoSyncDial.h"
#include "ui/kit/TimeTempoSyncDial.h"

#include <gtest/gtest.h>

namespace
{
const juce::ModifierKeys rightButton{juce::ModifierKeys::rightButtonModifier};

void rightClick(bma::ui::Dial& dial)
{
    dial.mouseDown(uitest::mouseEvent(dial, {5.0f, 5.0f}, rightButton));
}

juce::String secondLine(const bma::ui::Dial& dial)
{
    // The value text is a label line and a value line, and only the part after the first newline
    // is returned.
    return dial.getValueText().fromFirstOccurrenceOf("\n", false, false);
}

// A module time in seconds with a parameter's clamp.
struct TimeModel
{
    float seconds = 0.2f;
    float max = 5.0f;
    float bpm = 120.0f;
    juce::Array<bool> synced;

    // The setter clamps seconds to [0.001, max], and every sync toggle is recorded in synced, so
    // tests can check both what was written and the mode changes.
    void setUp(TimeTempoSyncDial& composite, std::function<bool()> isDesynced = {})
    {
        composite.setup([this] { return seconds; }, [this](float s) { seconds = juce::jlimit(0.001f, max, s); },
                        [this] { return bpm; }, [this](bool on) { synced.add(on); }, std::move(isDesynced));
    }
};
} // namespace

TEST(TempoDivisions, NearestDivisionOfATimeAtATempo)
{
    struct Case
    {
        float seconds, bpm;
        int division;
    };
    // A zero or negative tempo gives the same result as 120 BPM. A time that is too long maps to
    // the top index 15, and a negative time maps to 0.
    const Case cases[] = {
        {0.5f, 120.0f, 8},   {0.5f, 0.0f, 8},      {0.5f, -10.0f, 8},  {0.2f, 120.0f, 4}, {1.0f, 120.0f, 11},
        {10.0f, 120.0f, 15}, {1000.0f, 60.0f, 15}, {-1.0f, 120.0f, 0}, {3.5f, 60.0f, 13},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nearestTempoDivision(c.seconds, c.bpm), c.division) << c.seconds << " s at " << c.bpm;

    // A time set from a division is found again exactly.
    for (int i = 0; i < 16; ++i)
        for (float bpm : {60.0f, 90.0f, 133.0f})
            EXPECT_EQ(nearestTempoDivision(divisionSeconds(i, bpm), bpm), i);
}

TEST(TempoDivisions, FrequencyToNote)
{
    // 440 Hz maps to note 69. Results are clamped to [0, 135], and non-positive input gives 0.
    const std::pair<float, int> cases[] = {{440.0f, 69},     {0.0f, 0},    {-5.0f, 0},
                                           {100000.0f, 135}, {8.1758f, 0}, {261.63f, 60}};
    for (const auto& [hz, note] : cases)
        EXPECT_EQ(frequencyToNote(hz), note) << hz;
}

TEST(TempoSyncDials, TextShowsTheClampedDivisionWithMarkOrDesynced)
{
    int index = 20;
    bool marked = false;
    bool desynced = false;
    TempoSyncDial dial(noteDivisionTexts());
    dial.setup(
        "Rate", [&] { return index; }, [&](int i) { index = i; }, [&] { return desynced; }, [&] { return marked; });
    // The index 20 is above the top, so the dial shows the last division, 2/1. Likewise -3 shows
    // the first, 1/32.
    EXPECT_EQ(dial.getValueText(), "Rate\n2/1");

    index = -3;
    dial.setValueFromModel((float)index);
    EXPECT_EQ(dial.getValueText(), "Rate\n1/32");

    marked = true;
    dial.setValueFromModel(8.0f);
    EXPECT_EQ(dial.getValueText(), "Rate\n1/4*");
    desynced = true;
    dial.setValueFromModel(8.0f);
    EXPECT_EQ(dial.getValueText(), "Rate\nDesynced");

    // A user change writes the index straight through the setter.
    dial.setValue(5.0, juce::sendNotificationSync);
    EXPECT_EQ(index, 5);
}

TEST(TempoSyncDials, NoteDialNamesNoteAndOctave)
{
    int note = 69;
    NoteDial dial;
    dial.setupNote([&] { return note; }, [&](int n) { note = n; });
    EXPECT_EQ(dial.getValueText(), "Freq\nA4");
    dial.setValueFromModel(0.0f);
    EXPECT_EQ(dial.getValueText(), "Freq\nC-1");
    dial.setValueFromModel(135.0f);
    EXPECT_EQ(dial.getValueText(), "Freq\nD#10");
}

TEST(TimeTempoSyncDials, FreeTimeTexts)
{
    TimeModel model;
    TimeTempoSyncDial composite(1.0f, 5000.0f);
    model.setUp(composite);

    // Below 10 ms the text shows two decimals, from 10 ms it shows one, and from 1000 ms it
    // switches to seconds with two decimals.
    const std::pair<float, const char*> cases[] = {
        {9.99f, "9.99ms"}, {10.0f, "10.0ms"}, {999.9f, "999.9ms"}, {1000.0f, "1.00s"}};
    for (const auto& [ms, text] : cases)
    {
        composite.timeDial.setValueFromModel(ms);
        EXPECT_EQ(secondLine(composite.timeDial), text);
    }
}

TEST(TimeTempoSyncDials, DivisionChoiceWritesItsLengthAndMarksClampedTimes)
{
    TimeModel model;
    model.bpm = 90.0f;
    TimeTempoSyncDial composite(1.0f, 5000.0f);
    int changes = 0;
    model.setUp(composite);
    composite.onValueChanged = [&] { ++changes; };

    // At 90 BPM a quarter lasts 0.667 s, so the dotted eighth at index 7 lasts 0.5 s exactly. It
    // is written to the model and shown in the time dial as 500.0ms.
    composite.syncDial.setValue(7.0, juce::sendNotificationSync); // "1/8."
    EXPECT_FLOAT_EQ(model.seconds, 0.5f);
    EXPECT_EQ(secondLine(composite.syncDial), "1/8.");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(secondLine(composite.timeDial), "500.0ms");

    model.bpm = 60.0f;
    // At 60 BPM, 2/1 would be 8 s, but the model's setter clamps it to 5 s. The dial reads 5 s
    // back, shows the nearest division 1/1 and marks it with "*" because 5 s is not an exact
    // match.
    composite.syncDial.setValue(15.0, juce::sendNotificationSync); // "2/1" = 8 s, clamped to 5 s
    EXPECT_FLOAT_EQ(model.seconds, 5.0f);
    EXPECT_EQ(secondLine(composite.syncDial), "1/1*");
    EXPECT_EQ(changes, 2);
}

TEST(TimeTempoSyncDials, RightClicksSwitchModesWithoutWritingTheTime)
{
    TimeModel model;
    TimeTempoSyncDial composite(1.0f, 5000.0f);
    int modeChanges = 0;
    model.setUp(composite);
    composite.onModeChanged = [&] { ++modeChanges; };
    EXPECT_TRUE(composite.timeDial.isVisible());
    EXPECT_FALSE(composite.syncDial.isVisible());

    rightClick(composite.timeDial);
    EXPECT_EQ(composite.mode, 1);
    EXPECT_FALSE(composite.timeDial.isVisible());
    EXPECT_TRUE(composite.syncDial.isVisible());
    // At 120 BPM a dotted sixteenth is 0.1875 s, the nearest division to the model's 0.2 s.
    // Switching mode writes no time, so the "*" stays.
    EXPECT_EQ(secondLine(composite.syncDial), "1/16.*"); // 0.2 s is nearest to 0.1875 s
    EXPECT_FLOAT_EQ(model.seconds, 0.2f);

    rightClick(composite.syncDial);
    EXPECT_EQ(composite.mode, 0);
    EXPECT_EQ(model.synced, juce::Array<bool>({true, false}));
    EXPECT_EQ(modeChanges, 2);

    // onModeChanged fires even when the mode is unchanged, but the sync callback is not called
    // again.
    composite.setMode(0, {}); // also when nothing changes
    EXPECT_EQ(modeChanges, 3);
    EXPECT_EQ(model.synced.size(), 2);
}

TEST(TimeTempoSyncDials, DesyncedAndDefaultsBeforeSetup)
{
    TimeTempoSyncDial composite(1.0f, 5000.0f);
    composite.refreshFromModel(); // nothing to read yet
    // The default of 0.5 s is converted into a division at 120 BPM, because no tempo getter exists
    // yet.
    composite.setDefaultValue(0.5f);
    EXPECT_FLOAT_EQ(composite.syncDial.getDefaultValue(), 8.0f); // at 120 BPM

    TimeModel model;
    model.setUp(composite, [] { return true; });
    EXPECT_EQ(composite.timeDial.getValueText(), "Time\nDesynced");
    EXPECT_EQ(composite.syncDial.getValueText(), "Time\nDesynced");
}

TEST(FreqTempoSyncDials, TextsAndDivisionRates)
{
    float hz = 1500.0f;
    FreqTempoSyncDial composite(0.01f, 2000.0f);
    composite.setup([&] { return hz; }, [&](float v) { hz = v; }, [] { return 120.0f; }, {}, {});
    EXPECT_EQ(secondLine(composite.freqDial), "1.50kHz");

    composite.syncDial.setValue(8.0, juce::sendNotificationSync); // a quarter at 120 BPM: 2 Hz
    EXPECT_FLOAT_EQ(hz, 2.0f);
    EXPECT_EQ(secondLine(composite.syncDial), "1/4");
    EXPECT_EQ(secondLine(composite.freqDial), "2.00Hz");

    // A frequency of 0 would give an infinite period, so the nearest division is the top one,
    // marked with "*".
    hz = 0.0f; // the period is bounded, not infinite
    composite.refreshFromModel();
    EXPECT_EQ(secondLine(composite.syncDial), "2/1*");
}

TEST(FreqNoteTempoSyncDials, ThreeModesAndTheirTexts)
{
    float hz = 1500.0f;
    juce::Array<bool> synced;
    FreqNoteTempoSyncDial composite(1.0f, 20000.0f);
    composite.setup([&] { return hz; }, [&](float v) { hz = v; }, [] { return 0.0f; },
                    [&](bool on) { synced.add(on); });
    // This composite formats 1500 Hz as "1500Hz", while the frequency-only composite shows
    // "1.50kHz".
    EXPECT_EQ(secondLine(composite.freqDial), "1500Hz");
    EXPECT_EQ(secondLine(composite.noteDial), "F#6");

    // Right-clicks cycle frequency → sync → note → frequency. Each switch reports to the sync
    // callback: true on entering sync, and false on the two later switches.
    rightClick(composite.freqDial);
    EXPECT_TRUE(composite.syncDial.isVisible());
    rightClick(composite.syncDial);
    EXPECT_TRUE(composite.noteDial.isVisible());
    rightClick(composite.noteDial);
    EXPECT_EQ(composite.mode, 0);
    EXPECT_TRUE(composite.freqDial.isVisible());
    EXPECT_FALSE(composite.noteDial.isVisible());
    EXPECT_EQ(synced, juce::Array<bool>({true, false, false}));

    // Note 57 is one octave below note 69 (440 Hz), so it writes 220 Hz.
    composite.noteDial.setValue(57.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(hz, 220.0f);
    EXPECT_EQ(secondLine(composite.freqDial), "220.0Hz");

    composite.syncDial.setValue(8.0, juce::sendNotificationSync); // tempo 0 counts as 120
    EXPECT_FLOAT_EQ(hz, 2.0f);
    EXPECT_EQ(secondLine(composite.syncDial), "1/4");

    hz = 0.0f;
    composite.refreshFromModel();
    EXPECT_EQ(secondLine(composite.syncDial), "1/32*");
    EXPECT_EQ(secondLine(composite.noteDial), "C-1");
}

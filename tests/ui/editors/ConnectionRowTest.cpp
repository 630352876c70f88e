/*
 * Tests the rows that show and edit one connection's scale, for audio connections and for a
 * module's MIDI entries. A hand-built pair of modules gives each row something to show. The tests
 * check the rows' layout at several widths, and how a stored scale is split into a sign, a
 * multiplier box item and a slider percent. They also check that each widget edit writes the
 * connection's slider and box scales back. Further tests cover labels and colours for either
 * direction, several rows listening to one connection, scales set from another thread, typed
 * values and painting.
 */
#include "JucePrinters.h"
#include "engine/ColourHex.h"
#include "modules/DCGenerator.h"
#include "support/UiTestSupport.h"
#include "ui/editors/SingleConnectionView.h"
#include "ui/editors/SingleMidiConnectionView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
using Rect = juce::Rectangle<int>;

// Two modules and the synth's kind of main output, wired by hand (no registry needed for rows).
struct Wiring
{
    // Both ends are DC generators. Every connection from toDestination goes into the destination's
    // first input, which the labels name "Lvl".
    std::shared_ptr<DCGenerator> source = std::make_shared<DCGenerator>();
    std::shared_ptr<DCGenerator> destination = std::make_shared<DCGenerator>();
    // This input is built on its own and belongs to no module. A connection into it is labelled
    // "Main Out" and coloured white, as the names test expects.
    std::shared_ptr<Input> mainOut = makeInput("Main Out", "Out", false, nullptr);

    Wiring()
    {
        // The ids and the abbreviated name reach the labels: "Src 3" on incoming rows and "DC 7
        // (Lvl)" on outgoing ones.
        source->id = 3;
        source->abbreviatedName = "Src";
        source->colour = colourFromHex("#112233");
        destination->id = 7;
        destination->colour = colourFromHex("#119700");
    }

    // Each call makes a new connection whose scale is slider × box. For example,
    // toDestination(-0.5, 4) gives a scale of -2, which a row shows as "2.00" with the invert
    // button on.
    std::shared_ptr<Connection> toDestination(float slider = 1.0f, float box = 1.0f)
    {
        auto c = std::make_shared<Connection>(source.get(), destination->inputs[0].get());
        c->setScales(slider, box);
        return c;
    }
};

// Expected state of a row: the invert toggle, the multiplier box's selected item id, the slider in
// percent and the value label's text.
struct Shown
{
    bool inverted;
    int boxItem;
    double slider;
    const char* text;
};

void expectShown(const ScaleRow& row, const Shown& expected)
{
    EXPECT_EQ(row.invertButton.getToggleState(), expected.inverted);
    EXPECT_EQ(row.multiplierBox.getSelectedId(), expected.boxItem);
    // The slider is compared within 1e-3 because its percent comes from a float division, such as
    // 30 / 36.
    EXPECT_NEAR(row.scaleSlider.getValue(), expected.slider, 1e-3);
    EXPECT_EQ(row.valueLabel.getText(), expected.text);
}
} // namespace

// Rows keep 7 px side margins and 4 px at top and bottom. They end with the invert and delete
// buttons, each 20 px square with 4 px between. At 400 px the delete button sits at 373, and 373 +
// 20 + 7 = 400. The five middle cells share the rest by weights that differ between audio and MIDI
// rows.
TEST(ConnectionRow, LaysOutAudioAndMidiRowsByTheirWeights)
{
    Wiring w;
    auto connection = w.toDestination();
    SingleConnectionView audio(connection.get(), true);
    w.destination->midiConnections.push_back({17, 0, 1.0f});
    SingleMidiConnectionView midi(0, w.destination);

    const struct
    {
        ScaleRow* row;
        int width;
        Rect left, box, slider, value, right, invert, remove;
    } cases[] = {
        {&audio,
         400,
         {7, 4, 50, 37},
         {61, 11, 32, 22},
         {97, 4, 140, 37},
         {241, 4, 32, 37},
         {277, 4, 68, 37},
         {349, 12, 20, 20},
         {373, 12, 20, 20}},
        // Cells 20, 13, 55, 13, 27 wide; the box keeps 28 px, centred on its 9-px cell.
        {&audio,
         190,
         {7, 4, 16, 37},
         {18, 11, 28, 22},
         {40, 4, 51, 37},
         {95, 4, 9, 37},
         {108, 4, 23, 37},
         {139, 12, 20, 20},
         {163, 12, 20, 20}},
        {&midi,
         400,
         {7, 4, 53, 37},
         {64, 11, 34, 22},
         {102, 4, 148, 37},
         {254, 4, 34, 37},
         {292, 4, 53, 37},
         {349, 12, 20, 20},
         {373, 12, 20, 20}},
    };
    for (const auto& c : cases)
    {
        // In a 45 px row the 20 px buttons land at y 12 and the 22 px box at y 11, that is (45 −
        // 20) / 2 and (45 − 22) / 2 rounded down.
        c.row->setSize(c.width, 45);
        EXPECT_EQ(c.row->leftLabel.getBounds(), c.left) << c.width;
        EXPECT_EQ(c.row->multiplierBox.getBounds(), c.box) << c.width;
        EXPECT_EQ(c.row->scaleSlider.getBounds(), c.slider) << c.width;
        EXPECT_EQ(c.row->valueLabel.getBounds(), c.value) << c.width;
        EXPECT_EQ(c.row->rightLabel.getBounds(), c.right) << c.width;
        EXPECT_EQ(c.row->invertButton.getBounds(), c.invert) << c.width;
        EXPECT_EQ(c.row->deleteButton.getBounds(), c.remove) << c.width;
    }
    // The audio row's last case left it 190 px wide. Shrinking it to nothing must give empty
    // bounds rather than negative sizes.
    EXPECT_EQ(audio.getWidth(), 190);
    audio.setSize(0, 0);
    EXPECT_TRUE(audio.scaleSlider.getBounds().isEmpty());
}

// In a panel's page (rows 236 px wide) the labels' cells are narrower than some names: the text
// gets smaller (and may be squeezed to 70 percent), but stays whole and never breaks inside a word.
TEST(ConnectionRow, NarrowLabelsShrinkTheirTextWithoutBreakingWords)
{
    Wiring w;
    auto connection = w.toDestination();
    SingleConnectionView audio(connection.get(), true);
    w.destination->midiConnections.push_back({51, 0, 1.0f});
    SingleMidiConnectionView midi(0, w.destination);
    // This name is longer than the wiring's own label, so the right label has to shrink at 236 px.
    audio.rightLabel.setText("Const 2 (In)", juce::dontSendNotification);

    // One label of each row kind is checked at a wide and a narrow width. The fitted font stays
    // taller than 7 px, and every word, squeezed to 70 percent, still fits the label's width.
    const std::pair<ScaleRow*, RowLabel*> labels[] = {{&audio, &audio.rightLabel}, {&midi, &midi.leftLabel}};
    for (auto [row, label] : labels)
        for (int width : {400, 236})
        {
            row->setSize(width, 45);
            const auto font = label->fittedFont();
            EXPECT_GT(font.getHeight(), 7.0f) << label->getText() << " " << width;
            for (const auto& word : juce::StringArray::fromTokens(label->getText(), " ", {}))
                EXPECT_LE(font.getStringWidthFloat(word) * 0.7f, static_cast<float>(label->getWidth()))
                    << word << " " << width;
        }
    // The source label is filled from the MIDI entry pushed above.
    EXPECT_EQ(midi.sourceLabel.getText(), "Mod Wheel (CC1)");
}

// splitScale keeps the sign apart and picks a multiplier and percent whose product is the
// magnitude. For example, 30 becomes 36 × 83.33 %, since 30 / 36 = 0.8333. 100 is more than 48 ×
// 200 % = 96, so it stops there. NaN splits the same way as zero.
TEST(ConnectionRow, SplitsAScaleIntoSignMultiplierAndPercent)
{
    const struct
    {
        float scale;
        bool inverted;
        int multiplier;
        float percent;
    } cases[] = {
        {-1.5f, true, 2, 75.0f}, // 75 % is nearer to 100 than 150 %
        {2.0f, false, 2, 100.0f},        {0.5f, false, 1, 50.0f},    {0.0f, false, 1, 0.0f},
        {30.0f, false, 36, 83.3333f},    {-96.0f, true, 48, 200.0f}, {100.0f, false, 1, 200.0f}, // beyond 48 x 200 %
        {std::nanf(""), false, 1, 0.0f},
    };
    for (const auto& c : cases)
    {
        const auto split = splitScale(c.scale);
        EXPECT_EQ(split.inverted, c.inverted) << c.scale;
        EXPECT_EQ(split.multiplier, c.multiplier) << c.scale;
        EXPECT_NEAR(split.percent, c.percent, 1e-3) << c.scale;
    }
}

TEST(ConnectionRow, ShowsTheConnectionAndWritesEveryEditBack)
{
    Wiring w;
    // The sign is stored in the slider scale: -0.5 and 4 show as invert on, box item 4, 50 % and
    // "2.00".
    auto connection = w.toDestination(-0.5f, 4.0f);
    SingleConnectionView row(connection.get(), true);
    expectShown(row, {true, 4, 50.0, "2.00"});

    // Changing the box replaces only boxScale, so the scale becomes -0.5 × 24 = -12. The label
    // shows its magnitude.
    row.multiplierBox.setSelectedId(13, juce::sendNotificationSync); // 24x
    EXPECT_FLOAT_EQ(connection->sliderScale, -0.5f);
    EXPECT_FLOAT_EQ(connection->boxScale, 24.0f);
    EXPECT_FLOAT_EQ(connection->getScale(), -12.0f);
    EXPECT_EQ(row.valueLabel.getText(), "12.00");

    // A double-click sets 100 % through the slider's asynchronous notification.
    row.scaleSlider.mouseDoubleClick(uitest::mouseEvent(row.scaleSlider, {5.0f, 5.0f}, {}, 2));
    // The double-click keeps the sign, so sliderScale becomes -1 and the label shows 1 × 24.
    ASSERT_TRUE(uitest::pumpUntil([&] { return connection->sliderScale == -1.0f; }));
    EXPECT_FLOAT_EQ(connection->boxScale, 24.0f);
    EXPECT_EQ(row.valueLabel.getText(), "24.00");

    row.invertButton.triggerClick();
    // triggerClick posts the click, so the toggle is waited for before the scale is read.
    uitest::pumpUntil([&] { return !row.invertButton.getToggleState(); });
    EXPECT_FLOAT_EQ(connection->getScale(), 24.0f);
    EXPECT_EQ(row.valueLabel.getText(), "24.00"); // the sign shows only on the invert button
}

// Stored values the widgets cannot show keep their places in the row's multiplier and percent
// fields and in the connection. The widgets show the nearest they can. A slider scale of 2.5 pins
// the slider at 200 while the label reads "2.50". A slider scale of 4.0 is read as 1 × 300 %, so
// the label reads "3.00".
TEST(ConnectionRow, StoredScalesOutsideTheWidgetsRangesStayUntilTheNextEdit)
{
    Wiring w;
    const struct
    {
        float slider, box;
        Shown shown;
        int multiplier;
        float percent;
    } cases[] = {
        {2.5f, 1.0f, {false, 1, 200.0, "2.50"}, 1, 250.0f},    // slider stops at 200
        {4.0f, 1.0f, {false, 1, 200.0, "3.00"}, 1, 300.0f},    // percent limited to 300
        {1.0f, 13.0f, {false, 1, 100.0, "13.00"}, 13, 100.0f}, // not a box value
        {1.0f, 0.3f, {false, 1, 100.0, "1.00"}, 1, 100.0f},    // below 0.5 shows 1x
        {1.0f, 2.5f, {false, 3, 100.0, "3.00"}, 3, 100.0f},    // halves round away from 0
    };
    for (const auto& c : cases)
    {
        auto connection = w.toDestination(c.slider, c.box);
        SingleConnectionView row(connection.get(), true);
        expectShown(row, c.shown);
        EXPECT_EQ(row.multiplier, c.multiplier);
        EXPECT_FLOAT_EQ(row.percent, c.percent);
        // Building a row only reads the connection. An out-of-range value stays stored until some
        // edit writes the row's values back.
        EXPECT_FLOAT_EQ(connection->sliderScale, c.slider); // showing writes nothing
    }

    // Inverting a row whose stored values are out of range flips only the sign. 2.5 becomes -2.5,
    // and the box scale keeps 13 even though no box item matches it.
    auto stored = w.toDestination(2.5f, 13.0f);
    SingleConnectionView row(stored.get(), true);
    row.invertButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return stored->sliderScale < 0.0f; }));
    EXPECT_FLOAT_EQ(stored->sliderScale, -2.5f);
    EXPECT_FLOAT_EQ(stored->boxScale, 13.0f);
}

// Outgoing rows show ">" and the destination's name, id and input. Incoming rows show the source's
// abbreviated name and id, then only the input's name. A row's colour is the other end's module
// colour, or white for the main output.
TEST(ConnectionRow, NamesAndColoursWhereTheConnectionGoesOrComesFrom)
{
    Wiring w;
    auto intoModule = w.toDestination();
    auto intoMainOut = std::make_shared<Connection>(w.source.get(), w.mainOut.get());

    SingleConnectionView outgoing(intoModule.get(), true);
    SingleConnectionView toMainOut(intoMainOut.get(), true);
    SingleConnectionView incoming(intoModule.get(), false);

    EXPECT_EQ(outgoing.leftLabel.getText(), ">");
    EXPECT_EQ(outgoing.rightLabel.getText(), "DC 7 (Lvl)");
    EXPECT_EQ(outgoing.colour, colourFromHex("#119700"));
    EXPECT_EQ(toMainOut.rightLabel.getText(), "Main Out");
    EXPECT_EQ(toMainOut.colour, colourFromHex("#ffffff"));
    EXPECT_EQ(incoming.leftLabel.getText(), "Src 3");
    EXPECT_EQ(incoming.rightLabel.getText(), "Lvl");
    EXPECT_EQ(incoming.colour, colourFromHex("#112233"));
}

TEST(ConnectionRow, RowsOfOneConnectionFollowEachOtherAndLeaveNoListenerBehind)
{
    Wiring w;
    auto connection = w.toDestination();
    // Each row adds itself to the connection's scaleListeners. An edit in one row, or setScales
    // called on the message thread, updates every row at once, and a destroyed row takes its
    // listener with it.
    SingleConnectionView outgoing(connection.get(), true);
    {
        SingleConnectionView incoming(connection.get(), false);
        EXPECT_EQ(connection->scaleListeners.size(), 2u);

        outgoing.scaleSlider.setValue(40.0, juce::sendNotificationSync);
        EXPECT_NEAR(incoming.scaleSlider.getValue(), 40.0, 1e-3);
        EXPECT_EQ(incoming.valueLabel.getText(), "0.40");

        // Scale -1 × box 3 is shown as invert on, item 3, 100 % and "3.00" in both rows.
        connection->setScales(-1.0f, 3.0f); // from anywhere else on the message thread
        expectShown(incoming, {true, 3, 100.0, "3.00"});
        expectShown(outgoing, {true, 3, 100.0, "3.00"});
    }
    // Only the outer row's listener remains.
    EXPECT_EQ(connection->scaleListeners.size(), 1u);
}

// setScales on another thread does not touch the rows there. Each row's re-read is posted to the
// message thread, and a row destroyed before it runs is passed over.
TEST(ConnectionEditorsLifetime, ScalesSetOnAnotherThreadArriveLaterAndSkipDeletedRows)
{
    Wiring w;
    auto connection = w.toDestination();
    auto kept = std::make_unique<SingleConnectionView>(connection.get(), true);
    auto dropped = std::make_unique<SingleConnectionView>(connection.get(), false);

    std::thread([&] { connection->setScales(0.5f, 2.0f); }).join();
    EXPECT_EQ(kept->valueLabel.getText(), "1.00"); // not yet: the re-read is posted
    dropped.reset();                               // its posted re-read must do nothing

    // "1.00" is both the old text (1 × 1) and the new one (0.5 × 2). The wait therefore also
    // checks the multiplier to know the re-read has run.
    ASSERT_TRUE(uitest::pumpUntil([&] { return kept->valueLabel.getText() == "1.00" && kept->multiplier == 2; }));
    expectShown(*kept, {false, 2, 50.0, "1.00"});
}

// Only plain decimals are taken: an optional sign, digits and at most one point, with surrounding
// spaces trimmed. An exponent, a second point, an inner minus, or a lone sign or point is refused.
// "500" is accepted but limited to 96, that is 48 × 200 %.
TEST(ConnectionRow, TypedScalesAcceptOnlyNumbers)
{
    const struct
    {
        const char* typed;
        bool accepted;
        float scale;
    } cases[] = {
        {"3", true, 3.0f},    {"-1.5", true, -1.5f}, {" 0.25 ", true, 0.25f}, {".5", true, 0.5f},
        {"500", true, 96.0f}, {"abc", false, 0},     {"1.2.3", false, 0},     {"-", false, 0},
        {"", false, 0},       {"1-2", false, 0},     {"1e3", false, 0},       {".", false, 0},
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh row stored as 0.5 × 2 = 1. A refused text must therefore leave
        // the scale at 1 and restore the label to "1.00".
        Wiring w;
        auto connection = w.toDestination(0.5f, 2.0f);
        SingleConnectionView row(connection.get(), true);
        row.valueLabel.setText(c.typed, juce::sendNotificationSync);
        if (c.accepted)
        {
            EXPECT_NEAR(connection->getScale(), c.scale, 1e-4) << c.typed;
            // Audio rows show the magnitude with two decimals, because the sign goes only to the
            // invert button.
            EXPECT_EQ(row.valueLabel.getText(), juce::String(std::abs(c.scale), 2)) << c.typed;
        }
        else
        {
            EXPECT_FLOAT_EQ(connection->getScale(), 1.0f) << c.typed;
            EXPECT_EQ(row.valueLabel.getText(), "1.00") << c.typed;
        }
    }

    // A MIDI row edits the single scale of its entry. It shows the sign in the label, "-2.50", as
    // well as on the invert button.
    Wiring w;
    w.destination->midiConnections.push_back({0, 0, 1.0f});
    SingleMidiConnectionView midi(0, w.destination);
    midi.valueLabel.setText("-2.5", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(w.destination->midiConnections[0].scale, -2.5f);
    EXPECT_EQ(midi.valueLabel.getText(), "-2.50");
    EXPECT_TRUE(midi.invertButton.getToggleState());
}

TEST(ConnectionRow, PaintsItsOutlineAndTheInvertButtonInItsColour)
{
    Wiring w;
    // With a scale of -1 the invert button is on, and it is expected to be filled with the row's
    // colour, while the delete button stays black.
    auto connection = w.toDestination(-1.0f, 1.0f);
    SingleConnectionView row(connection.get(), true);
    const auto green = colourFromHex("#119700");

    auto image = uitest::snapshot(row);
    // x 200 is on the row's top edge, away from the corners.
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(200, 0), green, 40)); // top outline
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(200, 22), juce::Colours::black, 2) ||
                row.scaleSlider.getBounds().contains(200, 22)); // inside: black or the slider
    const auto invert = row.invertButton.getBounds();
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(invert.getX() + 4, invert.getY() + 4), green, 8));
    const auto remove = row.deleteButton.getBounds();
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(remove.getX() + 4, remove.getY() + 4), juce::Colours::black, 8));
}

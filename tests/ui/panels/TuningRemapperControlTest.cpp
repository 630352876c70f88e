/*
 * Checks the tuning remapper's name tables, its panel and its full editor. The four selectors show
 * the right item lists and write item positions into their parameters. Model changes reach both
 * views until the panel detaches. The four selectors also lay out as equal columns in both views.
 * Each test builds its panel from the shared fixture module when it needs one, so a test can set
 * the module's state before the panel reads it.
 */
#include "ui/panels/TuningRemapperControl.h"
#include "modules/TuningRemapper.h"
#include "ui/editors/TuningRemapperFullControls.h"

#include "MidiPanelRig.h"

namespace
{
// Collects a combo box's item texts by index in display order, so whole lists can be compared in
// one check.
juce::StringArray itemTexts(const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add(box.getItemText(i));
    return texts;
}

struct TuningRemapperControlTest : public ::testing::Test
{
    MidiPanelRig rig;
    // No panel is built here: one test sets the key first, to check that a new panel reads the
    // module's current value.
    std::shared_ptr<TuningRemapper> module = rig.add<TuningRemapper>(3);
};
} // namespace

TEST(TuningRemapperTexts, NoteAndTuningSystemNames)
{
    // The table has seventeen names, with sharps and flats as separate entries, so an index counts
    // spellings rather than semitones; A, for example, is 13.
    const char* notes[] = {"C",  "C#", "Db", "D",  "D#", "Eb", "E",  "F", "F#",
                           "Gb", "G",  "G#", "Ab", "A",  "A#", "Bb", "B"};
    for (int n = 0; n < 17; ++n)
        EXPECT_EQ(noteEnumName(n), notes[n]);
    // Indexes outside 0 to 16, on either side, give UNKNOWN rather than failing.
    EXPECT_EQ(noteEnumName(17), "UNKNOWN");
    EXPECT_EQ(noteEnumName(-1), "UNKNOWN");
    EXPECT_EQ(tuningSystemName(0), "12-TET");
    EXPECT_EQ(tuningSystemName(1), "Just (Ptolemaic)");
    // Only two tuning systems have names, so index 2 is already out of range.
    EXPECT_EQ(tuningSystemName(2), "UNKNOWN");
}

TEST_F(TuningRemapperControlTest, SelectorsShowTheirItemsAndWritePositions)
{
    module->key.setValue(9.0f);
    auto panel = rig.panelFor<TuningRemapperControl>(module);

    EXPECT_EQ(panel->tuningSystemSelector.titleLabel.getText(), "Tuning System");
    EXPECT_EQ(itemTexts(panel->tuningSystemSelector.box), juce::StringArray({"12-TET", "Just (Ptolemaic)"}));
    EXPECT_EQ(itemTexts(panel->baseFrequencyModeSelector.box), juce::StringArray({"12-TET", "Just (Ptolemaic)"}));
    // The key selector merges enharmonic spellings into twelve items, while the base frequency key
    // selector lists all seventeen spellings.
    EXPECT_EQ(itemTexts(panel->keySelector.box).joinIntoString(" "), "C C#/Db D D#/Eb E F F#/Gb G G#/Ab A A#/Bb B");
    EXPECT_EQ(itemTexts(panel->baseFrequencyKeySelector.box).joinIntoString(" "),
              "C C# Db D D# Eb E F F# Gb G G# Ab A A# Bb B");
    // Key 9 shows as A because the twelve-item list counts C as 0. The panel picks up this value
    // when it is built.
    EXPECT_EQ(panel->keySelector.box.getText(), "A");

    struct Case
    {
        bma::ui::LabeledSelector& selector;
        const char* item;
        Parameter& parameter;
        float expected;
    };
    // Each parameter stores the position in its own selector's list. C#/Db is 1 of twelve, while
    // Bb and A are 15 and 13 of seventeen.
    for (const auto& c : {Case{panel->keySelector, "C#/Db", module->key, 1.0f},
                          Case{panel->baseFrequencyKeySelector, "Bb", module->baseFrequencyKey, 15.0f},
                          Case{panel->baseFrequencyKeySelector, "A", module->baseFrequencyKey, 13.0f},
                          Case{panel->baseFrequencyModeSelector, "Just (Ptolemaic)", module->baseFrequencyMode, 1.0f},
                          Case{panel->tuningSystemSelector, "Just (Ptolemaic)", module->tuningSystem, 1.0f}})
    {
        // choose selects the item by its text, and the parameter must have changed before the next
        // line reads it.
        choose(c.selector.box, c.item);
        EXPECT_EQ(c.parameter.getValue(), c.expected) << c.item;
    }
}

TEST_F(TuningRemapperControlTest, ModelChangesReachPanelAndEditorUntilDetached)
{
    auto panel = rig.panelFor<TuningRemapperControl>(module);
    // The test owns the editor, and the panel records it in fullControls.
    std::unique_ptr<TuningRemapperFullControls> editor(
        dynamic_cast<TuningRemapperFullControls*>(panel->createFullControls()));
    ASSERT_EQ(panel->fullControls, editor.get());

    module->tuningSystem.setValue(1.0f);
    EXPECT_EQ(panel->tuningSystemSelector.box.getText(), "Just (Ptolemaic)");
    EXPECT_EQ(editor->tuningSystemSelector.box.getText(), "Just (Ptolemaic)");
    // Key 4 is E in the twelve-item list, and the editor shows it without any action on its side.
    module->key.setValue(4.0f);
    EXPECT_EQ(editor->keySelector.box.getText(), "E");

    choose(editor->keySelector.box, "A");
    EXPECT_EQ(module->key.getValue(), 9.0f);
    EXPECT_EQ(panel->keySelector.box.getText(), "A");
    // Db is entry 2 of the seventeen, and the panel's selector follows an edit made in the editor.
    choose(editor->baseFrequencyKeySelector.box, "Db");
    EXPECT_EQ(module->baseFrequencyKey.getValue(), 2.0f);
    EXPECT_EQ(panel->baseFrequencyKeySelector.box.getText(), "Db");

    // After detaching, a model write of 16 (B) reaches neither the panel nor the editor, so both
    // still show Db.
    panel->detachFromModule();
    module->baseFrequencyKey.setValue(16.0f);
    EXPECT_EQ(panel->baseFrequencyKeySelector.box.getText(), "Db");
    EXPECT_EQ(editor->baseFrequencyKeySelector.box.getText(), "Db");

    // Destroying the editor clears the panel's pointer to it.
    editor.reset();
    EXPECT_EQ(panel->fullControls, nullptr);
}

TEST_F(TuningRemapperControlTest, FourColumns)
{
    auto panel = rig.panelFor<TuningRemapperControl>(module, 1003, 300);
    // The content is the panel less 22 px above and below: 300 - 44 = 256.
    const juce::Rectangle<int> content(0, 22, 1003, 256);
    ASSERT_EQ(panel->contentBounds, content);
    // Four columns of 250 take 1000 of the 1003 px, so the row starts at x 1. Each selector spans
    // the full content height.
    int x = 1;
    for (auto* s : {&panel->tuningSystemSelector, &panel->keySelector, &panel->baseFrequencyModeSelector,
                    &panel->baseFrequencyKeySelector})
    {
        EXPECT_EQ(s->getBounds(), juce::Rectangle<int>(x, 22, 250, 256));
        x += 250;
    }

    std::unique_ptr<TuningRemapperFullControls> editor(
        dynamic_cast<TuningRemapperFullControls*>(panel->createFullControls()));
    editor->setSize(1500, 750);
    // In the editor at 1500 x 750, the columns are 365 wide and 630 tall, starting at (10, 10) in
    // the parameter section: 10 + 4 × 365 = 1470.
    x = 10;
    for (auto* s : {&editor->tuningSystemSelector, &editor->keySelector, &editor->baseFrequencyModeSelector,
                    &editor->baseFrequencyKeySelector})
    {
        EXPECT_EQ(s->getBounds(), juce::Rectangle<int>(x, 10, 365, 630));
        EXPECT_EQ(s->getParentComponent(), &editor->parameterSection);
        x += 365;
    }
}

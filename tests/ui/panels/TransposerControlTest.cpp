/*
 * Checks the transposer's small panel and its full editor against a live module in the test rig.
 * Each dial shows and writes its parameter. Panel and editor mirror each other until the panel
 * detaches. The panel keeps a pointer only to its newest editor. Dials lay out in a centred row in
 * both views. Every test starts from a fresh rig, module and panel, and openEditor builds an
 * editor that the test owns.
 */
#include "ui/panels/TransposerControl.h"
#include "modules/Transposer.h"
#include "ui/editors/TransposerFullControls.h"

#include "MidiPanelRig.h"

namespace
{
struct TransposerControlTest : public ::testing::Test
{
    // Members initialise in declaration order, so the rig exists before the module is added, and
    // the module exists before the panel that binds to it.
    MidiPanelRig rig;
    std::shared_ptr<Transposer> module = rig.add<Transposer>(2);
    std::shared_ptr<TransposerControl> panel = rig.panelFor<TransposerControl>(module);

    // The panel's editor, built as "Full" builds it, without a window.
    std::unique_ptr<TransposerFullControls> openEditor()
    {
        // The caller owns the editor, while the panel keeps a plain pointer to it that later tests
        // compare.
        std::unique_ptr<TransposerFullControls> editor(
            dynamic_cast<TransposerFullControls*>(panel->createFullControls()));
        // Sizing runs the editor's layout, which DialRowLayouts checks at exactly 1500 x 750.
        editor->setSize(1500, 750);
        return editor;
    }
};
} // namespace

TEST_F(TransposerControlTest, DialsShowAndWriteTheirParameters)
{
    // The fields are references, so each case drives the panel's own dial and the module's own
    // parameter.
    struct Case
    {
        bma::ui::Dial& dial;
        Parameter& parameter;
        float value;
        const char* text;
    };
    for (const auto& c : {Case{panel->octavesDial, module->transposeOctave, -5.0f, "Octaves\n-5"},
                          Case{panel->semitonesDial, module->transposeSemitones, -12.0f, "Semitones\n-12"},
                          Case{panel->centsDial, module->transposeCents, 50.0f, "Cents\n50"}})
    {
        // A synchronous notification writes the parameter before the next line reads it.
        c.dial.setValue(c.value, juce::sendNotificationSync);
        EXPECT_EQ(c.parameter.getValue(), c.value);
        // The text is the dial's title, a line break, then the whole-number value, as in Octaves
        // followed by -5.
        EXPECT_EQ(c.dial.getValueText(), c.text);

        // A double-click at (5, 5) with click count 2 resets the dial. The reset may arrive later,
        // so events are pumped until the parameter reads 0.
        c.dial.mouseDoubleClick(uitest::mouseEvent(c.dial, {5.0f, 5.0f}, {}, 2));
        uitest::pumpUntil([&] { return c.parameter.getValue() == 0.0f; });
        EXPECT_EQ(c.parameter.getValue(), 0.0f);

        // Writing the negated value from the model side checks the other direction: octaves goes
        // to 5, semitones to 12 and cents to -50, and each dial must follow.
        c.parameter.setValue(-c.value);
        EXPECT_EQ(c.dial.getValue(), (double)-c.value) << c.text;
    }
}

TEST_F(TransposerControlTest, PanelAndEditorFollowEachOther)
{
    auto editor = openEditor();
    // createFullControls registers the new editor with the panel as well as returning it.
    EXPECT_EQ(panel->fullEditor, editor.get());

    panel->octavesDial.setValue(3.0, juce::sendNotificationSync);
    EXPECT_EQ(editor->octavesDial.getValue(), 3.0);
    EXPECT_EQ(editor->octavesDial.getValueText(), "Octaves\n3");

    editor->semitonesDial.setValue(-4.0, juce::sendNotificationSync);
    EXPECT_EQ(module->transposeSemitones.getValue(), -4.0f);
    EXPECT_EQ(panel->semitonesDial.getValue(), -4.0);

    // After detaching, the panel stops following the module, but the editor still writes to it.
    // The module takes 25 while the panel's cents dial stays at 0.
    panel->detachFromModule();
    editor->centsDial.setValue(25.0, juce::sendNotificationSync);
    EXPECT_EQ(module->transposeCents.getValue(), 25.0f);
    EXPECT_EQ(panel->centsDial.getValue(), 0.0);
}

TEST_F(TransposerControlTest, ANewerEditorKeepsThePanelsPointerWhenTheOlderGoes)
{
    auto first = openEditor();
    auto second = openEditor();
    // Destroying the older editor must leave the panel's pointer on the newer one.
    first.reset();
    EXPECT_EQ(panel->fullEditor, second.get());
    module->transposeOctave.setValue(-2.0f);
    EXPECT_EQ(second->octavesDial.getValue(), -2.0);
    // Destroying the editor the panel points at clears the pointer, and the panel keeps following
    // the module alone.
    second.reset();
    EXPECT_EQ(panel->fullEditor, nullptr);
    module->transposeOctave.setValue(1.0f); // reaches only the panel
    EXPECT_EQ(panel->octavesDial.getValue(), 1.0);
}

TEST_F(TransposerControlTest, DialRowLayouts)
{
    // Content 1000 x 200: dials of 190 with 15 px between neighbours, centred.
    panel->setSize(1000, 244);
    // The content sits 22 px in from top and bottom: 244 - 2 × 22 = 200.
    ASSERT_EQ(panel->contentBounds, juce::Rectangle<int>(0, 22, 1000, 200));
    // Three 190 px dials and two 15 px gaps make 600 px. Centred in 1000, that leaves 200 on each
    // side, and the dial top is 22 + (200 - 190) / 2 = 27.
    EXPECT_EQ(panel->octavesDial.getBounds(), juce::Rectangle<int>(200, 27, 190, 190));
    EXPECT_EQ(panel->semitonesDial.getX(), 200 + 190 + 15);
    // 200 + 600 = 800, so the last dial ends 200 px from the right edge.
    EXPECT_EQ(panel->centsDial.getRight(), 1000 - 200);

    // Content 250 x 256: the row is squeezed into the content.
    panel->setSize(250, 300);
    // At 250 wide the row cannot fit three 190 px dials, so only containment is checked, not
    // sizes.
    for (auto* dial : {&panel->octavesDial, &panel->semitonesDial, &panel->centsDial})
        EXPECT_TRUE(panel->contentBounds.contains(dial->getBounds()));

    // The editor at 1500 x 750: three dials of 300, the first at (270, 175) in its section.
    auto editor = openEditor();
    EXPECT_EQ(editor->octavesDial.getBounds(), juce::Rectangle<int>(270, 175, 300, 300));
    // 910 = 270 + 2 × (300 + 20), so the editor's dials sit 20 px apart. Their positions are
    // relative to the parameter section, not to the editor.
    EXPECT_EQ(editor->centsDial.getBounds(), juce::Rectangle<int>(910, 175, 300, 300));
    EXPECT_EQ(editor->octavesDial.getParentComponent(), &editor->parameterSection);
}

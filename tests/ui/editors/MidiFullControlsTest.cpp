/*
 * Tests the full editor that a MIDI-only module's panel opens, using a Transposer on a
 * MidiPanelRig. The fixture places the module and its TransposerControl panel. Each test then
 * opens a fresh editor and checks the layout of its two sections, the bypass button's link to the
 * module's bypass parameter, and the editor's look-and-feel and back-pointer to the panel.
 */
#include "modules/Transposer.h"
#include "ui/editors/TransposerFullControls.h"
#include "ui/panels/TransposerControl.h"

#include "ui/panels/MidiPanelRig.h"

namespace
{
struct MidiFullControlsTest : public ::testing::Test
{
    MidiPanelRig rig;
    std::shared_ptr<Transposer> module = rig.add<Transposer>(1);
    std::shared_ptr<TransposerControl> panel = rig.panelFor<TransposerControl>(module);

    std::unique_ptr<MidiFullControls> openEditor()
    {
        // createFullControls returns a raw pointer; the unique_ptr takes ownership, so each test
        // deletes its editor on exit.
        return std::unique_ptr<MidiFullControls>(dynamic_cast<MidiFullControls*>(panel->createFullControls()));
    }
};
} // namespace

TEST_F(MidiFullControlsTest, SectionsAndBypassLayout)
{
    auto editor = openEditor();
    editor->setSize(1500, 750);
    // 10 px margins all round; the parameter section keeps 650 px and the generic section gets the
    // 80 px left below it.
    EXPECT_EQ(editor->parameterSection.getBounds(), juce::Rectangle<int>(10, 10, 1480, 650));
    EXPECT_EQ(editor->genericSection.getBounds(), juce::Rectangle<int>(10, 660, 1480, 80));
    const auto bypass = editor->bypassButton.getBounds();
    // The 150 x 25 button is centred within the 1480 x 80 generic section: (1480 - 150) / 2 = 665
    // and (80 - 25) / 2 = 27.5.
    EXPECT_EQ(bypass.getX(), 665);
    EXPECT_NEAR(bypass.getY(), 27.5, 0.5);
    EXPECT_EQ(bypass.getWidth(), 150);
    EXPECT_EQ(bypass.getHeight(), 25);
    EXPECT_EQ(editor->bypassButton.getParentComponent(), &editor->genericSection);

    // 670 - 20 margin - 650 leaves nothing for the generic section, so it and the button collapse
    // to zero height.
    editor->setSize(1000, 670);
    EXPECT_EQ(editor->parameterSection.getBounds(), juce::Rectangle<int>(10, 10, 980, 650));
    EXPECT_EQ(editor->genericSection.getHeight(), 0);
    EXPECT_EQ(editor->bypassButton.getHeight(), 0);

    editor->setSize(10, 10);
    EXPECT_TRUE(editor->parameterSection.getBounds().isEmpty());
}

TEST_F(MidiFullControlsTest, BypassShowsAndWritesTheModulesBypass)
{
    module->bypass.setValue(1.0f);
    auto editor = openEditor();
    EXPECT_TRUE(editor->bypassButton.getToggleState());
    EXPECT_EQ(editor->bypassButton.getButtonText(), "Bypass");
    // Each click toggles the parameter between 1 and 0.
    click(editor->bypassButton);
    EXPECT_EQ(module->bypass.getValue(), 0.0f);
    click(editor->bypassButton);
    EXPECT_EQ(module->bypass.getValue(), 1.0f);

    EXPECT_EQ(&editor->getLookAndFeel(), &editor->style);
    EXPECT_EQ(editor->control, panel.get());
}

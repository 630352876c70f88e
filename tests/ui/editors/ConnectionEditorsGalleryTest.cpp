/*
 * Saves snapshots of the connection editors as image artefacts for a small patch. It shows the
 * oscillator panel's list, its strip collapsed and expanded, and its MIDI editor, then both lists
 * standing alone at full row width in the panel's style. Each view is toggled back before the next
 * is shown, so every snapshot holds one view.
 */
#include "modules/Envelope.h"
#include "modules/Oscillator.h"
#include "support/UiTestSupport.h"
#include "ui/editors/ConnectionEditorRig.h"
#include "ui/kit/UiFonts.h"

#include <gtest/gtest.h>

namespace
{
// A small patch: an oscillator into an amplifier and the main output, an envelope into the
// amplifier's level, with a few MIDI routes on the oscillator.
struct SmallPatch : ConnectionEditorRig
{
    // The ids 1 to 3 also serve as the panels' grid slots.
    std::shared_ptr<Oscillator> osc = add<Oscillator>(1, "#ff8c00");
    std::shared_ptr<Envelope> env = add<Envelope>(2, "#119700");
    std::shared_ptr<Amplifier> amp = add<Amplifier>(3, "#3366ff");

    SmallPatch()
    {
        connect(*osc, *amp, 0)->setScales(0.75f, 1.0f);
        connectToMainOut(*osc)->setScales(-0.5f, 4.0f);
        // The oscillator feeds its own input.
        connect(*osc, *osc, 0)->setScales(0.2f, 1.0f);
        connect(*env, *amp, 1);
        // Three MIDI routes, so the MIDI editor has rows to draw.
        osc->midiConnections.assign({{17, 0, 1.0f}, {51, 1, -1.5f}, {0, 2, 0.5f}});
    }
};

void save(juce::Component& c, const char* name)
{
    const auto file = uitest::saveArtefact(uitest::snapshot(c), name);
    EXPECT_TRUE(file.existsAsFile()) << name;
}
} // namespace

TEST(ConnectionEditorsGallery, RendersTheListTheStripAndTheMidiEditor)
{
    loadDefaultUiFont();
    SmallPatch patch;
    auto panel = patch.placePanel(patch.osc);
    panel->setSize(250, 300);
    panel->setVisible(true);

    panel->toggleConnectionsView();
    // Three rows come from the oscillator: to the amplifier, to the main output and to itself. The
    // envelope's connection is not its own.
    ASSERT_EQ(panel->connectionsView.getNumRows(), 3);
    save(*panel, "connections-panel-list.png");
    panel->toggleConnectionsView();

    save(*panel, "connections-panel-strip-collapsed.png");
    panel->toggleStrip();
    // The expanded strip is 35 pixels high.
    EXPECT_EQ(panel->connectionsStrip.getHeight(), 35);
    save(*panel, "connections-panel-strip-expanded.png");
    panel->toggleStrip();

    panel->toggleMidiConnectionsView();
    save(*panel, "connections-panel-midi.png");

    // The lists at full row width, in the editor's own look.
    ConnectionsView wide(panel.get(), false, true);
    wide.setLookAndFeel(&panel->style);
    wide.setSize(430, 200);
    wide.directionSelector.setSelectedId(1, juce::sendNotificationSync);
    save(wide, "connections-list-wide.png");
    MidiConnectionsView midi(panel.get());
    midi.setLookAndFeel(&panel->style);
    midi.setSize(430, 220);
    midi.rebuildConnectionsLayout();
    save(midi, "connections-midi-wide.png");
    // The pointers to the panel's style are cleared before the views are destroyed.
    wide.setLookAndFeel(nullptr);
    midi.setLookAndFeel(nullptr);
}

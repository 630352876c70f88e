// Renders the panel frame and the full-editor frame to PNGs under artefacts/ for a look.
#include "support/UiTestSupport.h"
#include "ui/kit/UiFonts.h"
#include "ui/panels/FrameTestPanels.h"

#include <gtest/gtest.h>

namespace
{
// Builds an Oscillator panel wired to a Filter and to the main output, then snapshots each page
// and view, the preset overlay and the full-controls frame.
TEST(PanelFrameGallery, RendersPagesViewsOverlayAndFullEditor)
{
    loadDefaultUiFont();
    Style editorStyle;
    uitest::ScopedDefaultLookAndFeel scoped(editorStyle);

    PanelFrameRig rig;
    auto destination = rig.place(2, "Filter", 3);
    auto module = rig.place(1, "Oscillator", 2);
    // The Oscillator feeds both a Filter input and the main output, so the connections strip and
    // both connection views have entries to draw.
    rig.registry().connect(*module, destination->inputs[0]);
    rig.registry().connect(*module, rig.processor->synth.mainOut);
    auto& panel = *rig.panel(1);
    panel.setBounds(0, 0, 250, 300);
    // Refreshes the strip after the resize, so the first snapshot already shows the two
    // connections.
    panel.connectionsStrip.refresh();

    // Returns the image as well as saving it, so the first page can also be checked pixel by
    // pixel.
    const auto save = [&](const juce::String& name)
    {
        const auto image = uitest::snapshot(panel);
        EXPECT_TRUE(uitest::saveArtefact(image, "panel-frame-" + name + ".png").existsAsFile());
        return image;
    };

    const auto page1 = save("page1");
    // The outline is drawn in the module's colour, the inside stays black.
    EXPECT_TRUE(uitest::sameColour(page1.getPixelAt(125, 150), juce::Colours::black, 8));
    panel.topBar.pageButton2.triggerClick();
    // Pages count from zero, so the second page button leads to page1. The switch is awaited
    // because it lands through the message loop.
    uitest::pumpUntil([&] { return panel.currentPage == &panel.page1; });
    save("page2");
    panel.topBar.pageButton3.triggerClick();
    uitest::pumpUntil([&] { return panel.currentPage == &panel.page2; });
    save("page3");

    panel.toggleStrip();
    save("strip-expanded");
    panel.toggleConnectionsView();
    save("connections");
    panel.toggleMidiConnectionsView();
    save("midi-connections");
    // Goes back to the first page, so the preset overlay is shot over page one.
    panel.pageChosen(0);

    for (const char* name : {"Bass 1", "Warm Pad", "Lead"})
        panel.saveModulePreset(name);
    panel.openPresetOverlay();
    panel.presetOverlay.selectPreset("Lead");
    save("preset-overlay");

    // Builds the full-controls frame straight from the panel and its module, away from any grid.
    FrameTestFullControls editor(&panel, module);
    editor.setSize(1100, 750);
    EXPECT_TRUE(uitest::saveArtefact(uitest::snapshot(editor), "full-controls-frame.png").existsAsFile());
}
} // namespace

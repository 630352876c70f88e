// Renders every page of the mixer, equaliser, envelope and clip distortion panels and their full
// editors to PNGs under artefacts/ for a look.
#include "modules/ClipDistortion.h"
#include "modules/EQ5.h"
#include "modules/Envelope.h"
#include "modules/Mixer.h"
#include "ui/panels/ModulePanelRig.h"
#include "ui/panels/PanelGallery.h"

#include <gtest/gtest.h>

namespace
{
// Places the four modules in slots 1 to 4 and wires three links, so the connection views have
// something to draw, then renders each panel by its slot.
TEST(MixEqEnvelopeDistortionPanelsGallery, RendersEveryPageAndFullEditor)
{
    ModulePanelRig rig;
    auto mixer = rig.place<Mixer>(1);
    auto eq = rig.place<EQ5>(2);
    auto envelope = rig.place<Envelope>(3);
    auto distortion = rig.place<ClipDistortion>(4);
    auto& registry = rig.processor->registry;
    registry.connect(*distortion, mixer->inputs[0]);
    registry.connect(*envelope, eq->inputs[0]);
    registry.connect(*mixer, rig.processor->synth.mainOut);

    mixer->level2.setValue(0.8f);
    mixer->pan3.setValue(-45.0f);
    eq->gainPeak.setValue(6.5f);
    eq->cutoffHP.setValue(80.0f);
    envelope->attack.setValue(0.25f);
    envelope->sustain.setValue(0.6f);
    distortion->gain.setValue(10.0f);
    distortion->outputFilterMode.setValue(2.0f);
    // The panels exist from the place calls on, before any link was made, so each one's
    // connections strip and view are refreshed here to show the links made above.
    for (auto* panel : rig.layout->getControls())
    {
        panel->connectionsStrip.refresh();
        panel->connectionsView.rebuildConnectionsLayout();
    }

    // The slots must match the place calls above; each name goes to the renderer and labels a
    // failed assertion.
    const std::pair<int, const char*> panels[] = {{1, "mixer"}, {2, "eq5"}, {3, "envelope"}, {4, "clip-distortion"}};
    for (const auto& [slot, name] : panels)
    {
        auto* panel = rig.panel<Control>(slot);
        // ASSERT ends the whole test at the first missing panel, so the panels after it are not
        // rendered.
        ASSERT_NE(panel, nullptr) << name;
        renderPanelPagesAndEditor(*panel, name);
    }
}
} // namespace

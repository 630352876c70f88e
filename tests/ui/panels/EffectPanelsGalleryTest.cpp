// Renders every page of the reverb, chorus, phaser and flanger panels and their full editors to
// PNGs under artefacts/ for a look.
#include "modules/Chorus.h"
#include "modules/DigitalReverb.h"
#include "modules/Flanger.h"
#include "modules/Phaser.h"
#include "ui/editors/FullControls.h"
#include "ui/panels/ModulePanelRig.h"
#include "ui/panels/PanelGallery.h"

#include <gtest/gtest.h>

namespace
{
TEST(EffectPanelsGallery, RendersEveryPageAndFullEditor)
{
    ModulePanelRig rig;
    auto reverb = rig.place<DigitalReverb>(1);
    auto chorus = rig.place<Chorus>(2);
    auto phaser = rig.place<Phaser>(3);
    auto flanger = rig.place<Flanger>(4);
    auto& registry = rig.processor->registry;
    registry.connect(*chorus, reverb->inputs[0]);
    registry.connect(*flanger, phaser->inputs[0]);
    registry.connect(*reverb, rig.processor->synth.mainOut);

    // The chorus shows its division dial (as a loaded patch brings it), the others their rates in Hz.
    chorus->tempo.tempoSynced = true;
    chorus->tempo.noteDivision = 7;
    rig.layout->getControls()[1]->detachFromModule();
    rig.layout->setAudioSlot(2, rig.layout->createControl(chorus, 2));
    phaser->rate.setValue(0.35f);
    phaser->frequency.setValue(2400.0f);
    flanger->feedback.setValue(0.65f);
    reverb->time.setValue(0.8f);
    for (auto* panel : rig.layout->getControls())
    {
        panel->connectionsStrip.refresh();
        panel->connectionsView.rebuildConnectionsLayout();
    }

    const std::pair<int, const char*> panels[] = {{1, "reverb"}, {2, "chorus"}, {3, "phaser"}, {4, "flanger"}};
    for (const auto& [slot, name] : panels)
    {
        SCOPED_TRACE(name);
        auto* panel = dynamic_cast<Control*>(rig.layout->audioGrid.items[(size_t)slot - 1].get());
        ASSERT_NE(panel, nullptr);
        renderPanelPagesAndEditor(*panel, name);
    }
}
} // namespace

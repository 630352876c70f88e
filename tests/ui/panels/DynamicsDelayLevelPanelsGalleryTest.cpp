// Renders every page of the DC generator, amplifier, binary converter, compressor, level detector
// and stereo delay panels and their full editors to PNGs under artefacts/ for a look.
#include "modules/Amplifier.h"
#include "modules/BinaryConverter.h"
#include "modules/Compressor.h"
#include "modules/DCGenerator.h"
#include "modules/LevelDetector.h"
#include "modules/StereoDelay.h"
#include "ui/panels/ModulePanelRig.h"
#include "ui/panels/PanelGallery.h"

#include <gtest/gtest.h>

namespace
{
TEST(DynamicsDelayLevelPanelsGallery, RendersEveryPageAndFullEditor)
{
    ModulePanelRig rig;
    rig.setHostTempo(120.0);
    auto dc = rig.place<DCGenerator>(1);
    auto amplifier = rig.place<Amplifier>(2);
    auto converter = rig.place<BinaryConverter>(3);
    auto compressor = rig.place<Compressor>(4);
    auto detector = rig.place<LevelDetector>(5);
    // The left channel synced before its panel is built, so page 2 shows a division dial.
    auto delay = std::make_shared<StereoDelay>();
    delay->id = 6;
    delay->tempoSyncedL = true;
    rig.processor->registry.addComponent(delay);
    rig.layout->setAudioSlot(6, rig.layout->createControl(delay, 6));

    auto& registry = rig.processor->registry;
    registry.connect(*dc, amplifier->inputs[0]);
    registry.connect(*amplifier, compressor->inputs[0]);
    registry.connect(*detector, converter->inputs[0]);
    registry.connect(*compressor, delay->inputs[0]);
    registry.connect(*delay, rig.processor->synth.mainOut);

    dc->level.setValue(-0.35f);
    amplifier->level.setValue(0.75f);
    converter->threshold.setValue(0.3f);
    compressor->ratio.setValue(4.0f);
    compressor->stereo_level_mode.setValue(1.0f);
    compressor->sidechain.setValue(1.0f);
    detector->release.setValue(0.25f);
    delay->feedbackR.setValue(0.5f);
    delay->wetMix.setValue(0.25f);
    for (auto* panel : rig.layout->getControls())
    {
        panel->connectionsStrip.refresh();
        panel->connectionsView.rebuildConnectionsLayout();
    }

    const std::pair<int, const char*> panels[] = {{1, "dc-generator"}, {2, "amplifier"},      {3, "binary-converter"},
                                                  {4, "compressor"},   {5, "level-detector"}, {6, "stereo-delay"}};
    for (const auto& [slot, name] : panels)
    {
        auto* panel = rig.panel<Control>(slot);
        ASSERT_NE(panel, nullptr) << name;
        renderPanelPagesAndEditor(*panel, name);
    }
}
} // namespace

// Renders every page of the reverb, chorus, phaser and flanger panels and their full editors to
// PNGs under artefacts/ for a look.
#include "modules/Chorus.h"
#include "modules/DigitalReverb.h"
#include "modules/Flanger.h"
#include "modules/Phaser.h"
#include "ui/editors/FullControls.h"
#include "ui/panels/ModulePanelRig.h"

#include <gtest/gtest.h>

namespace
{
void renderPanelAndEditor(Control& panel, const juce::String& name)
{
    panel.setBounds(0, 0, 250, 300);
    juce::Component* pages[] = {&panel.page0, &panel.page1, &panel.page2};
    juce::Button* buttons[] = {&panel.topBar.pageButton1, &panel.topBar.pageButton2, &panel.topBar.pageButton3};
    for (int page = 2; page >= 0; --page)
    {
        // As a user would: the page button toggles itself on.
        buttons[page]->triggerClick();
        ASSERT_TRUE(uitest::pumpUntil([&] { return panel.currentPage == pages[page]; }));
        // The other page buttons let go of their toggles in the same message round.
        ASSERT_TRUE(uitest::pumpPostedMessages());
        const auto file =
            uitest::saveArtefact(uitest::snapshot(panel), name + "-page" + juce::String(page + 1) + ".png");
        EXPECT_TRUE(file.existsAsFile());
    }

    panel.openFullEditor();
    ASSERT_NE(panel.fullControls, nullptr);
    panel.fullControls->setSize(1100, 750);
    const auto file = uitest::saveArtefact(uitest::snapshot(*panel.fullControls), name + "-full-editor.png");
    EXPECT_TRUE(file.existsAsFile());
}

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
        renderPanelAndEditor(*panel, name);
    }
}
} // namespace

#include "engine/PresetData.h"
#include "modules/Sequencer.h"
#include "modules/Transposer.h"
#include "modules/TuningRemapper.h"
#include "ui/panels/SequencerControl.h"
#include "ui/panels/TransposerControl.h"
#include "ui/panels/TuningRemapperControl.h"

#include "MidiPanelRig.h"

// MIDI panels removed, replaced by a new patch and closed with the editor, each with its full
// editor open and the sequencer playing. Run under AddressSanitizer by asan.sh.
TEST(MidiPanelLifetime, PanelsGoWithTheirEditorsOpen)
{
    HeadlessRenderer renderer;
    auto& processor = renderer.getProcessor();
    for (auto [slot, module] : {std::pair<int, std::shared_ptr<MidiComponent>>{1, std::make_shared<Sequencer>()},
                                {2, std::make_shared<Transposer>()},
                                {3, std::make_shared<TuningRemapper>()}})
    {
        module->id = slot;
        module->bypass.setValue(0.0f);
        processor.registry.addMidiComponent(module);
    }

    auto layout = std::make_unique<MainLayout>(processor);
    layout->setSize(1200, 800);
    const auto panelAt = [&](int slot)
    { return dynamic_cast<MidiControl*>(layout->midiGrid.items[(size_t)slot - 1].get()); };
    for (int slot : {1, 2, 3})
    {
        ASSERT_NE(panelAt(slot), nullptr);
        click(panelAt(slot)->topBar.fullButton);
    }

    // Removed while its editor is open and its steps play: the editor goes out of sight and the
    // detached panel takes no more updates.
    auto* sequencerPanel = dynamic_cast<SequencerControl*>(panelAt(1));
    click(sequencerPanel->lowerBar.deleteButton);
    EXPECT_FALSE(sequencerPanel->fullControlsWindow.isVisible());
    renderer.render(44100);
    uitest::pumpMessages(3 * ParameterUiPoller::intervalMs);
    for (const auto& light : sequencerPanel->stepIndicators)
        EXPECT_FALSE(light.getToggleState());

    // A new patch replaces the rest, open editors and all.
    layout->clearPanels();
    renderer.applyPatch(PresetData());
    layout->rebuildMidiGrid();
    ASSERT_TRUE(uitest::pumpPostedMessages());
    EXPECT_TRUE(layout->getMidiControls().isEmpty());

    // The editor closes with a panel's editor window open.
    auto transposer = std::make_shared<Transposer>();
    dynamic_cast<MidiEmptySlot*>(layout->midiGrid.items[4].get())->placeModule(transposer);
    click(panelAt(5)->topBar.fullButton);
    ASSERT_TRUE(panelAt(5)->fullControlsWindow.isVisible());
    layout.reset();
    EXPECT_TRUE(uitest::pumpUntil([&] { return transposer.use_count() == 2; })); // the registry and this test
}

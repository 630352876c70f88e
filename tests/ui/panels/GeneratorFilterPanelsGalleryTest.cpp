// Renders every page of the oscillator, filter and stereo LFO panels and their full editors to
// PNGs under artefacts/ for a look.
#include "modules/BiquadFilter.h"
#include "modules/Oscillator.h"
#include "modules/StateVariableFilter.h"
#include "modules/StereoLFO.h"
#include "ui/editors/FullControls.h"
#include "ui/panels/BiquadFilterControl.h"
#include "ui/panels/ModulePanelRig.h"
#include "ui/panels/OscillatorControl.h"
#include "ui/panels/StateVariableFilterControl.h"
#include "ui/panels/StereoLFOControl.h"

#include <gtest/gtest.h>

namespace
{
// Saves the three pages of a panel and its full editor; returns the images of the first page and
// the editor.
std::pair<juce::Image, juce::Image> renderPanelAndEditor(Control& panel, const juce::String& name)
{
    panel.setBounds(0, 0, 250, 300);
    juce::Image first;
    // Page 1 shows first: start from page 3 so every button is clicked once.
    panel.topBar.pageButton3.triggerClick();
    uitest::pumpUntil([&] { return panel.currentPage == &panel.page2; });
    juce::Button* pageButtons[] = {&panel.topBar.pageButton1, &panel.topBar.pageButton2, &panel.topBar.pageButton3};
    juce::Component* pages[] = {&panel.page0, &panel.page1, &panel.page2};
    for (int page = 0; page < 3; ++page)
    {
        // As a user would: the page button toggles itself on.
        pageButtons[page]->triggerClick();
        EXPECT_TRUE(uitest::pumpUntil([&] { return panel.currentPage == pages[page]; }));
        const auto image = uitest::snapshot(panel);
        EXPECT_TRUE(uitest::saveArtefact(image, name + "-page" + juce::String(page + 1) + ".png").existsAsFile());
        if (page == 0)
            first = image;
    }

    panel.openFullEditor();
    auto* editor = panel.fullControls;
    EXPECT_NE(editor, nullptr);
    if (editor == nullptr)
        return {first, {}};
    editor->setSize(1100, 750);
    const auto image = uitest::snapshot(*editor);
    EXPECT_TRUE(uitest::saveArtefact(image, name + "-full-editor.png").existsAsFile());
    return {first, image};
}

TEST(GeneratorFilterPanelsGallery, RendersEveryPageAndFullEditor)
{
    ModulePanelRig rig;
    auto osc = rig.place<Oscillator>(1);
    auto svf = rig.place<StateVariableFilter>(2);
    auto biquad = rig.place<BiquadFilter>(3);
    auto lfo = rig.place<StereoLFO>(4);
    rig.processor->registry.connect(*osc, svf->inputs[0]);
    rig.processor->registry.connect(*lfo, osc->inputs[2]);
    rig.processor->registry.connect(*svf, rig.processor->synth.mainOut);

    osc->level.setValue(0.8f);
    osc->waveType.setValue(3.0f);
    svf->cutoff.setValue(1800.0f);
    biquad->mode.setValue(7.0f);
    lfo->frequency_r.setValue(2.5f);
    lfo->wave_type.setValue(6.0f);
    for (auto* panel : rig.layout->getControls())
    {
        panel->connectionsStrip.refresh();
        panel->connectionsView.rebuildConnectionsLayout();
    }

    const std::pair<int, const char*> panels[] = {
        {1, "oscillator"}, {2, "state-variable-filter"}, {3, "biquad-filter"}, {4, "stereo-lfo"}};
    for (const auto& [slot, name] : panels)
    {
        auto* panel = dynamic_cast<Control*>(rig.layout->audioGrid.items[(size_t)slot - 1].get());
        ASSERT_NE(panel, nullptr) << name;
        const auto [page, editor] = renderPanelAndEditor(*panel, name);
        EXPECT_TRUE(page.isValid()) << name;
        EXPECT_TRUE(editor.isValid()) << name;
    }
}
} // namespace

/*
 * Builds the mixer panel: page 0 holds one level slider per channel and page 1 one pan dial per
 * channel. bindMixerWidgets takes the widgets as arrays, so it binds any holder that can list
 * them. Each level and pan parameter gets a listener guarded by alive, which sets the matching
 * widget on the panel and the editor. detachFromModule clears alive and all of those listeners.
 */
#include "ui/panels/MixerControl.h"

#include "modules/Mixer.h"
#include "ui/editors/MixerFullControls.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/PanelListener.h"

void bindMixerWidgets(Mixer& mixer, const std::array<bma::ui::Slider*, 4>& levels,
                      const std::array<bma::ui::Dial*, 4>& pans)
{
    for (int channel = 0; channel < Mixer::numChannels; ++channel)
    {
        const auto number = juce::String(channel + 1);
        // Channel index 0 gets the texts "Ch1 %.0f%%", where %% prints a percent sign, and "Pan
        // 1\n%.2f".
        levels[(size_t)channel]->bindToParameter(*mixer.levelParameters[channel], "Ch" + number + " %.0f%%");
        pans[(size_t)channel]->bindToParameter(*mixer.panParameters[channel], "Pan " + number + "\n%.2f");
    }
}

MixerControl::MixerControl(std::shared_ptr<Mixer> m, MainLayout* layout) : Control(m, layout), mixer(std::move(m))
{
    for (auto* slider : levelSliders())
        page0.addAndMakeVisible(slider);
    for (auto* dial : panDials())
        page1.addAndMakeVisible(dial);

    bindMixerWidgets(*mixer, levelSliders(), panDials());

    // channel is captured by value, so each listener keeps its own index. side.levelSliders() lets
    // the one lambda pick the slider on whichever side it is given.
    for (size_t channel = 0; channel < (size_t)Mixer::numChannels; ++channel)
        mixer->levelParameters[channel]->uiListener =
            onPanelAndEditor(alive, *this, fullEditor,
                             [channel](auto& side, float v) { side.levelSliders()[channel]->setValueFromModel(v); });
    for (size_t channel = 0; channel < (size_t)Mixer::numChannels; ++channel)
        mixer->panParameters[channel]->uiListener =
            onPanelAndEditor(alive, *this, fullEditor,
                             [channel](auto& side, float v) { side.panDials()[channel]->setValueFromModel(v); });

    currentPage = &page0;
    showPage(0);
}

MixerControl::~MixerControl()
{
    // The full editor reaches back into this panel while it is destroyed.
    fullControlsWindow.clearContentComponent();
    detachWhileBound(*this);
}

void MixerControl::detachFromModule()
{
    *alive = false;
    // alive is cleared even when there is no mixer to unhook.
    if (mixer == nullptr)
        return;
    for (auto* parameter : mixer->levelParameters)
        parameter->uiListener = nullptr;
    for (auto* parameter : mixer->panParameters)
        parameter->uiListener = nullptr;
}

void MixerControl::resized()
{
    Control::resized();
    if (currentPage == nullptr)
        return;
    currentPage->setBounds(pageArea);

    const juce::Rectangle<int> area(pageArea.getX() + 5, pageArea.getY() + 5, juce::jmax(pageArea.getWidth() - 10, 0),
                                    juce::jmax(pageArea.getHeight() - 10, 0));
    // Page 0 sets the four level sliders side by side, and page 1 sets the pans in two rows of
    // two.
    if (currentPage == &page0)
        layoutVerticalSliderRow(area, {&levelSlider1, &levelSlider2, &levelSlider3, &levelSlider4});
    else if (currentPage == &page1)
        layoutTwoDialRows(area, {&panDial1, &panDial2}, {&panDial3, &panDial4}, 0.0f);
}

juce::Component* MixerControl::createFullControls()
{
    auto* editor = new MixerFullControls(this, mixer);
    fullEditor = editor;
    fullControls = editor;
    return editor;
}

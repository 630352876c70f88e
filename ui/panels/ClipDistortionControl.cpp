/*
 * Names the clip distortion's filter values, formats its gain, binds its six widgets and builds
 * its three-page panel. bindClipDistortionWidgets sets how each widget writes its parameter. Each
 * parameter's uiListener pushes model changes to the panel and, through fullEditor, to the full
 * editor. detachFromModule sets alive to false and clears those listeners, and the destructor
 * empties the full editor's window before detaching.
 */
#include "ui/panels/ClipDistortionControl.h"

#include "modules/ClipDistortion.h"
#include "ui/editors/ClipDistortionFullControls.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/PanelListener.h"
#include "ui/panels/ValueNames.h"

#include <array>
#include <cmath>

std::string_view svfModeName(int mode)
{
    return nameOrUnknown<6>({"Low Pass", "Band Pass", "High Pass", "Low Shelf", "High Shelf", "Peak"}, mode);
}

std::string_view filterPositionName(int position)
{
    return nameOrUnknown<2>({"Pre", "Post"}, position);
}

juce::String clipGainText(float gain)
{
    // Below 0.001, which is -60 dB, the text reads -inf, keeping log10 away from 0. A gain of 2
    // shows +6.0 dB.
    if (gain < 0.001f)
        return "Gain\n-inf";
    return juce::String::formatted("Gain\n%+.1f dB", 20.0 * std::log10((double)gain));
}

void bindClipDistortionWidgets(ClipDistortion& module, const ClipDistortionWidgets& widgets)
{
    widgets.gain.bindToParameter(module.gain, clipGainText);
    widgets.mix.bindToParameter(module.mix, juce::String("Mix\n%.0f%%"));
    widgets.cutoff.bindToParameter(module.outputFilterCutoff, juce::String("Cutoff\n%.0f Hz"));
    widgets.q.bindToParameter(module.outputFilterQ, juce::String("Q\n%.2f"));
    // The mode selector offers only low, band and high pass, although svfModeName names six modes.
    widgets.mode.setup(std::array<SVFMode, 3>{svfLowPass, svfBandPass, svfHighPass}, svfModeName,
                       module.outputFilterMode);
    widgets.position.setup(std::array<FilterPosition, 2>{filterPre, filterPost}, filterPositionName,
                           module.outputFilterPosition);
}

namespace
{
void select(bma::ui::LabeledSelector& selector, float value)
{
    // Selector ids are the value plus one, because a JUCE ComboBox treats id 0 as no selection, so
    // mode 2 selects id 3.
    selector.box.setSelectedId((int)value + 1, juce::dontSendNotification);
}
} // namespace

ClipDistortionControl::ClipDistortionControl(std::shared_ptr<ClipDistortion> m, MainLayout* layout)
    : Control(m, layout), clipDistortion(std::move(m))
{
    page0.addAndMakeVisible(gainDial);
    page0.addAndMakeVisible(mixDial);
    for (auto* widget : std::initializer_list<juce::Component*>{&cutoffDial, &qDial, &modeSelector, &positionSelector})
        page1.addAndMakeVisible(widget);

    auto& distortion = *clipDistortion;
    bindClipDistortionWidgets(distortion, {gainDial, mixDial, cutoffDial, qDial, modeSelector, positionSelector});

    // Each listener gets alive, which detachFromModule sets to false, and reaches the full editor
    // through fullEditor, which createFullControls sets.
    distortion.gain.uiListener =
        onPanelAndEditor(alive, *this, fullEditor, [](auto& side, float v) { side.gainDial.setValueFromModel(v); });
    distortion.mix.uiListener =
        onPanelAndEditor(alive, *this, fullEditor, [](auto& side, float v) { side.mixDial.setValueFromModel(v); });
    distortion.outputFilterCutoff.uiListener =
        onPanelAndEditor(alive, *this, fullEditor, [](auto& side, float v) { side.cutoffDial.setValueFromModel(v); });
    distortion.outputFilterQ.uiListener =
        onPanelAndEditor(alive, *this, fullEditor, [](auto& side, float v) { side.qDial.setValueFromModel(v); });
    distortion.outputFilterMode.uiListener =
        onPanelAndEditor(alive, *this, fullEditor, [](auto& side, float v) { select(side.modeSelector, v); });
    distortion.outputFilterPosition.uiListener =
        onPanelAndEditor(alive, *this, fullEditor, [](auto& side, float v) { select(side.positionSelector, v); });

    // currentPage must be set before showPage, since resized does nothing while it is null.
    currentPage = &page0;
    showPage(0);
}

ClipDistortionControl::~ClipDistortionControl()
{
    // The full editor reaches back into this panel while it is destroyed.
    fullControlsWindow.clearContentComponent();
    detachWhileBound(*this);
}

void ClipDistortionControl::detachFromModule()
{
    *alive = false;
    // With no module held there are no listeners to clear, but alive has already been set to
    // false.
    if (clipDistortion == nullptr)
        return;
    auto& distortion = *clipDistortion;
    for (auto* parameter : {&distortion.gain, &distortion.mix, &distortion.outputFilterCutoff,
                            &distortion.outputFilterQ, &distortion.outputFilterMode, &distortion.outputFilterPosition})
        parameter->uiListener = nullptr;
}

void ClipDistortionControl::resized()
{
    Control::resized();
    if (currentPage == nullptr)
        return;
    // All three pages get the same area, and only the current page's widgets are placed below.
    for (auto* page : {&page0, &page1, &page2})
        page->setBounds(pageArea);

    juce::Rectangle<int> area(pageArea.getX() + 5, pageArea.getY() + 5, juce::jmax(pageArea.getWidth() - 10, 0),
                              juce::jmax(pageArea.getHeight() - 10, 0));
    if (currentPage == &page0)
    {
        layoutDialRow(area, {&gainDial, &mixDial}, 0.0f);
    }
    else if (currentPage == &page1)
    {
        area.removeFromBottom(juce::jmin(10, area.getHeight()));
        // Rows weighted 2 : 1, truncated.
        const int h = area.getHeight();
        // With h = 90 the dial row gets 60 and the selector row 30. With h = 100 they get 66 and
        // 33, and 1 pixel stays unused.
        const auto dialRow = area.removeFromTop(juce::jmin((int)(2.0f * (float)h / 3.0f), area.getHeight()));
        const auto selectorRow = area.removeFromTop(juce::jmin((int)((float)h / 3.0f), area.getHeight()));
        layoutDialRow(dialRow, {&cutoffDial, &qDial}, 0.0f);
        // Splits the selector row into two equal columns, so an odd width such as 101 leaves the
        // last pixel unused.
        const int column = selectorRow.getWidth() / 2;
        modeSelector.setBounds(selectorRow.withWidth(column));
        positionSelector.setBounds(selectorRow.withX(selectorRow.getX() + column).withWidth(column));
    }
}

juce::Component* ClipDistortionControl::createFullControls()
{
    auto* editor = new ClipDistortionFullControls(this, clipDistortion);
    // fullEditor lets the parameter listeners update the editor as well as the panel.
    fullEditor = editor;
    fullControls = editor;
    return editor;
}

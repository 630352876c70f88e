/*
 * Holds the shared shell of the MIDI module editors. The constructor only stores the module, the
 * panel and a style taken from the module's colour. While building, subclasses call
 * setupGenericSection and then showSections. resized splits the inner area between the two
 * sections and then asks the subclass to place its own parameter widgets.
 */
#include "ui/editors/MidiFullControls.h"

#include "engine/MidiComponent.h"
#include "ui/editors/FullControls.h"
#include "ui/kit/LayoutUtilities.h"

// Members are set up in declaration order, so `module` already holds the moved pointer when
// `style` reads its colour; `m` itself is empty by then.
MidiFullControls::MidiFullControls(MidiControl* c, std::shared_ptr<MidiComponent> m)
    : module(std::move(m)), control(c), style(module->colour)
{
}

MidiFullControls::~MidiFullControls() = default;

void MidiFullControls::setupGenericSection()
{
    bypassButton.setClickingTogglesState(true);
    // Any nonzero bypass value shows as pressed, and dontSendNotification keeps this initial state
    // from running onClick.
    bypassButton.setToggleState(module->bypass.getValue() != 0.0f, juce::dontSendNotification);
    bypassButton.onClick = [this] { module->bypass.setValue(bypassButton.getToggleState() ? 1.0f : 0.0f); };
}

void MidiFullControls::showSections(std::initializer_list<juce::Component*> parameterWidgets)
{
    addAndMakeVisible(parameterSection);
    for (auto* widget : parameterWidgets)
        parameterSection.addAndMakeVisible(widget);
    addAndMakeVisible(genericSection);
    genericSection.addAndMakeVisible(bypassButton);
}

void MidiFullControls::paint(juce::Graphics& g)
{
    paintModuleFrame(g, *this, module->colour, 2.0f);
}

void MidiFullControls::resized()
{
    // Inner sizes are clamped at zero. For example, height 750 with margin 10 gives ih 730, a
    // parameter section of 650 and a generic section of 80.
    const int iw = juce::jmax(getWidth() - 2 * margin, 0);
    const int ih = juce::jmax(getHeight() - 2 * margin, 0);
    const int p = juce::jmin(maxParameterSectionHeight, ih);

    genericSection.setBounds(margin, margin + p, iw, ih - p);
    parameterSection.setBounds(margin, margin, iw, p);
    // Runs after both sections have their bounds, because the subclass lays out against
    // parameterSection's new size.
    layoutParameterControls();

    const float gw = (float)juce::jmax(genericSection.getWidth() - 20, 0);
    const float gh = (float)juce::jmax(genericSection.getHeight() - 20, 0);
    // Bypass sits 10 px inside the generic section and is at most 150 by 25, shrinking with a
    // smaller section.
    layoutItemsInRow({10.0f, 10.0f, gw, gh}, {&bypassButton}, 0.0f, juce::jmin(150.0f, gw), juce::jmin(25.0f, gh));
}

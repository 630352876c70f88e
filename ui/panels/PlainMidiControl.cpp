/*
 * Gives a MIDI module with no panel of its own the MIDI panel frame with its name filling the
 * content area, plus a full editor holding only the generic section. Unlike the audio version, the
 * label sits directly on the panel rather than on a page, and createFullControls keeps no pointer
 * to the editor it returns.
 */
#include "ui/panels/PlainMidiControl.h"

#include "engine/MidiComponent.h"
#include "ui/editors/MidiFullControls.h"
#include "ui/kit/UiFonts.h"
#include "ui/panels/PanelListener.h"

namespace
{
// The frame of a MIDI full editor, with no parameter widgets of its own.
class PlainMidiFullControls : public MidiFullControls
{
  public:
    PlainMidiFullControls(PlainMidiControl* panel, std::shared_ptr<MidiComponent> m)
        : MidiFullControls(panel, std::move(m))
    {
        setupGenericSection();
    }

    void layoutParameterControls() override {}
};
} // namespace

PlainMidiControl::PlainMidiControl(std::shared_ptr<MidiComponent> m, MainLayout* l) : MidiControl(std::move(m), l)
{
    nameLabel.setText(juce::String(module->getDisplayName()), juce::dontSendNotification);
    nameLabel.setJustificationType(juce::Justification::centred);
    nameLabel.setFont(defaultUiFont.withHeight(20.0f));
    nameLabel.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(nameLabel);
}

PlainMidiControl::~PlainMidiControl()
{
    // The editor window's content is cleared before detachWhileBound, so the editor goes while
    // this panel's members still exist.
    fullControlsWindow.clearContentComponent();
    detachWhileBound(*this);
}

void PlainMidiControl::resized()
{
    MidiControl::resized();
    nameLabel.setBounds(contentBounds);
}

void PlainMidiControl::detachFromModule()
{
    *alive = false;
}

juce::Component* PlainMidiControl::createFullControls()
{
    return new PlainMidiFullControls(this, module);
}

/*
 * Gives a module with no panel of its own a panel frame with its name on page 0, plus a full
 * editor that sets up only the connections view and strip. The panel and the editor point at each
 * other: createFullControls records the editor in fullControls, and the editor's destructor clears
 * that field only while it still names this editor. The panel's destructor empties the editor
 * window first, so that clearing runs while the panel still exists.
 */
#include "ui/panels/PlainControl.h"

#include "engine/SynthComponent.h"
#include "ui/editors/FullControls.h"
#include "ui/kit/UiFonts.h"
#include "ui/panels/PanelListener.h"

namespace
{
// The frame of a full editor, with no parameter widgets of its own.
class PlainFullControls : public FullControls
{
  public:
    PlainFullControls(PlainControl* panel, std::shared_ptr<SynthComponent> m) : FullControls(panel, std::move(m), false)
    {
        setupConnectionsView();
        setupConnectionsStrip();
    }

    ~PlainFullControls() override
    {
        if (control != nullptr && control->fullControls == this)
            control->fullControls = nullptr;
    }

    void layoutParameterControls() override {}
};
} // namespace

PlainControl::PlainControl(std::shared_ptr<SynthComponent> m, MainLayout* layout) : Control(std::move(m), layout)
{
    nameLabel.setText(juce::String(module->getDisplayName(false)), juce::dontSendNotification);
    nameLabel.setJustificationType(juce::Justification::centred);
    nameLabel.setFont(defaultUiFont.withHeight(20.0f));
    nameLabel.setInterceptsMouseClicks(false, false);
    page0.addAndMakeVisible(nameLabel);
    // currentPage is set before showPage. resized returns early on a null page, and here it places
    // page0 in pageArea.
    currentPage = &page0;
    showPage(0);
}

PlainControl::~PlainControl()
{
    // The full editor reaches back into this panel while it is destroyed.
    fullControlsWindow.clearContentComponent();
    detachWhileBound(*this);
}

void PlainControl::resized()
{
    Control::resized();
    if (currentPage == nullptr)
        return;
    currentPage->setBounds(pageArea);
    nameLabel.setBounds(page0.getLocalBounds());
}

void PlainControl::detachFromModule()
{
    *alive = false;
}

juce::Component* PlainControl::createFullControls()
{
    auto* editor = new PlainFullControls(this, module);
    fullControls = editor;
    return editor;
}

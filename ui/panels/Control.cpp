/*
 * Implements the base panel. The constructor wires the bars, pages, connection views and preset
 * overlay to the panel's own methods, and resized stacks them from the top down. Connection
 * changes fan out through allPanels to every panel's strip and list, and to full editors where
 * they exist. Removal runs in a fixed order: empty the module callbacks, clear the other panels'
 * rows, take the module out of the registry (which replaces this panel with an empty slot), then
 * rebuild the others. Module-preset actions go through modulePresetActions and show their outcome
 * on the top bar, the overlay or a failure message.
 */
#include "ui/panels/Control.h"

#include "engine/ColourHex.h"
#include "engine/ComponentRegistry.h"
#include "engine/SynthComponent.h"
#include "presets/PresetFolders.h"
#include "ui/editor/EmptySlot.h"
#include "ui/editor/MainLayout.h"
#include "ui/editors/FullControls.h"
#include "ui/kit/AlertWindow.h"
#include "ui/panels/ConnectMenu.h"
#include "ui/panels/FullEditorWindow.h"
#include "ui/panels/ModulePresetActions.h"

FullControlsWindow::FullControlsWindow(const juce::String& title)
    : juce::DocumentWindow(title, colourFromHex("#000000"), juce::DocumentWindow::closeButton, false)
{
}

void FullControlsWindow::closeButtonPressed()
{
    setVisible(false);
}

// Every initialiser after the first reads module, which works because module is the first declared
// member and so is moved in before the others are built.
Control::Control(std::shared_ptr<SynthComponent> m, MainLayout* layout)
    : module(std::move(m)), slot(module->id), mainLayout(layout), connectionsView(this, true, true),
      midiConnectionsView(this), connectionsStrip(this, false), topBar(module, this), lowerBar(module),
      fullControlsWindow(juce::String(module->getDisplayName(false))), style(module->colour)
{
    setLookAndFeel(&style);

    initialiseTopBar();
    addAndMakeVisible(topBar);

    initialiseLowerBar();
    addAndMakeVisible(lowerBar);
    addAndMakeVisible(connectionsStrip);

    addAndMakeVisible(page0);
    // Only page0 starts visible, but currentPage stays null until showPage runs, so a first
    // showPage(0) still goes through.
    addChildComponent(page1);
    addChildComponent(page2);

    addChildComponent(connectionsView);
    addChildComponent(midiConnectionsView);

    addChildComponent(presetOverlay);
    presetOverlay.setModuleColour(module->colour);
    presetOverlay.onApply = [this](const juce::String& name) { applyModulePreset(name); };
    presetOverlay.onClose = [this] { presetOverlay.setVisible(false); };
    presetOverlay.onSave = [this](const juce::String& name) { saveModulePreset(name); };
    presetOverlay.onDelete = [this](const juce::String& name) { deleteModulePreset(name); };

    // An empty stored name shows the no-preset placeholder, not a blank button.
    showPresetName(module->modulePresetName.empty() ? modulePresetActions::noPreset
                                                    : juce::String(module->modulePresetName));

    connectionsStrip.onConnectionsChanged = [this] { refreshAllConnectionViews(); };
    // Fills the strip once at construction; after that it refreshes through onConnectionsChanged
    // and the panel's own refresh calls.
    connectionsStrip.refresh();
}

Control::~Control()
{
    // The look and feel is cleared while style still exists, because style is a member and is
    // destroyed only after this body.
    setLookAndFeel(nullptr);
    *alive = false;
    // The top bar's listener captures the bar, which is destroyed with this panel, so the module
    // must stop calling it now.
    module->bypass.uiListener = nullptr;
    // The preset browser's sidechain button is updated when this module is the sidechain
    // destination, or was until removeModule took it out.
    if ((holdsSidechainDestination() || sidechainClearedByRemoval) && mainLayout != nullptr)
        mainLayout->presetBrowser.updateSidechainButton(true);
}

void Control::initialiseTopBar()
{
    topBar.setControlPagesCallback([this](int index) { pageChosen(index); }, [this] { openFullEditor(); });
    topBar.onPresetClicked = [this] { openPresetOverlay(); };
}

void Control::initialiseLowerBar()
{
    midiConnectionsView.setInputChannelButtonsCallback([this](int channel, bool on)
                                                       { setReceiveChannel(channel, on); });
    lowerBar.midiButton.onClick = [this] { toggleMidiConnectionsView(); };
    lowerBar.copyMoveLeftClick = [this] { copyToClipboard(); };
    lowerBar.copyMoveRightClick = [this] { startMove(); };
    // The bar becomes the button's mouse listener, so ControlLowerBar::mouseDown sees the press
    // and can tell left from right.
    lowerBar.copyMoveButton.addMouseListener(&lowerBar, false);
    // Removal destroys this panel inside the click: the static function works on copies.
    lowerBar.removeButton.onClick = [this] { removeFromGrid(this); };
    lowerBar.connectionsLeftClick = [this] { toggleConnectionsView(); };
    lowerBar.connectionsRightClick = [this] { toggleStrip(); };
    lowerBar.connectionsButton.addMouseListener(&lowerBar, false);
    lowerBar.connectButton.onClick = [this] { showConnectMenu(); };
}

void Control::paint(juce::Graphics& g)
{
    paintModuleFrame(g, *this, module->colour, 0.5f);
}

void Control::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // Each size is clamped to what is left, so a short panel gets zero-height parts, never
    // negative ones. With h = 100 and the strip collapsed: top 2, topHeight 20, bandTop 22,
    // bandBottom 98, left 76.
    const int top = juce::jmin(2, h);
    const int topHeight = juce::jmin(20, h - top);
    topBar.setBounds(0, top, w, topHeight);

    const int bandTop = top + topHeight;
    const int bandBottom = h - juce::jmin(2, h - bandTop);
    int left = bandBottom - bandTop;

    // Continuing h = 100: the strip takes 5 at y 93 (left 71), the lower bar 25 at y 68 (left 46),
    // and the gap 3 (left 43), so pageArea is (0, 22, w, 43).
    const int stripHeight = juce::jmin(stripExpanded ? 35 : 5, left);
    left -= stripHeight;
    connectionsStrip.setBounds(2, bandBottom - stripHeight, juce::jmax(w - 4, 0), stripHeight);

    const int lowerHeight = juce::jmin(25, left);
    left -= lowerHeight;
    lowerBar.setBounds(0, bandBottom - stripHeight - lowerHeight, w, lowerHeight);

    left -= juce::jmin(3, left);
    pageArea = {0, bandTop, w, left};

    // The bars go in front of the pages, then a shown connection view or the visible overlay goes
    // in front of everything.
    topBar.toFront(true);
    lowerBar.toFront(true);
    connectionsStrip.toFront(true);

    const auto viewArea = pageArea.reduced(2);
    connectionsView.setBounds(viewArea);
    if (connectionsViewShown)
        connectionsView.toFront(true);
    midiConnectionsView.setBounds(viewArea);
    if (midiConnectionsViewShown)
        midiConnectionsView.toFront(true);
    // The overlay is inset 4 pixels, the connection views 2.
    presetOverlay.setBounds(pageArea.reduced(4));
    if (presetOverlay.isVisible())
        presetOverlay.toFront(true);
}

void Control::showPage(int index)
{
    juce::Component* pages[] = {&page0, &page1, &page2};
    // An index outside 0..2, or the page already current, changes nothing.
    if (index < 0 || index > 2 || pages[index] == currentPage)
        return;

    for (auto* page : pages)
        page->setVisible(false);
    pages[index]->setVisible(true);
    pages[index]->toFront(false);
    currentPage = pages[index];
    // resized lets the panel class lay out the page that has just become current.
    resized();
    repaint();
}

void Control::pageChosen(int index)
{
    showPage(index);
    // The connection views cover the page area, so choosing a page hides both and clears their
    // flags.
    connectionsView.setVisible(false);
    midiConnectionsView.setVisible(false);
    connectionsViewShown = false;
    midiConnectionsViewShown = false;
}

void Control::openFullEditor()
{
    openFullEditorWindow(fullControlsWindow, 1100, [this] { return createFullControls(); });
}

void Control::toggleMidiConnectionsView()
{
    toggleConnectionView(true);
}

void Control::toggleConnectionsView()
{
    toggleConnectionView(false);
}

void Control::toggleConnectionView(bool midi)
{
    // view/shown are the pair being toggled and other/otherShown the pair to hide, so one body
    // serves both buttons.
    juce::Component& view = midi ? static_cast<juce::Component&>(midiConnectionsView) : connectionsView;
    juce::Component& other = midi ? static_cast<juce::Component&>(connectionsView) : midiConnectionsView;
    bool& shown = midi ? midiConnectionsViewShown : connectionsViewShown;
    bool& otherShown = midi ? connectionsViewShown : midiConnectionsViewShown;

    if (shown)
    {
        view.setVisible(false);
        shown = false;
        return;
    }
    // An expanded strip is collapsed first, and resized runs so that pageArea, and with it the
    // view's bounds, grows back before the view appears.
    if (stripExpanded)
    {
        connectionsStrip.collapse();
        stripExpanded = false;
        resized();
    }
    other.setVisible(false);
    otherShown = false;

    // Rows are rebuilt just before showing, so the view lists the connections as they are now.
    if (midi)
        midiConnectionsView.rebuildConnectionsLayout();
    else
        connectionsView.rebuildConnectionsLayout();
    view.setVisible(true);
    view.toFront(true);
    shown = true;
}

void Control::toggleStrip()
{
    if (stripExpanded)
    {
        connectionsStrip.collapse();
        stripExpanded = false;
    }
    else
    {
        // The strip is refreshed before expanding, so it opens with current rows.
        connectionsStrip.refresh();
        connectionsStrip.expand();
        stripExpanded = true;
    }
    // The strip's height changes between 5 and 35, so pageArea must be recomputed.
    resized();
}

void Control::copyToClipboard()
{
    if (mainLayout != nullptr)
        mainLayout->clipboard = module->toValueTree();
}

void Control::startMove()
{
    if (mainLayout != nullptr)
        mainLayout->beginMove(this);
}

void Control::cancelPendingMove()
{
    // Only a move that this panel started is cancelled; another panel's move is left alone.
    if (mainLayout != nullptr && mainLayout->movingControl == this)
        mainLayout->cancelMove();
}

void Control::setReceiveChannel(int channel, bool on)
{
    editChannel(module->synth, module->midiChannels, channel, on);
}

juce::Array<Control*> Control::allPanels()
{
    auto panels = mainLayout != nullptr ? mainLayout->getControls() : juce::Array<Control*>();
    if (!panels.contains(this))
        panels.add(this);
    return panels;
}

// Only this panel's full editor is refreshed here; refreshEveryPanelsConnectionViews refreshes
// each panel's.
void Control::refreshAllConnectionViews()
{
    for (auto* panel : allPanels())
    {
        panel->connectionsStrip.refresh();
        panel->connectionsView.rebuildConnectionsLayout();
    }
    if (fullControls != nullptr)
        fullControls->refreshConnectionViews();
}

void Control::refreshEveryPanelsConnectionViews()
{
    for (auto* panel : allPanels())
    {
        panel->connectionsStrip.refresh();
        panel->connectionsView.rebuildConnectionsLayout();
        if (panel->fullControls != nullptr)
            panel->fullControls->refreshConnectionViews();
    }
}

void Control::removeFromGrid(Control* panel)
{
    // Module callbacks are emptied first, so nothing the removal triggers in the module reaches
    // this panel.
    panel->detachFromModule();

    auto others = panel->allPanels();
    // The panel being removed is excluded, since it no longer exists once removeModule returns.
    others.removeAllInstancesOf(panel);
    // No row may still point to a connection that the removal takes away.
    for (auto* other : others)
    {
        other->connectionsView.clearRows();
        if (other->fullControls != nullptr)
            other->fullControls->clearConnectionRows();
    }

    // From here on panel is dangling; only the local others array is used.
    panel->removeModule();

    for (auto* other : others)
    {
        // The rebuilt rows now reflect the registry without the removed module's connections.
        other->connectionsStrip.refresh();
        other->connectionsView.rebuildConnectionsLayout();
        if (other->fullControls != nullptr)
            other->fullControls->refreshConnectionViews();
    }
}

void Control::removeModule()
{
    // Cancelling first means the layout's movingControl no longer names a panel that is about to
    // be destroyed.
    cancelPendingMove();
    // Recorded before the registry drops the module, because afterwards the destination may no
    // longer name it; the destructor reads this flag.
    sidechainClearedByRemoval = holdsSidechainDestination();

    // Locals are taken because setAudioSlot destroys this panel. keep holds the module alive
    // through removeComponent even after the panel's own pointer is gone.
    auto* layout = mainLayout;
    const int ownSlot = slot;
    const auto keep = module;
    if (layout == nullptr || layout->registry == nullptr)
        return;

    layout->registry->removeComponent(keep);
    // Destroys this panel.
    layout->setAudioSlot(ownSlot, std::make_shared<EmptySlot>(ownSlot, layout));
}

bool Control::holdsSidechainDestination() const
{
    const auto* synth = module->synth;
    // The destination is read through load() from the synth; a panel whose module has no synth
    // never holds it.
    const Input* destination = synth != nullptr ? synth->sidechainDestination.load() : nullptr;
    // The destination belongs to this module when its owner is this module's object.
    return destination != nullptr && destination->owner == module.get();
}

juce::PopupMenu Control::availableInputsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel(&style);
    // Without a registry the menu is empty, not even offering Main Out.
    if (mainLayout == nullptr || mainLayout->registry == nullptr)
        return menu;

    // Menu callbacks run after the menu closes, possibly after this panel is gone. They hold only
    // a raw pointer and a weak flag, and they check isAlive before touching the panel.
    const std::weak_ptr<bool> weakAlive = alive;
    Control* panel = this;
    const auto isAlive = [weakAlive]
    {
        const auto flag = weakAlive.lock();
        return flag != nullptr && *flag;
    };

    menu.addItem(ConnectMenuContents::mainOutText,
                 [panel, isAlive]
                 {
                     if (isAlive() && connectToMainOut(*panel->mainLayout->registry, *panel->module) != nullptr)
                         panel->connectionAdded(true);
                 });

    // Sections come sorted by module id; each becomes a submenu titled with the module's display
    // name.
    for (const auto& section : ConnectMenuContents::build(*mainLayout->registry).modules)
    {
        juce::PopupMenu inputs;
        inputs.setLookAndFeel(&style);
        for (const auto& item : section.inputs)
        {
            inputs.addItem(juce::String(item.text),
                           [panel, isAlive, destination = item.destination, index = item.inputIndex]
                           {
                               if (isAlive() && connectToModuleInput(*panel->mainLayout->registry, *panel->module,
                                                                     destination, index) != nullptr)
                                   panel->connectionAdded(false);
                           });
        }
        menu.addSubMenu(juce::String(section.title), inputs);
    }
    return menu;
}

void Control::showConnectMenu()
{
    // showMenuAsync returns at once; the item callbacks run later on a click.
    availableInputsMenu().showMenuAsync(juce::PopupMenu::Options());
}

void Control::connectionAdded(bool toMainOut)
{
    connectionsStrip.refresh();
    if (connectionsChangedCallback)
        connectionsChangedCallback();

    // A connection to a module input can change what another panel or full editor shows, so
    // everything is refreshed. A main-out connection only rebuilds each panel's list.
    if (!toMainOut)
    {
        refreshEveryPanelsConnectionViews();
        return;
    }
    for (auto* panel : allPanels())
        panel->connectionsView.rebuildConnectionsLayout();
}

void Control::showPresetName(const juce::String& name)
{
    presetName = name;
    topBar.setPresetName(name);
}

void Control::openPresetOverlay()
{
    presetOverlay.setPresetNames(modulePresetActions::loadNames(modulePresets, *module));
    presetOverlay.selectPreset(presetName);
    presetOverlay.setVisible(true);
    presetOverlay.toFront(true);
}

void Control::applyModulePreset(const juce::String& name)
{
    showPresetName(name);
    // On success the bar, the power button and the module-derived widgets are refreshed; the
    // overlay closes whatever the outcome.
    if (modulePresetActions::apply(modulePresets, *module, name))
    {
        showPresetName(name);
        // A preset can change the bypass value, and showBypass sets the button without calling
        // back into the module.
        topBar.showBypass(module->bypass.getValue());
        refreshFromModule();
    }
    presetOverlay.setVisible(false);
}

void Control::refreshFromModule()
{
    topBar.showModuleName();
    showModuleColour();
    lowerBar.showVoiceMode();
    midiConnectionsView.showReceiveChannels();
    // The rows name their routes by place in a list that has been replaced.
    midiConnectionsView.rebuildConnectionsLayout();
    // The strips and lists show this module's name, colour and routes too.
    refreshAllConnectionViews();
}

void Control::showModuleColour()
{
    style.setAccentColour(module->colour);
    repaint();
}

void Control::saveModulePreset(const juce::String& name)
{
    // rejected stops quietly, confirmOverwrite defers to a question, and anything else saves at
    // once without overwriting.
    const auto check = modulePresetActions::checkSave(modulePresets, *module, name);
    if (check.outcome == modulePresetActions::SaveCheck::rejected)
        return;
    if (check.outcome == modulePresetActions::SaveCheck::confirmOverwrite)
    {
        askBeforeReplacing(name, check.otherPreset);
        return;
    }
    showSaveOutcome(modulePresetActions::save(modulePresets, *module, name, false), name);
}

void Control::showSaveOutcome(modulePresetActions::Written written, const juce::String& name)
{
    if (written == modulePresetActions::Written::done)
        presetSaved(name);
    else
        showPresetFailure("Save", name, written);
}

void Control::askBeforeReplacing(const juce::String& name, const juce::String& otherPreset)
{
    // The dialog is owned by the panel; opening a new one destroys any earlier one still open.
    overwriteDialog = std::make_unique<bma::ui::AlertWindow>(
        "Overwrite Preset",
        "The preset \"" + otherPreset + "\" is stored in the same file. Replace it with \"" + name + "\"?",
        juce::MessageBoxIconType::QuestionIcon);
    overwriteDialog->addButton("Overwrite", 1, juce::KeyPress(juce::KeyPress::returnKey));
    overwriteDialog->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    shrinkAlertButtons(overwriteDialog.get());

    // The callback may fire after the panel or window is gone. Comparing with overwriteDialog also
    // ignores a dialog that a newer one has replaced.
    juce::Component::SafePointer<Control> panel(this);
    juce::Component::SafePointer<juce::AlertWindow> window(overwriteDialog.get());
    overwriteDialog->enterModalState(
        true,
        juce::ModalCallbackFunction::create(
            [panel, window, name](int result)
            {
                if (panel == nullptr || window == nullptr || panel->overwriteDialog.get() != window)
                    return;
                // The dialog is released before saving, on Cancel and on Overwrite alike.
                panel->overwriteDialog.reset();
                if (result != 1)
                    return;
                // The second save passes true so the other preset stored in the same file is
                // replaced.
                panel->showSaveOutcome(modulePresetActions::save(panel->modulePresets, *panel->module, name, true),
                                       name);
            }),
        false);
}

void Control::presetSaved(const juce::String& name)
{
    showPresetName(name);
    // After a save the overlay's list is reloaded and the saved name selected.
    presetOverlay.setPresetNames(modulePresets.getPresetNames(modulePresets.moduleType));
    presetOverlay.selectPreset(name);
}

void Control::showPresetFailure(const juce::String& action, const juce::String& name,
                                modulePresetActions::Written written)
{
    // A busy preset folder gets its own message instead of the save/delete failure text.
    if (written == modulePresetActions::Written::busy)
    {
        failureMessages.showMessage(presetsBusyTitle, presetsBusyText(), juce::MessageBoxIconType::WarningIcon);
        return;
    }
    failureMessages.showMessage(action + " Failed",
                                "Could not " + action.toLowerCase() + " the module preset '" + name + "'.\n" +
                                    checkThePresetFolderText(presetsFolder()),
                                juce::MessageBoxIconType::WarningIcon);
}

void Control::deleteModulePreset(const juce::String& name)
{
    // The placeholder and an empty name are no presets, so there is nothing to delete.
    if (name.isEmpty() || name == modulePresetActions::noPreset)
        return;
    if (const auto written = modulePresetActions::remove(modulePresets, *module, name);
        written != modulePresetActions::Written::done)
        showPresetFailure("Delete", name, written);
    else if (name == presetName)
    {
        module->setModulePresetName(modulePresetActions::noPreset.toStdString());
        showPresetName(modulePresetActions::noPreset);
    }
    // The list is reloaded even after a failed delete, with the current name still selected.
    presetOverlay.setPresetNames(modulePresets.getPresetNames(modulePresets.moduleType));
    presetOverlay.selectPreset(presetName);
}

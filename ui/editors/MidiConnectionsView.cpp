/*
 * Shows and edits a module's MIDI routes. The add menu routes a fixed source or a controller to
 * one of the module's inputs. MIDI learn adds a controller route by polling the module's last
 * controller on a timer. Sixteen toggles show the module's receive-channel mask. Each route is a
 * row in a scrolled container that rebuildConnectionsLayout rebuilds from scratch after every
 * change, and menu choices return asynchronously through showMenu.
 */
#include "ui/editors/MidiConnectionsView.h"

#include "engine/ComponentRegistry.h"
#include "ui/editor/MainLayout.h"
#include "ui/editors/MidiSourceNames.h"
#include "ui/editors/SingleMidiConnectionView.h"
#include "ui/kit/UiFonts.h"
#include "ui/panels/Control.h"

namespace
{
// Sub-menu c of the source menu gives item ids c * 1000 + input + 1.
constexpr int itemsPerSource = 1000;
// Sub-menus 0 to 4 are the fixed sources, and sub-menu 5 + n is controller n.
constexpr int firstControllerMenu = 5;

// Maps a sub-menu index back to a source. 2 gives velocity, and 12 gives controllers + 7.
int routeSourceOfMenu(int menu)
{
    constexpr int fixedSources[] = {MidiState::pitchBend, MidiState::keytrack, MidiState::velocity,
                                    MidiState::polyAftertouch, MidiState::channelPressure};
    return menu < firstControllerMenu ? fixedSources[menu] : MidiState::controllers + (menu - firstControllerMenu);
}
} // namespace

MidiConnectionsView::MidiConnectionsView(Control* c) : control(c)
{
    addAndMakeVisible(addButton);
    addButton.setTooltip("Add MIDI connection");
    addButton.onClick = [this] { showMidiSourceMenu(); };

    addAndMakeVisible(learnButton);
    learnButton.setTooltip("MIDI Learn - select an input then move a MIDI CC");
    learnButton.onClick = [this] { showMidiLearnMenu(); };

    channelLabel.setText("Ch:", juce::dontSendNotification);
    addAndMakeVisible(channelLabel);

    // Each button's text is its channel number, 1 to 16, which the channel callback later reads
    // back as an integer.
    for (int n = 1; n <= 16; ++n)
    {
        auto& button = channelButtons[static_cast<size_t>(n - 1)];
        button = std::make_unique<juce::ToggleButton>(juce::String(n));
        button->setClickingTogglesState(true);
        button->getProperties().set("topBottomBorderOnly", true);
        addAndMakeVisible(*button);
    }
    // Shows the module's mask without notifications, before any click callback is attached.
    showReceiveChannels();

    showRowsIn(*this, viewport, container);
}

MidiConnectionsView::~MidiConnectionsView()
{
    // The timer stops first so no learn tick runs while the view is torn down.
    stopTimer();
    container.clearRows();
}

void MidiConnectionsView::setInputChannelButtonsCallback(std::function<void(int, bool)> callback)
{
    for (auto& button : channelButtons)
    {
        auto* b = button.get();
        // The callback is copied into each handler, and an empty one leaves the click as a plain
        // toggle.
        b->onClick = [b, callback]
        {
            if (callback)
                callback(b->getButtonText().getIntValue(), b->getToggleState());
        };
    }
}

void MidiConnectionsView::showReceiveChannels()
{
    // Bit i of the mask is channel i + 1, and with no module all sixteen show as on. For example,
    // 0x0005 lights channels 1 and 3.
    const auto mask = control->module != nullptr ? control->module->midiChannels.load() : uint16_t{0xFFFF};
    for (size_t i = 0; i < channelButtons.size(); ++i)
        channelButtons[i]->setToggleState((mask & (1u << i)) != 0, juce::dontSendNotification);
}

void MidiConnectionsView::rebuildConnectionsLayout()
{
    // Rows are always rebuilt from nothing because each row holds a route index, and removing a
    // route shifts the indices after it.
    container.clearRows();
    const auto module = control->module;
    const size_t count = module != nullptr ? module->midiConnections.size() : 0;
    if (count == 0)
    {
        // An empty list gets one text row so the view is never blank.
        auto* placeholder = container.addRow(std::make_unique<RowLabel>());
        placeholder->setText("No MIDI connections", juce::dontSendNotification);
    }
    for (size_t i = 0; i < count; ++i)
    {
        auto* row = container.addRow(std::make_unique<SingleMidiConnectionView>(static_cast<int>(i), module));
        // Runs inside the row's own delete button and deletes the row: it touches nothing of the
        // row once the route is gone.
        row->onDelete = [this, module, i]
        {
            // The list may have shrunk since the row was built, so a stale index erases nothing.
            if (i < module->midiConnections.size())
                module->midiConnections.erase(i);
            rebuildConnectionsLayout();
        };
    }
    layoutRows();
}

void MidiConnectionsView::layoutRows()
{
    layoutConnectionRows(viewport, container);
}

void MidiConnectionsView::addMidiConnection(int source, int input)
{
    const auto& module = control->module;
    if (module == nullptr)
        return;
    // The new route takes 1.0 as its third value.
    module->midiConnections.push_back(MidiConnection{source, input, 1.0f});
    // The registry is asked to rebuild its processing order only when both the layout and the
    // registry are reachable.
    if (control->mainLayout != nullptr && control->mainLayout->registry != nullptr)
        control->mainLayout->registry->rebuildProcessingOrder();
    control->connectionsStrip.refresh();
    rebuildConnectionsLayout();
}

juce::PopupMenu MidiConnectionsView::inputsMenu(int firstId) const
{
    juce::PopupMenu menu;
    const auto& module = control->module;
    // With no module or no inputs, a single disabled "No inputs" item fills the sub-menu.
    if (module == nullptr || module->inputs.empty())
    {
        menu.addItem(1, "No inputs", false);
        return menu;
    }
    for (size_t k = 0; k < module->inputs.size(); ++k)
        menu.addItem(firstId + static_cast<int>(k), juce::String(module->inputs[k]->shortName));
    return menu;
}

juce::PopupMenu MidiConnectionsView::midiSourceMenu() const
{
    juce::PopupMenu menu;
    const char* fixedTitles[] = {"Pitch Bend", "Keytrack", "Velocity", "Aftertouch", "Channel Pressure"};
    for (int c = 0; c < firstControllerMenu; ++c)
        menu.addSubMenu(fixedTitles[c], inputsMenu(c * itemsPerSource + 1));
    // Controllers 32..63 only carry the low halves of 0..31.
    for (int n = 0; n < 128; ++n)
        if (n < 32 || n >= 64)
            menu.addSubMenu(juce::String(midiCcMenuTitle(n)),
                            inputsMenu((firstControllerMenu + n) * itemsPerSource + 1));
    menu.addItem(1, {}, false);
    return menu;
}

void MidiConnectionsView::midiSourceMenuChosen(int result)
{
    if (result <= 0 || control->module == nullptr)
        return;
    // Decodes the id. For example, 12003 gives c = 12 and k = 2, which routes controller 7 to
    // input 2.
    const int k = (result - 1) % itemsPerSource;
    const int c = (result - 1) / itemsPerSource;
    // The module's inputs may have changed while the menu was open.
    if (static_cast<size_t>(k) >= control->module->inputs.size())
        return;
    addMidiConnection(routeSourceOfMenu(c), k);
}

juce::PopupMenu MidiConnectionsView::midiLearnMenu() const
{
    return inputsMenu(1);
}

void MidiConnectionsView::showMenu(juce::PopupMenu menu, juce::Component& anchor,
                                   void (MidiConnectionsView::*chosen)(int))
{
    menu.setLookAndFeel(&getLookAndFeel());
    // The result is dropped if the view was deleted before it came back; otherwise the given
    // handler is called on the view.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&anchor),
                       [view = juce::Component::SafePointer<MidiConnectionsView>(this), chosen](int result)
                       {
                           if (view != nullptr)
                               (view.getComponent()->*chosen)(result);
                       });
}

void MidiConnectionsView::showMidiSourceMenu()
{
    showMenu(midiSourceMenu(), addButton, &MidiConnectionsView::midiSourceMenuChosen);
}

void MidiConnectionsView::showMidiLearnMenu()
{
    // While learning, the same button cancels instead of opening the menu.
    if (learning)
    {
        cancelLearning();
        return;
    }
    showMenu(midiLearnMenu(), learnButton, &MidiConnectionsView::midiLearnMenuChosen);
}

float MidiConnectionsView::controllerValue(int controller) const
{
    // Anything outside 0 to 127, including the negative id seen before any controller arrives,
    // yields -1.
    if (controller < 0 || controller > 127)
        return -1.0f;
    return control->module->midiState.loadShared(MidiState::controllers + controller);
}

void MidiConnectionsView::midiLearnMenuChosen(int id)
{
    const auto& module = control->module;
    if (id <= 0 || module == nullptr || static_cast<size_t>(id - 1) >= module->inputs.size())
        return;
    learning = true;
    learnInput = id - 1;
    learnButton.setButtonText("Learning...");
    learnButton.setColour(juce::TextButton::buttonColourId, juce::Colours::white);
    // Takes a snapshot of the last controller and its value. Learning ends on the first tick that
    // sees a different controller or value.
    learnLastController = module->lastController.load(std::memory_order_relaxed);
    learnStartValue = controllerValue(learnLastController);
    startTimer(learnIntervalMs);
}

void MidiConnectionsView::timerCallback()
{
    if (!learning || control->module == nullptr)
        return;
    const int c = control->module->lastController.load(std::memory_order_relaxed);
    // A negative id means no controller has arrived yet, so there is nothing to learn.
    if (c >= 0)
    {
        const float value = controllerValue(c);
        // A NaN never equals anything, so it counts as a change.
        if (c != learnLastController || !(value == learnStartValue))
        {
            // The input is copied because cancelLearning resets learnInput to -1.
            const int input = learnInput;
            cancelLearning();
            addMidiConnection(MidiState::controllers + c, input);
            return;
        }
    }
    // When no controller had arrived, this stores the negative id, so the first controller to
    // arrive later counts as a change and is learned.
    learnLastController = c;
}

void MidiConnectionsView::cancelLearning()
{
    learning = false;
    learnInput = -1;
    learnButton.setButtonText("MIDI Learn");
    learnButton.removeColour(juce::TextButton::buttonColourId);
    stopTimer();
}

void MidiConnectionsView::visibilityChanged()
{
    // Learning ends when the view is hidden so the timer does not keep polling unseen.
    if (!isVisible() && learning)
        cancelLearning();
}

void MidiConnectionsView::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void MidiConnectionsView::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The add and learn buttons share a first row of at most 24 px.
    const int firstRow = juce::jmin(h, 24);
    const int usable = juce::jmax(0, w - 10);
    const int addWidth = juce::jmin(usable, 40);
    addButton.setBounds(5, 0, addWidth, firstRow);
    const int gap = juce::jmin(5, usable - addWidth);
    learnButton.setBounds(5 + addWidth + gap, 0, juce::jmin(80, usable - addWidth - gap), firstRow);

    const int secondRow = juce::jmax(0, juce::jmin(h - firstRow, 24));
    juce::FlexBox channels;
    channels.flexDirection = juce::FlexBox::Direction::row;
    channels.flexWrap = juce::FlexBox::Wrap::noWrap;
    channels.alignItems = juce::FlexBox::AlignItems::stretch;
    channels.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    channels.items.add(juce::FlexItem(channelLabel).withMinWidth(40.0f).withMargin({2.0f, 0.0f, 0.0f, 3.0f}));
    channels.items.add(juce::FlexItem().withWidth(4.0f));
    // After the 40 px label and the 4 px spacer, the rest is split sixteen ways. A usable width of
    // 364 gives 20 px per toggle.
    const float toggleWidth = static_cast<float>(usable - 44) / 16.0f;
    for (auto& button : channelButtons)
        channels.items.add(juce::FlexItem(*button).withMinWidth(toggleWidth).withMargin({2.0f, 0.0f, 0.0f, 0.0f}));
    // The channel row sits below the buttons and is at most 24 px tall.
    channels.performLayout(juce::Rectangle<int>(5, firstRow, usable, secondRow));

    // The viewport with the route rows takes all the height left below the two rows.
    viewport.setBounds(0, firstRow + secondRow, w, h - firstRow - secondRow);
    layoutRows();
}

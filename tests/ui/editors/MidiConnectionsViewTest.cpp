/*
 * Tests for the view that lists a module's MIDI routes, covering its layout, source and learn
 * menus, per-route rows, MIDI learn, channel toggles and what survives the view's destruction.
 * Each test builds a ConnectionEditorRig with one module and its panel and then drives the view as
 * a user would: it picks menu ids, clicks buttons or sets sliders. It then checks both the rebuilt
 * rows and the module's midiConnections list. A route is a triple of source number, input index
 * and scale. Source numbers run 0 for pitch bend, 1..16 keytrack, 17..32 velocity, 33..48
 * aftertouch, 49 channel pressure and 50+n for controller n. Asynchronous effects such as clicks
 * and learn ticks are awaited with uitest::pumpUntil or pumpMessages.
 */
#include "ui/editors/MidiConnectionsView.h"
#include "JucePrinters.h"
#include "support/TestModules.h"
#include "support/UiTestSupport.h"
#include "ui/editors/ConnectionEditorRig.h"
#include "ui/editors/SingleMidiConnectionView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Routes = std::vector<MidiConnection>;

// Only valid once routes exist: with none the container's sole child is the placeholder label, so
// the cast yields null.
SingleMidiConnectionView& row(MidiConnectionsView& view, int index)
{
    return *dynamic_cast<SingleMidiConnectionView*>(view.container.getChildComponent(index));
}

// Feeds a controller event straight into the module's MIDI state, skipping the renderer. The learn
// tests use this to fake a controller moving.
void sendController(SynthComponent& module, int number, int value)
{
    MidiEvent e;
    e.type = controller;
    e.data1 = static_cast<uint8_t>(number);
    e.data2 = static_cast<uint8_t>(value);
    module.updateMidiState(e);
}

// A view on an Amplifier (inputs "Main" and "Lvl") in the rig's grid.
struct MidiRig : ConnectionEditorRig
{
    // Declaration order matters here: the amplifier must exist before its panel and the panel
    // before the view, since each member initialiser uses the previous one.
    std::shared_ptr<Amplifier> amp = add<Amplifier>(4, "#3366ff");
    std::unique_ptr<BarePanel> panel = panelFor(amp);
    MidiConnectionsView view{panel.get()};

    MidiRig()
    {
        view.setSize(246, 239);
        view.setVisible(true);
    }
};
} // namespace

TEST(MidiConnectionsView, LaysOutButtonsChannelsAndRows)
{
    MidiRig rig;
    rig.view.rebuildConnectionsLayout();
    // The add and learn buttons sit on one 24 px row, 5 px from the left edge and 5 px apart; the
    // channel toggles take the next row at y 26.
    EXPECT_EQ(rig.view.addButton.getBounds(), juce::Rectangle<int>(5, 0, 40, 24));
    EXPECT_EQ(rig.view.learnButton.getBounds(), juce::Rectangle<int>(50, 0, 80, 24));
    // The viewport takes everything below y 48, here 239 - 48 = 191 px of height.
    EXPECT_EQ(rig.view.viewport.getBounds(), juce::Rectangle<int>(0, 48, 246, 191));
    for (const auto& button : rig.view.channelButtons)
    {
        EXPECT_EQ(button->getY(), 26);
        EXPECT_GE(button->getWidth(), 12);
    }
    EXPECT_LT(rig.view.channelButtons[0]->getX(), rig.view.channelButtons[1]->getX());

    // No routes: one placeholder at the first row's place.
    ASSERT_EQ(rig.view.container.getNumChildComponents(), 1);
    auto* placeholder = dynamic_cast<juce::Label*>(rig.view.container.getChildComponent(0));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getText(), "No MIDI connections");
    // The placeholder is inset 5 px on each side: 246 - 2 * 5 = 236 wide.
    EXPECT_EQ(placeholder->getBounds(), juce::Rectangle<int>(5, 5, 236, 45));

    // At a size too small for the fixed rows, widths and heights clamp to zero rather than going
    // negative.
    rig.view.setSize(20, 10);
    EXPECT_EQ(rig.view.learnButton.getWidth(), 0);
    EXPECT_EQ(rig.view.viewport.getHeight(), 0);
}

TEST(MidiConnectionsView, SourceMenuOffersEverySourceForEveryInput)
{
    MidiRig rig;
    // Item ids encode entry * 1000 + input + 1, where entries 0..4 are the non-controller sources
    // and 5 + n is controller n, whatever the item's position in the menu.
    const auto menu = rig.view.midiSourceMenu();
    juce::StringArray titles;
    std::vector<int> firstIds;
    juce::PopupMenu::MenuItemIterator it(menu);
    while (it.next())
    {
        const auto& item = it.getItem();
        titles.add(item.text);
        if (item.subMenu != nullptr)
        {
            juce::PopupMenu::MenuItemIterator inputs(*item.subMenu);
            juce::StringArray names;
            while (inputs.next())
                names.add(inputs.getItem().text), firstIds.push_back(inputs.getItem().itemID);
            EXPECT_EQ(names, juce::StringArray({"Main", "Lvl"})) << item.text;
        }
        else
        {
            EXPECT_FALSE(item.isEnabled);
        }
    }
    // Five plain sources, the 96 controllers left after dropping 32..63, and one trailing item
    // with empty text.
    ASSERT_EQ(titles.size(), 5 + 96 + 1);
    EXPECT_EQ(titles[0], "Pitch Bend");
    EXPECT_EQ(titles[4], "Channel Pressure");
    EXPECT_EQ(titles[5], "Bank Select (CC0)");
    EXPECT_EQ(titles[6], "Mod Wheel (CC1)");
    EXPECT_EQ(titles[8], "Undefined (CC3)");
    EXPECT_EQ(titles[36], "Undefined (CC31)");
    EXPECT_EQ(titles[37], "Sustain Pedal (CC64)"); // 32..63 are left out
    EXPECT_EQ(titles[100], "Poly Mode On (CC127)");
    EXPECT_EQ(titles[101], "");
    // firstIds holds two ids per submenu, so index 2 is Keytrack's first input: 1 * 1000 + 0 + 1 =
    // 1001.
    EXPECT_EQ(firstIds[2], 1001);
    // Index 2 * 37 is the 38th submenu, Sustain Pedal. Its id comes from its controller number 64,
    // not its menu position 37.
    EXPECT_EQ(firstIds[2 * 37], (5 + 64) * 1000 + 1);

    // Choosing: velocity for the second input, controller 1 for the first; the rest is ignored.
    rig.view.midiSourceMenuChosen(2000 + 1 + 1);
    // Entry 6 is controller 1, which maps to source 50 + 1 = 51 on input 0. Entry 2 before it gave
    // velocity's source 17 on input 1.
    rig.view.midiSourceMenuChosen((5 + 1) * 1000 + 0 + 1);
    rig.view.midiSourceMenuChosen(0);
    rig.view.midiSourceMenuChosen(3000 + 2 + 1); // no third input
    // Routes are appended in the order chosen, each with a default scale of 1.
    EXPECT_EQ(rig.amp->midiConnections.items(), (Routes{{17, 1, 1.0f}, {51, 0, 1.0f}}));

    ASSERT_EQ(rig.view.container.getNumChildComponents(), 2);
    EXPECT_EQ(row(rig.view, 0).sourceLabel.getText(), "Velocity");
    EXPECT_EQ(row(rig.view, 0).inputLabel.getText(), "Lvl");
    EXPECT_EQ(row(rig.view, 1).sourceLabel.getText(), "Mod Wheel (CC1)");
    EXPECT_EQ(row(rig.view, 1).multiplierBox.getText(), "1x");
    EXPECT_EQ(row(rig.view, 1).scaleSlider.getValue(), 100.0);
    EXPECT_EQ(row(rig.view, 1).valueLabel.getText(), "1.00");
}

TEST(MidiConnectionsView, AModuleWithoutInputsOffersNothingToRouteOrLearn)
{
    // A ConstantSource has no inputs, so every route or learn target it could offer must come out
    // disabled.
    ConnectionEditorRig rig;
    auto bare = std::make_shared<ConstantSource>(1.0f, 0);
    bare->id = 9;
    rig.registry.addComponent(bare);
    auto panel = rig.panelFor(bare);
    MidiConnectionsView view(panel.get());

    const auto sourceMenu = view.midiSourceMenu();
    const auto learnMenu = view.midiLearnMenu();
    for (const auto* menu : {&sourceMenu, &learnMenu})
    {
        // The second argument makes the iterator descend into submenus, so leaf items of every
        // source submenu are checked as well.
        juce::PopupMenu::MenuItemIterator it(*menu, true);
        while (it.next())
            EXPECT_FALSE(it.getItem().isEnabled && it.getItem().subMenu == nullptr) << it.getItem().text;
    }
    juce::PopupMenu::MenuItemIterator learn(learnMenu);
    ASSERT_TRUE(learn.next());
    EXPECT_EQ(learn.getItem().text, "No inputs");

    // Id 1 would be entry 0, input 0 and learn input 0; with no inputs both choices must do
    // nothing.
    view.midiSourceMenuChosen(1);
    view.midiLearnMenuChosen(1);
    EXPECT_TRUE(bare->midiConnections.empty());
    EXPECT_FALSE(view.learning);
}

TEST(MidiConnectionsView, RowsSplitTheRouteScaleAndWriteEditsBack)
{
    MidiRig rig;
    const struct
    {
        MidiConnection route;
        bool inverted;
        int multiplier;
        double slider;
        const char* text;
        const char* input;
    } cases[] = {
        {{0, 1, -1.5f}, true, 2, 75.0, "-1.50", "Lvl"},
        {{1, 0, 2.0f}, false, 2, 100.0, "2.00", "Main"},
        {{33, 1, 0.5f}, false, 1, 50.0, "0.50", "Lvl"},
        {{49, 0, 0.0f}, false, 1, 0.0, "0.00", "Main"},
        {{177, 5, 200.0f}, false, 1, 200.0, "2.00", "Invalid input"},
        {{300, -1, 1.0f}, false, 1, 100.0, "1.00", "Invalid input"},
    };
    Routes routes;
    for (const auto& c : cases)
        routes.push_back(c.route);
    rig.amp->midiConnections.assign(routes);
    rig.view.rebuildConnectionsLayout();
    ASSERT_EQ(rig.view.container.getNumChildComponents(), 6);
    for (int i = 0; i < 6; ++i)
    {
        const auto& c = cases[i];
        auto& r = row(rig.view, i);
        EXPECT_EQ(r.invertButton.getToggleState(), c.inverted) << i;
        EXPECT_EQ(r.multiplier, c.multiplier) << i;
        EXPECT_EQ(r.multiplierBox.getSelectedId(), multiplierItemId(c.multiplier)) << i;
        EXPECT_NEAR(r.scaleSlider.getValue(), c.slider, 1e-3) << i;
        EXPECT_EQ(r.valueLabel.getText(), c.text) << i;
        EXPECT_EQ(r.inputLabel.getText(), c.input) << i;
        EXPECT_EQ(r.colour, rig.amp->colour) << i;
    }
    EXPECT_EQ(row(rig.view, 5).sourceLabel.getText(), "Unknown MIDI Source");
    EXPECT_EQ(rig.amp->midiConnections.items(), routes); // showing writes nothing

    // Every edit publishes the route's new scale; the other routes stay.
    row(rig.view, 0).multiplierBox.setSelectedId(multiplierItemId(4), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(rig.amp->midiConnections[0].scale, -3.0f);
    EXPECT_EQ(row(rig.view, 0).valueLabel.getText(), "-3.00");
    row(rig.view, 0).invertButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return rig.amp->midiConnections[0].scale > 0.0f; }));
    EXPECT_FLOAT_EQ(rig.amp->midiConnections[0].scale, 3.0f);
    // The 1x multiplier and a 150 slider give 1.5, replacing the stored 200.
    row(rig.view, 4).scaleSlider.setValue(150.0, juce::sendNotificationSync); // the first edit of a huge scale
    EXPECT_FLOAT_EQ(rig.amp->midiConnections[4].scale, 1.5f);
    EXPECT_EQ(rig.amp->midiConnections[1], routes[1]);
}

TEST(ConnectionEditorsLifetime, DeletingARouteInItsOwnRowRebuildsTheRowsAtOnce)
{
    MidiRig rig;
    rig.amp->midiConnections.assign({{0, 0, 1.0f}, {17, 1, 0.5f}, {51, 0, 2.0f}});
    rig.view.rebuildConnectionsLayout();
    // The click is handled asynchronously, hence the pump before checking the list.
    row(rig.view, 0).deleteButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return rig.amp->midiConnections.size() == 2; }));
    EXPECT_EQ(rig.amp->midiConnections.items(), (Routes{{17, 1, 0.5f}, {51, 0, 2.0f}}));
    ASSERT_EQ(rig.view.container.getNumChildComponents(), 2);
    EXPECT_EQ(row(rig.view, 0).sourceLabel.getText(), "Velocity");
    EXPECT_EQ(row(rig.view, 1).sourceLabel.getText(), "Mod Wheel (CC1)");

    // The rebuilt rows name the routes by their new places.
    row(rig.view, 1).scaleSlider.setValue(50.0, juce::sendNotificationSync);
    EXPECT_EQ(rig.amp->midiConnections.items(), (Routes{{17, 1, 0.5f}, {51, 0, 1.0f}}));

    // Deleting from the back keeps the remaining row index valid; after the last delete the
    // placeholder label comes back.
    for (int i : {1, 0})
    {
        row(rig.view, i).deleteButton.triggerClick();
        ASSERT_TRUE(uitest::pumpUntil([&] { return rig.amp->midiConnections.size() == static_cast<size_t>(i); }));
    }
    EXPECT_NE(dynamic_cast<juce::Label*>(rig.view.container.getChildComponent(0)), nullptr);
}

TEST(MidiConnectionsView, RoutesAndTheirScalesReachTheModuleAtTheNextBlock)
{
    ConnectionEditorRig rig;
    auto dc = rig.add(5);
    // Mono mode together with the main-out connection makes the module audible in the rendered
    // output.
    dc->polyphonyMode.store(Mono);
    rig.connectToMainOut(*dc);
    auto panel = rig.panelFor(dc);
    MidiConnectionsView view(panel.get());
    juce::MidiBuffer modWheel;
    // The controller reaches the module before any route exists, so adding the route later must
    // pick up the already-held value.
    modWheel.addEvent(juce::MidiMessage::controllerEvent(1, 1, 127), 0);
    rig.renderer.render(64, modWheel);

    // Reads the last left sample of a 4096-frame block.
    const auto level = [&] { return rig.renderer.render(4096).left.back(); };
    EXPECT_EQ(level(), 0.0f);
    view.midiSourceMenuChosen((5 + 1) * 1000 + 1); // Mod Wheel into Lvl
    const float full = level();
    EXPECT_GT(full, 0.05f);

    row(view, 0).scaleSlider.setValue(50.0, juce::sendNotificationSync);
    // Halving the slider halves the output, so the level follows the route's scale linearly.
    EXPECT_NEAR(level(), 0.5f * full, 1e-4f);
    row(view, 0).deleteButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return dc->midiConnections.empty(); }));
    EXPECT_NEAR(level(), 0.0f, 1e-6f);
}

TEST(MidiConnectionsView, LearnRoutesTheNextControllerThatMoves)
{
    MidiRig rig;
    auto& view = rig.view;
    auto& amp = *rig.amp;
    // Three learn intervals let the learn timer poll more than once.
    const auto tick = [] { uitest::pumpMessages(3 * MidiConnectionsView::learnIntervalMs); };

    // Sent before learning starts, so the view's first poll already sees controller 70 at 64 as
    // the last value.
    sendController(amp, 70, 64);
    // Learn menu ids are input index + 1, so 1 targets input 0.
    view.midiLearnMenuChosen(1);
    EXPECT_TRUE(view.learning);
    EXPECT_EQ(view.learnInput, 0);
    EXPECT_EQ(view.learnButton.getButtonText(), "Learning...");
    EXPECT_EQ(view.learnButton.findColour(juce::TextButton::buttonColourId), juce::Colours::white);

    tick();
    sendController(amp, 70, 64); // the same controller at the same value: nothing to learn
    tick();
    EXPECT_TRUE(amp.midiConnections.empty());

    sendController(amp, 70, 100); // moved
    ASSERT_TRUE(uitest::pumpUntil([&] { return !amp.midiConnections.empty(); }));
    // Controller 70 becomes source 50 + 70 = 120 on input 0 with scale 1.
    EXPECT_EQ(amp.midiConnections.items(), (Routes{{120, 0, 1.0f}}));
    EXPECT_FALSE(view.learning);
    EXPECT_EQ(view.learnInput, -1);
    EXPECT_EQ(view.learnButton.getButtonText(), "MIDI Learn");
    EXPECT_FALSE(view.learnButton.isColourSpecified(juce::TextButton::buttonColourId));
    EXPECT_EQ(row(view, 0).sourceLabel.getText(), "SC1 (CC70)");

    // Another controller is learned at once, even a low half that the menu never offers.
    view.midiLearnMenuChosen(2);
    sendController(amp, 33, 5);
    ASSERT_TRUE(uitest::pumpUntil([&] { return amp.midiConnections.size() == 2; }));
    EXPECT_EQ(amp.midiConnections[1], (MidiConnection{83, 1, 1.0f}));

    // A second click of the button and hiding the view both cancel without adding.
    view.midiLearnMenuChosen(1);
    // The button's second click stops learning through the message loop, hence the pump.
    view.learnButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return !view.learning; }));
    view.midiLearnMenuChosen(1);
    // Hiding the view stops learning synchronously, so the later controller adds nothing.
    view.setVisible(false);
    EXPECT_FALSE(view.learning);
    sendController(amp, 12, 1);
    tick();
    EXPECT_EQ(amp.midiConnections.size(), 2u);

    // Id 0 and an id past the two inputs start no learn.
    view.midiLearnMenuChosen(0);
    view.midiLearnMenuChosen(3);
    EXPECT_FALSE(view.learning);
}

TEST(MidiConnectionsView, LearnWaitsForTheFirstControllerAModuleReceives)
{
    MidiRig rig;
    rig.view.midiLearnMenuChosen(2);
    // No controller has reached the module yet, so there is no last value, and the first
    // controller received triggers the route on its own.
    EXPECT_EQ(rig.view.learnLastController, -1);
    uitest::pumpMessages(3 * MidiConnectionsView::learnIntervalMs);
    EXPECT_TRUE(rig.amp->midiConnections.empty());

    // Through the engine, as the audio thread receives it.
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 74, 0), 0);
    rig.renderer.render(64, midi);
    ASSERT_TRUE(uitest::pumpUntil([&] { return !rig.amp->midiConnections.empty(); }));
    // Controller 74 at value 0 still counts, giving source 124 on input 1.
    EXPECT_EQ(rig.amp->midiConnections[0], (MidiConnection{124, 1, 1.0f}));
}

TEST(MidiConnectionsView, ChannelTogglesStartFromTheMaskAndReportClicks)
{
    ConnectionEditorRig rig;
    auto amp = rig.add<Amplifier>(4);
    // 0x7FFF sets bits 0..14, so channels 1..15 are on and channel 16 is off.
    amp->midiChannels.store(0x7FFF);
    auto panel = rig.panelFor(amp);
    MidiConnectionsView view(panel.get());
    EXPECT_TRUE(view.channelButtons[0]->getToggleState());
    EXPECT_FALSE(view.channelButtons[15]->getToggleState());
    EXPECT_EQ(view.channelButtons[15]->getButtonText(), "16");
    EXPECT_TRUE(view.channelButtons[3]->getProperties()["topBottomBorderOnly"]);

    std::vector<std::pair<int, bool>> calls;
    view.setInputChannelButtonsCallback([&](int channel, bool on) { calls.emplace_back(channel, on); });
    view.channelButtons[15]->triggerClick();
    view.channelButtons[0]->triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&] { return calls.size() == 2; }));
    // The callback gets the 1-based channel and the button's new state.
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{16, true}, {1, false}}));
}

TEST(ConnectionEditorsLifetime, AnOpenMenuOrARunningLearnOutlivesNoView)
{
    ConnectionEditorRig rig;
    auto amp = rig.add<Amplifier>(4);
    auto panel = rig.panelFor(amp);
    panel->setSize(250, 300);
    // The panel goes on the desktop so that the add button's popup menu can actually open as a
    // modal component.
    panel->addToDesktop(0);
    panel->setVisible(true);
    panel->toggleMidiConnectionsView();
    auto& view = panel->midiConnectionsView;
    view.midiLearnMenuChosen(1);
    ASSERT_TRUE(view.learning);
    view.addButton.triggerClick();
    auto* modal = juce::ModalComponentManager::getInstance();
    ASSERT_TRUE(uitest::pumpUntil([&] { return modal->getNumModalComponents() > 0; }));

    // Destroying the panel also destroys the view, while the menu is still open and learning is
    // running.
    panel.reset(); // the editor closes with the menu open and learning under way
    juce::PopupMenu::dismissAllActiveMenus();
    sendController(*amp, 20, 10);
    uitest::pumpMessages(3 * MidiConnectionsView::learnIntervalMs);
    EXPECT_EQ(modal->getNumModalComponents(), 0);
    // Neither the dismissed menu nor the learn timer may reach the destroyed view: no modal
    // remains and no route is added.
    EXPECT_TRUE(amp->midiConnections.empty());
}

#include "EditorFixture.h"
#include "engine/ModuleFactory.h"
#include "ui/editor/AudioPluginAudioProcessorEditor.h"
#include "ui/editor/EditorSize.h"
#include "ui/editor/GraphWindow.h"
#include "ui/editor/SettingsWindow.h"
#include "ui/kit/UiFonts.h"

#include "support/XlibKeys.h"

namespace
{
TEST(EditorSize, FirstSizeFollowsTheDisplay)
{
    struct Case
    {
        bool standalone;
        juce::Rectangle<int> total;
        juce::Rectangle<int> user;
        juce::Point<int> expected;
    };
    const Case cases[] = {
        {true, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, {1870, 930}},
        {true, {0, 0, 3840, 2160}, {0, 0, 3840, 2120}, {3000, 2010}},
        {true, {0, 0, 1024, 768}, {0, 0, 1024, 728}, {1250, 618}},
        {false, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, {1786, 950}},
        {false, {0, 0, 1280, 768}, {0, 0, 1280, 720}, {1250, 646}},
        {false, {0, 0, 7680, 4320}, {0, 0, 7680, 4320}, {3000, 4066}},
        {false, {0, 0, 30, 30}, {0, 0, 30, 30}, {1250, 600}},
    };
    for (const auto& c : cases)
    {
        juce::Displays::Display display;
        display.totalArea = c.total;
        display.userArea = c.user;
        EXPECT_EQ(firstEditorSize(c.standalone, &display), c.expected)
            << (c.standalone ? "standalone " : "plug-in ") << c.total.toString();
    }
    // No display at all (a headless run): the minimum size, in both deliverables.
    EXPECT_EQ(firstEditorSize(true, nullptr), juce::Point<int>(1250, 600));
    EXPECT_EQ(firstEditorSize(false, nullptr), juce::Point<int>(1250, 600));
}

class EditorTest : public EditorFixture
{
  protected:
    std::unique_ptr<AudioPluginAudioProcessorEditor> openEditor(AudioPluginAudioProcessor& p)
    {
        auto editor = std::unique_ptr<AudioPluginAudioProcessorEditor>(
            dynamic_cast<AudioPluginAudioProcessorEditor*>(p.createEditor()));
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
        return editor;
    }
};

TEST_F(EditorTest, OpensAtTheFirstSizeWithinItsLimits)
{
    auto editor = openEditor(*processor);
    const auto expected = firstEditorSize(false, juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());
    EXPECT_EQ(editor->getWidth(), expected.x);
    EXPECT_EQ(editor->getHeight(), expected.y);
    EXPECT_EQ(editor->mainLayout.getBounds(), editor->getLocalBounds());
    EXPECT_TRUE(editor->isResizable());

    auto* limits = editor->getConstrainer();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->getMinimumWidth(), 1250);
    EXPECT_EQ(limits->getMinimumHeight(), 600);
    EXPECT_EQ(limits->getMaximumWidth(), 3000);
    EXPECT_EQ(limits->getMaximumHeight(), 1000000);

    // The editor's font and look are in place.
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &editor->style);
    EXPECT_EQ(defaultUiFont.getHeight(), 16.0f);
    // The preset bar shows the processor's preset once the editor is built.
    EXPECT_EQ(editor->mainLayout.presetBrowser.presetButton.getButtonText(),
              presetDisplayText(processor->currentPreset));
}

// The editor in a real window: a module made from a slot's menu, the settings and signal-flow
// windows open, then the editor closes as a host closes it. Nothing may be left behind.
// Whenever JUCE waits for the X server's answer to a request (a repaint, a window's property),
// Xlib reads the events that arrived meanwhile into its queue, and the socket the event loop
// watches is empty again. A key the user typed then must still act at once, not only once the next
// event (a mouse move) arrives.
TEST_F(EditorTest, AKeyXlibHasAlreadyReadActsAtOnce)
{
    auto editor = openEditor(*processor);
    uitest::pumpMessages(300);
    ASSERT_FALSE(editor->mainLayout.showingMidiGrid);

    ASSERT_TRUE(uitest::queueKeyInXlib(*editor, 'v'));
    EXPECT_TRUE(uitest::pumpUntil([&] { return editor->mainLayout.showingMidiGrid; }, 2000));
}

TEST_F(EditorTest, ClosesWithItsWindowsOpen)
{
    auto& desktop = juce::Desktop::getInstance();
    const int windowsBefore = desktop.getNumComponents();

    auto editor = openEditor(*processor);
    auto& grid = editor->mainLayout;
    ASSERT_TRUE(uitest::pumpPostedMessages());

    // Keys typed into the window reach the grid.
    ASSERT_NE(editor->getPeer(), nullptr);
    EXPECT_TRUE(editor->getPeer()->handleKeyPress(juce::KeyPress('v', {}, 'v')));
    EXPECT_TRUE(grid.showingMidiGrid);
    grid.switchGrid();

    // The slot's menu item makes the module (the click that opens the menu is tested with the
    // grid).
    auto* slot = dynamic_cast<EmptySlot*>(grid.audioGrid.items[0].get());
    ASSERT_NE(slot, nullptr);
    menuAction(slot->componentMenu, "Oscillator")();
    ASSERT_NE(processor->registry.findComponent(1), nullptr);
    EXPECT_NE(dynamic_cast<Control*>(grid.audioGrid.items[0].get()), nullptr);

    grid.presetBrowser.settingsButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&grid] { return grid.presetBrowser.settingsDialog != nullptr; }));
    juce::Component::SafePointer<juce::DialogWindow> settings(grid.presetBrowser.settingsDialog.getComponent());
    EXPECT_EQ(settings->getName(), "Settings");
    auto* content = dynamic_cast<bma::ui::SettingsWindow*>(settings->getContentComponent());
    ASSERT_NE(content, nullptr);
    // The plug-in shows no device selector.
    EXPECT_FALSE(content->showDeviceSelector);
    EXPECT_EQ(content->deviceSelector, nullptr);

    grid.presetBrowser.graphButton.triggerClick();
    ASSERT_TRUE(uitest::pumpUntil([&grid] { return grid.presetBrowser.graphWindow != nullptr; }));
    juce::Component::SafePointer<GraphWindow> graph(grid.presetBrowser.graphWindow.get());
    EXPECT_EQ(graph->getName(), "Signal Flow");
    EXPECT_TRUE(graph->isVisible());
    ASSERT_TRUE(uitest::pumpPostedMessages());

    editor = nullptr;
    EXPECT_TRUE(uitest::pumpUntil([&] { return desktop.getNumComponents() == windowsBefore; }));
    EXPECT_EQ(settings.getComponent(), nullptr);
    EXPECT_EQ(graph.getComponent(), nullptr);
    EXPECT_EQ(desktop.getNumComponents(), windowsBefore);
    EXPECT_EQ(dynamic_cast<Style*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // Reopening shows the same module in the same slot.
    editor = openEditor(*processor);
    EXPECT_NE(dynamic_cast<Control*>(editor->mainLayout.audioGrid.items[0].get()), nullptr);
    EXPECT_FALSE(editor->mainLayout.clipboard.isValid());
}

// Two plug-in instances with their editors open at once: the look stays the newest open
// editor's, whichever closes first.
TEST_F(EditorTest, TwoEditorsShareTheDesktopLook)
{
    auto otherProcessor = makeProcessor();
    auto first = openEditor(*processor);
    auto second = openEditor(*otherProcessor);
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &second->style);

    second = nullptr;
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &first->style);
    second = openEditor(*otherProcessor);
    first = nullptr;
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &second->style);
    second = nullptr;
    EXPECT_EQ(dynamic_cast<Style*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

// A full grid puts only the editor's own window on the desktop: a panel's full-editor window joins
// it when first opened, stays while hidden, and leaves with its panel.
TEST_F(EditorTest, FullGridAddsOnlyOpenedWindowsToTheDesktop)
{
    const auto& types = audioModuleTypeNames();
    for (int slot = 1; slot <= 60; ++slot)
        addModule(types[(size_t)(slot - 1) % types.size()], slot);

    auto& desktop = juce::Desktop::getInstance();
    const int windowsBefore = desktop.getNumComponents();
    auto editor = openEditor(*processor);
    ASSERT_EQ(editor->mainLayout.getControls().size(), 60);
    EXPECT_EQ(desktop.getNumComponents(), windowsBefore + 1);

    auto* panel = dynamic_cast<Control*>(editor->mainLayout.audioGrid.items[6].get());
    ASSERT_NE(panel, nullptr);
    panel->openFullEditor();
    EXPECT_EQ(desktop.getNumComponents(), windowsBefore + 2);
    EXPECT_TRUE(panel->fullControlsWindow.isOnDesktop());
    EXPECT_TRUE(panel->fullControlsWindow.isVisible());

    panel->fullControlsWindow.closeButtonPressed();
    EXPECT_EQ(desktop.getNumComponents(), windowsBefore + 2);
    panel->openFullEditor();
    EXPECT_EQ(desktop.getNumComponents(), windowsBefore + 2);

    juce::Component::SafePointer<juce::DocumentWindow> window(&panel->fullControlsWindow);
    Control::removeFromGrid(panel);
    EXPECT_EQ(window.getComponent(), nullptr);
    EXPECT_EQ(desktop.getNumComponents(), windowsBefore + 1);
}
} // namespace

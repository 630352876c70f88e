/*
 * Implements the panel's top bar: a power button tied both ways to the module's bypass, a name
 * label, a preset button, three page buttons kept as a radio group, and a full-editor button.
 * Double-clicking the name offers a rename dialog or a colour call-out. Both report back to the
 * owning Control, so its views follow the change. The bar owns the rename window, keeps tracked
 * pointers to the colour call-out and its selector, and closes both in its destructor.
 */
#include "ui/panels/ControlTopBar.h"

#include "engine/SynthComponent.h"
#include "ui/kit/AlertWindow.h"
#include "ui/kit/IconFont.h"
#include "ui/panels/Control.h"

#include <array>

ControlTopBar::ControlTopBar(std::shared_ptr<SynthComponent> m, Control* c) : module(std::move(m)), control(c)
{
    powerButton.getProperties().set("iconButton", true);
    powerButton.setButtonText(iconPower);
    powerButton.setClickingTogglesState(true);
    // The button starts on and is corrected from the module's actual bypass at the end of the
    // constructor.
    powerButton.setToggleState(true, juce::dontSendNotification);
    powerButton.onClick = [this]
    {
        if (module != nullptr)
            module->bypass.setValue(powerButton.getToggleState() ? 0.0f : 1.0f);
    };

    if (module != nullptr)
    {
        // Only the message thread sets the bypass, and the bar outlives this listener (the
        // panel empties it before the bar goes).
        module->bypass.uiListener = [this](float value)
        { powerButton.setToggleState(value < 0.5f, juce::dontSendNotification); };
        showModuleName();
    }
    nameLabel.onDoubleClick = [this] { showNameMenu(); };

    presetButton.onClick = [this]
    {
        if (onPresetClicked)
            onPresetClicked();
    };

    for (auto* page : {&pageButton1, &pageButton2, &pageButton3})
        page->setClickingTogglesState(true);
    pageButton1.setToggleState(true, juce::dontSendNotification);

    for (auto* child : std::array<juce::Component*, 7>{&powerButton, &nameLabel, &presetButton, &pageButton1,
                                                       &pageButton2, &pageButton3, &fullButton})
        addAndMakeVisible(child);

    if (module != nullptr)
        showBypass(module->bypass.getValue());
}

ControlTopBar::~ControlTopBar()
{
    // The selector is detached first, so it cannot call this bar while it is being destroyed.
    closeColourSelector();
    renameWindow.reset();
}

void ControlTopBar::showBypass(float bypassValue)
{
    // Only exactly 0 shows the button on; a value such as 0.3 shows it off.
    powerButton.setToggleState(bypassValue == 0.0f, juce::dontSendNotification);
}

void ControlTopBar::showModuleName()
{
    if (module != nullptr)
        nameLabel.setText(juce::String(module->getDisplayName(false)), juce::dontSendNotification);
}

void ControlTopBar::setControlPagesCallback(std::function<void(int)> pageCallback,
                                            std::function<void()> fullEditorCallback)
{
    const std::array<juce::TextButton*, 3> pages{&pageButton1, &pageButton2, &pageButton3};
    for (int n = 0; n < 3; ++n)
    {
        // Clicking toggles the button itself, so re-clicking the current page would switch it off.
        // The loop turns it back on and the others off before the panel is told.
        pages[(size_t)n]->onClick = [pages, n, pageCallback]
        {
            for (int other = 0; other < 3; ++other)
                pages[(size_t)other]->setToggleState(other == n, juce::dontSendNotification);
            pageCallback(n);
        };
    }
    fullButton.onClick = std::move(fullEditorCallback);
}

void ControlTopBar::setPresetName(const juce::String& name)
{
    // An empty name shows "No Preset" rather than a blank button.
    presetButton.setButtonText(name.isEmpty() ? juce::String("No Preset") : name);
}

void ControlTopBar::resized()
{
    const int w = getWidth();
    // With width 200 and height 20: y 2, h 18, power 25 at x 4, and the right area is 167 wide.
    // Taking 23 + 3 × 19 leaves 87, so the name gets 47 and the preset 39.
    const int y = juce::jmin(2, getHeight());
    const int h = getHeight() - y;

    auto row = juce::Rectangle<int>(0, y, w, h);
    row.removeFromLeft(juce::jmin(4, row.getWidth()));
    powerButton.setBounds(row.removeFromLeft(juce::jmin(juce::jmax(w - 8, 0), 25, row.getWidth())));

    auto right = juce::Rectangle<int>(row.getX(), y, juce::jlimit(0, row.getWidth(), w - 4 - row.getX()), h);
    fullButton.setBounds(right.removeFromRight(juce::jmin(23, right.getWidth())));
    pageButton3.setBounds(right.removeFromRight(juce::jmin(19, right.getWidth())));
    pageButton2.setBounds(right.removeFromRight(juce::jmin(19, right.getWidth())));
    pageButton1.setBounds(right.removeFromRight(juce::jmin(19, right.getWidth())));

    const int middle = right.getWidth();
    const int nameWidth = 6 * middle / 11;
    const int presetWidth = juce::jmin(5 * middle / 11, middle - nameWidth);
    const auto narrowed = [](juce::Rectangle<int> r)
    { return juce::Rectangle<int>(r.getX() + 2, r.getY(), juce::jmax(r.getWidth() - 4, 0), r.getHeight()); };
    nameLabel.setBounds(narrowed(right.removeFromLeft(nameWidth)));
    presetButton.setBounds(narrowed(right.removeFromLeft(presetWidth)));
}

void ControlTopBar::showNameMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel(&getLookAndFeel());
    // Menu items run after the menu closes; the SafePointer turns them into no-ops if the bar has
    // been deleted by then.
    juce::Component::SafePointer<ControlTopBar> bar(this);
    menu.addItem("Rename",
                 [bar]
                 {
                     if (bar != nullptr)
                         bar->showRenameDialog();
                 });
    menu.addItem("Recolour",
                 [bar]
                 {
                     if (bar != nullptr)
                         bar->showColourSelector();
                 });
    menu.showMenuAsync(juce::PopupMenu::Options());
}

void ControlTopBar::showRenameDialog()
{
    if (module == nullptr)
        return;

    renameWindow = std::make_unique<bma::ui::AlertWindow>(
        "Rename", "Enter a new name for " + juce::String(module->getDisplayName(false)),
        juce::MessageBoxIconType::NoIcon);
    // Both editors start with the current name and abbreviation.
    renameWindow->addTextEditor("rename", juce::String(module->name), "Rename");
    renameWindow->addTextEditor("abbrev", juce::String(module->abbreviatedName), "Abbreviation");
    renameWindow->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    renameWindow->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    shrinkAlertButtons(renameWindow.get());

    juce::Component::SafePointer<ControlTopBar> bar(this);
    juce::Component::SafePointer<juce::AlertWindow> window(renameWindow.get());
    renameWindow->enterModalState(true,
                                  juce::ModalCallbackFunction::create(
                                      [bar, window](int result)
                                      {
                                          // The bar owns the window: when either is gone there is
                                          // nothing left to change.
                                          if (bar == nullptr || window == nullptr || bar->renameWindow.get() != window)
                                              return;
                                          bar->renameDialogFinished(result);
                                      }),
                                  false);
}

void ControlTopBar::renameDialogFinished(int result)
{
    // Only OK (result 1) applies, and only while the window and module still exist.
    if (result == 1 && renameWindow != nullptr && module != nullptr)
    {
        const auto text = [this](const juce::String& editorName)
        {
            auto* editor = renameWindow->getTextEditor(editorName);
            // Text is trimmed, and an editor that is missing reads as empty.
            return editor != nullptr ? editor->getText().trim() : juce::String();
        };
        const auto name = text("rename");
        // rename is called even with an empty name, but the label is refreshed only for a
        // non-empty one.
        module->rename(name.toStdString(), text("abbrev").toStdString());
        if (name.isNotEmpty())
            showModuleName();
    }
    // The window is released on OK and Cancel alike. The other panels' views show module names, so
    // they are refreshed too.
    renameWindow.reset();
    if (control != nullptr)
        control->refreshAllConnectionViews();
}

void ControlTopBar::showColourSelector()
{
    if (module == nullptr)
        return;
    // Any open selector is closed first, so only one is ever wired to this bar.
    closeColourSelector();

    auto selector = std::make_unique<juce::ColourSelector>(juce::ColourSelector::showColourAtTop |
                                                               juce::ColourSelector::showSliders |
                                                               juce::ColourSelector::showColourspace,
                                                           4, 7);
    selector->setCurrentColour(module->colour, juce::dontSendNotification);
    selector->setSize(300, 400);
    selector->addChangeListener(this);
    colourSelector = selector.get();
    // The call-out box takes ownership of the selector; the bar keeps only tracked pointers that
    // go null when those components are deleted.
    colourCallOut = &juce::CallOutBox::launchAsynchronously(std::move(selector), getScreenBounds(), nullptr);

    if (control != nullptr)
        control->refreshAllConnectionViews();
}

void ControlTopBar::closeColourSelector()
{
    // The selector would otherwise go on calling this bar while the user drags. The call-out
    // box belongs to its modal callback, which deletes it (and the selector) once it has left
    // the modal state.
    if (auto* selector = colourSelector.getComponent())
        selector->removeChangeListener(this);
    if (auto* box = colourCallOut.getComponent())
        box->exitModalState(0);
    colourSelector = nullptr;
    colourCallOut = nullptr;
}

void ControlTopBar::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    auto* selector = colourSelector.getComponent();
    // Changes from any other broadcaster, or from a selector already closed, are ignored.
    if (selector == nullptr || source != selector || module == nullptr)
        return;

    // Alpha is forced to 255, so the module's colour is always opaque.
    module->setColour(selector->getCurrentColour().withAlpha((juce::uint8)255));
    if (control != nullptr)
    {
        // The panel's accent follows first, then every view that draws this module's colour.
        control->showModuleColour();
        control->refreshAllConnectionViews();
    }
}

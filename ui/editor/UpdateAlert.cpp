/*
 * Turns an UpdateDialog's plain data into an alert window and shows it. makeUpdateAlert builds the
 * window, icon, buttons and keys, and showUpdateAlert hands it to the modal loop, which reports
 * the pressed button's result.
 */
#include "ui/editor/UpdateAlert.h"

namespace
{
// Key::none, and any value the switch leaves out, gives an empty KeyPress.
juce::KeyPress keyPress(UpdateDialog::Key key)
{
    switch (key)
    {
    case UpdateDialog::Key::returnKey:
        return juce::KeyPress(juce::KeyPress::returnKey);
    case UpdateDialog::Key::escapeKey:
        return juce::KeyPress(juce::KeyPress::escapeKey);
    case UpdateDialog::Key::none:
        break;
    }
    return {};
}
} // namespace

std::unique_ptr<bma::ui::AlertWindow> makeUpdateAlert(const UpdateDialog& dialog)
{
    auto window = std::make_unique<bma::ui::AlertWindow>(dialog.title, dialog.message,
                                                         dialog.warningIcon ? juce::MessageBoxIconType::WarningIcon
                                                                            : juce::MessageBoxIconType::NoIcon);
    for (const auto& button : dialog.buttons)
        window->addButton(button.text, button.result, keyPress(button.firstKey), keyPress(button.secondKey));
    shrinkAlertButtons(window.get());
    return window;
}

void showUpdateAlert(const UpdateDialog& dialog, std::function<void(int)> onResult)
{
    // Released because the modal state deletes the window when it is dismissed; an empty onResult
    // passes no callback at all.
    auto* window = makeUpdateAlert(dialog).release();
    window->enterModalState(true, onResult ? juce::ModalCallbackFunction::create(std::move(onResult)) : nullptr, true);
}

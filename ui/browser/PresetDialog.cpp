/*
 * Builds the preset dialogs (a name prompt, a warning to confirm, an "OK" box) in the program's
 * colours, the message texts for failed preset changes, and the tracker that shows the dialogs. A
 * dialog built here is handed to DialogTracker::show, which gives up ownership to JUCE's modal
 * system with delete-when-dismissed set and keeps only SafePointers, so a dismissed dialog reads
 * as null and is dropped on the next show. The focus traverser makes the keyboard focus land in
 * the first usable text field, so a name can be typed at once.
 */
#include "ui/browser/PresetDialog.h"

#include "engine/ColourHex.h"
#include "presets/PresetFolders.h"
#include "presets/PresetRootLock.h"

#include <unistd.h>

namespace
{
class FirstFieldFirst : public juce::KeyboardFocusTraverser
{
  public:
    juce::Component* getDefaultComponent(juce::Component* parent) override
    {
        // Only direct children are searched, in child order; a field inside a custom component is
        // not found, and the base traverser then chooses.
        if (parent != nullptr)
            for (auto* child : parent->getChildren())
                if (auto* field = dynamic_cast<juce::TextEditor*>(child);
                    field != nullptr && field->getWantsKeyboardFocus() && field->isVisible() && field->isEnabled())
                    return field;
        return juce::KeyboardFocusTraverser::getDefaultComponent(parent);
    }
};
} // namespace

// The text is kept apart so that getMessage can return the message as it was given.
PresetDialog::PresetDialog(const juce::String& title, const juce::String& messageText, juce::MessageBoxIconType icon)
    : bma::ui::AlertWindow(title, messageText, icon), message(messageText)
{
}

PresetDialog::~PresetDialog() = default;

std::unique_ptr<juce::ComponentTraverser> PresetDialog::createKeyboardFocusTraverser()
{
    return std::make_unique<FirstFieldFirst>();
}

// The dialog comes back unshown; its results 1 and 0 reach the handler given to
// DialogTracker::show.
std::unique_ptr<PresetDialog> PresetDialog::askingForName(const juce::String& title, const juce::String& message,
                                                          const juce::String& fieldName, const juce::String& fieldLabel,
                                                          const juce::String& confirmText)
{
    auto dialog = std::make_unique<PresetDialog>(title, message, juce::MessageBoxIconType::NoIcon);
    dialog->addStyledTextEditor(fieldName, {}, fieldLabel);
    dialog->addButton(confirmText, 1, juce::KeyPress(juce::KeyPress::returnKey));
    dialog->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    shrinkAlertButtons(dialog.get());
    return dialog;
}

std::unique_ptr<PresetDialog> PresetDialog::askingToConfirm(const juce::String& title, const juce::String& message,
                                                            const juce::String& confirmText)
{
    auto dialog = std::make_unique<PresetDialog>(title, message, juce::MessageBoxIconType::WarningIcon);
    dialog->addButton(confirmText, 1, juce::KeyPress(juce::KeyPress::returnKey));
    dialog->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    shrinkAlertButtons(dialog.get());
    return dialog;
}

juce::TextEditor& PresetDialog::addStyledTextEditor(const juce::String& name, const juce::String& initialText,
                                                    const juce::String& label)
{
    addTextEditor(name, initialText, label);
    auto& field = *getTextEditor(name);
    styleTextEditor(field);
    return field;
}

void PresetDialog::styleTextEditor(juce::TextEditor& field)
{
    field.setColour(juce::TextEditor::backgroundColourId, colourFromHex("#1a1a1a"));
    field.setColour(juce::TextEditor::textColourId, colourFromHex("#ffffff"));
    field.setColour(juce::TextEditor::highlightColourId, colourFromHex("#00d979"));
    field.setColour(juce::TextEditor::outlineColourId, colourFromHex("#00d979"));
    field.setColour(juce::TextEditor::focusedOutlineColourId, colourFromHex("#00d979"));
}

// Only direct children are searched, the text must match exactly, and the first match wins.
juce::Button* PresetDialog::findButton(const juce::String& buttonText) const
{
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child);
            button != nullptr && button->getButtonText() == buttonText)
            return button;
    return nullptr;
}

// Each file's line begins with a newline, so the result can be appended straight after a message;
// for one file 'a.preset' lying at '/tmp/x' it is "\n'a.preset' could not be put back; it lies at
// '/tmp/x'.", and for no files it is empty.
juce::String notPutBackText(const juce::Array<MisplacedFile>& files)
{
    juce::String text;
    for (const auto& file : files)
        text << "\n'" << file.original.getFileName() << "' could not be put back; it lies at '"
             << file.lyingAt.getFullPathName() << "'.";
    return text;
}

juce::String checkThePresetFolderText(const juce::File& presetsRoot, const juce::String& advice)
{
    const auto entry = entryInTheWay(presetsRoot);
    // A default File means nothing blocks the lock file or journal folder, so the general advice
    // stands.
    if (entry == juce::File())
        return advice;
    // The word names what belongs in the blocked place: where the lock file goes a file is
    // expected, at any other entry a folder, so the message says the entry found there is not one.
    const auto kind = entry == PresetRootLock::fileOf(presetsRoot) ? "file" : "folder";
    // Nothing in a folder that cannot be written can be moved or removed: that comes first.
    if (::access(presetsRoot.getFullPathName().toRawUTF8(), W_OK) != 0)
        return "The preset folder '" + presetsRoot.getFullPathName() + "' cannot be written, so '" +
               entry.getFullPathName() + "', which is not a " + kind +
               ", could not be moved aside; make the folder writable, then try again.";
    return "'" + entry.getFullPathName() + "' is not a " + kind +
           " and could not be moved aside; remove it, then try again.";
}

juce::String presetChangedText(const juce::String& name)
{
    return "The preset '" + name + "' was changed on disk since it was shown.\nIt was left as it is, and the "
           "presets have been read again.";
}

juce::String presetsBusyText()
{
    return "Another instance of Morvane is changing the presets.\nNothing was changed; try again in a moment.";
}

juce::String presetsNotRestoredText(const juce::Array<MisplacedFile>& files)
{
    return "A change to the presets that was cut short could not be undone whole; it will be tried again at "
           "the next start." +
           notPutBackText(files);
}

DialogTracker::DialogTracker() = default;

// Closing here keeps any dialog from outliving the owner that its handler may refer to.
DialogTracker::~DialogTracker()
{
    closeAll();
}

PresetDialog* DialogTracker::show(std::unique_ptr<PresetDialog> dialog, std::function<void(int)> onResult)
{
    // The pointer is released first because the modal system deletes the dialog when dismissed;
    // the tracker holds only a SafePointer, which turns null at that point.
    auto* shown = dialog.release();
    // Dismissed dialogs have left null SafePointers behind; pruning them on each show keeps the
    // array from growing.
    dialogs.removeIf([](const auto& d) { return d == nullptr; });
    dialogs.add(shown);
    shown->enterModalState(true,
                           juce::ModalCallbackFunction::create(
                               [handler = std::move(onResult)](int result)
                               {
                                   // The wrapper tolerates an empty handler, so showMessage's
                                   // default of no handler is allowed.
                                   if (handler)
                                       handler(result);
                               }),
                           true);
    // The returned pointer stays valid only until the dialog is dismissed.
    return shown;
}

PresetDialog* DialogTracker::showMessage(const juce::String& title, const juce::String& message,
                                         juce::MessageBoxIconType icon, std::function<void(int)> onResult)
{
    auto box = std::make_unique<PresetDialog>(title, message, icon);
    box->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    shrinkAlertButtons(box.get());
    return show(std::move(box), std::move(onResult));
}

PresetDialog* DialogTracker::newest() const
{
    // Scanning from the end finds the most recently shown; isCurrentlyModal(false) counts any
    // dialog still in the modal stack, not only the frontmost one.
    for (int i = dialogs.size(); --i >= 0;)
        if (auto* dialog = dialogs[i].getComponent(); dialog != nullptr && dialog->isCurrentlyModal(false))
            return dialog;
    return nullptr;
}

int DialogTracker::numOpen() const
{
    int open = 0;
    for (const auto& dialog : dialogs)
        if (dialog != nullptr && dialog->isCurrentlyModal(false))
            ++open;
    return open;
}

void DialogTracker::closeAll()
{
    // Only dialogs still alive are deleted; the list is then emptied so no stale pointer remains.
    for (auto& dialog : dialogs)
        if (auto* open = dialog.getComponent())
            delete open;
    dialogs.clear();
}

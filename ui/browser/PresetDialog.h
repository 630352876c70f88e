#pragma once

#include "presets/FileTransaction.h"
#include "ui/kit/AlertWindow.h"

#include <functional>
#include <memory>

// A dialog of the preset bar or the preset browser window: an alert window in the program's
// colours. Custom components it shows are members of a subclass, so they live exactly as long as
// it does.
class PresetDialog : public bma::ui::AlertWindow
{
  public:
    PresetDialog(const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon);
    ~PresetDialog() override;

    // A dialog asking for one name: a text field, then the confirming button (result 1, Return)
    // beside "Cancel" (result 0, Escape).
    static std::unique_ptr<PresetDialog> askingForName(const juce::String& title, const juce::String& message,
                                                       const juce::String& fieldName, const juce::String& fieldLabel,
                                                       const juce::String& confirmText);

    // A warning to confirm: the confirming button (result 1, Return) beside "Cancel" (0, Escape).
    static std::unique_ptr<PresetDialog> askingToConfirm(const juce::String& title, const juce::String& message,
                                                         const juce::String& confirmText);

    // A text field in the preset dialogs' colours.
    juce::TextEditor& addStyledTextEditor(const juce::String& name, const juce::String& initialText,
                                          const juce::String& label);
    static void styleTextEditor(juce::TextEditor& field);

    // The button with that text, or null.
    juce::Button* findButton(const juce::String& buttonText) const;

    const juce::String& getMessage() const { return message; }

    // Where the keyboard focus goes when the dialog gets it: into its first field, so a name is
    // typed at once (the window's own choice is its first button, whose Return would act on the
    // text already shown); without a field, as the window chooses.
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

  private:
    juce::String message;
};

// The second line of every message about preset files that could not be written or removed.
inline const juce::String checkThePresetFolder{
    "Check that the preset folder is writable and that the disk is not full."};

// That line (or `advice`) for the preset folder `presetsRoot`: while something that could not be
// moved aside lies where its lock file or journal folder goes, which keeps every change out
// (entryInTheWay), it names that entry instead, after the folder itself when that cannot be written.
juce::String checkThePresetFolderText(const juce::File& presetsRoot, const juce::String& advice = checkThePresetFolder);

// The lines that tell where the files lie that a change being undone could not put back (empty
// when there are none), to follow a failure's message.
juce::String notPutBackText(const juce::Array<MisplacedFile>& files);

// The message for a preset that another instance of the program changed on disk since it was
// shown, which was therefore left alone.
juce::String presetChangedText(const juce::String& name);

// The title and message for a change refused because another instance kept changing the presets
// for longer than a change waits.
inline const juce::String presetsBusyTitle{"Presets Busy"};
juce::String presetsBusyText();

// The message for files that settling a change cut short could not put back ("Presets Not
// Restored"), with where they lie.
juce::String presetsNotRestoredText(const juce::Array<MisplacedFile>& files);

// The dialogs one owner has open. Each is shown modally and asynchronously and deletes itself
// when dismissed, after its result handler has run. The dialogs still open when the tracker goes
// (the editor closes) are closed with it, and their handlers then see a result of 0.
class DialogTracker
{
  public:
    DialogTracker();
    ~DialogTracker();

    // The handler runs on the message thread once the dialog is dismissed, while it still
    // exists; it must itself check that whatever else it uses still exists.
    PresetDialog* show(std::unique_ptr<PresetDialog> dialog, std::function<void(int)> onResult);

    // An information or warning box with one "OK" button (result 1).
    PresetDialog* showMessage(const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                              std::function<void(int)> onResult = {});

    // The most recently shown dialog that is still open, or null.
    PresetDialog* newest() const;
    int numOpen() const;

    void closeAll();

  private:
    juce::Array<juce::Component::SafePointer<PresetDialog>> dialogs;

    JUCE_DECLARE_NON_COPYABLE(DialogTracker)
};

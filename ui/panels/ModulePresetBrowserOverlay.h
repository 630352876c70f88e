#pragma once

#include "ui/kit/Style.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The module-preset browser laid over an audio panel's page area: search, list, apply, save,
// delete and close. It only shows names and reports choices; the panel does the work.
class ModulePresetBrowserOverlay : public juce::Component, public juce::ListBoxModel, public juce::TextEditor::Listener
{
  public:
    ModulePresetBrowserOverlay();
    ~ModulePresetBrowserOverlay() override;

    void setModuleColour(juce::Colour colour);
    void setPresetNames(const juce::StringArray& names);
    void selectPreset(const juce::String& name);

    void paint(juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& event) override;

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override {}
    void textEditorEscapeKeyPressed(juce::TextEditor&) override {}
    void textEditorFocusLost(juce::TextEditor&) override {}

    // A click at x (list coordinates) on row: delete on a preset row's right-most 18 pixels,
    // else apply.
    void rowClicked(int row, int x);

    std::function<void(const juce::String&)> onApply;
    std::function<void()> onClose;
    std::function<void(const juce::String&)> onSave;
    std::function<void(const juce::String&)> onDelete;
    Style style;
    juce::Colour moduleColour;
    juce::Colour backgroundColour;
    juce::Colour textColour;
    std::unique_ptr<ComponentStyle> closeButtonStyle;
    std::unique_ptr<ComponentStyle> saveButtonStyle;
    juce::TextEditor searchBox;
    juce::ListBox presetList{"module-presets", this};
    juce::TextButton closeButton{"X"};
    juce::TextButton saveButton{"Save"};
    juce::StringArray presetNames;
    juce::StringArray rows;

    static constexpr int deleteAreaWidth = 18;

  private:
    void refilter(const juce::String& searchText);
    void saveClicked();
};

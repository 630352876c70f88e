#pragma once

#include "engine/PresetLocation.h"
#include "ui/browser/PresetDialog.h"
#include "ui/kit/SyncedListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class AudioPluginAudioProcessor;
class MainLayout;
class PresetStore;

// The "Preset Browser" window: presets filtered by library, bank, category and descriptor, shown
// in three columns read row by row, loaded with a click; plus the library actions (new library,
// new bank, import, open the preset folder, reload). The preset bar owns it; closing only hides
// it.
class PresetBrowserWindow : public juce::DocumentWindow
{
  public:
    class Content;

    // A filter list (banks, categories or descriptors): "All" first, then the words; a click
    // switches a word on or off, "All" switches every word off.
    class ListModel : public juce::ListBoxModel
    {
      public:
        ListModel(Content* owner, std::function<void()> onChange);

        int getNumRows() override;
        void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked(int row, const juce::MouseEvent& event) override;

        bool isShownSelected(int row) const;

        juce::ListBox* listBox = nullptr;
        Content* owner;
        juce::StringArray items;
        juce::StringArray selected;
        std::function<void()> onChange;
    };

    // One of the three preset columns.
    class PresetListModel : public juce::ListBoxModel
    {
      public:
        PresetListModel(Content* owner, int column);

        // Takes this column's share of the whole list.
        void setEntries(const juce::Array<PresetLocation>& list);

        int getNumRows() override;
        void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked(int row, const juce::MouseEvent& event) override;

        Content* owner;
        int column;
        juce::Array<PresetLocation> entries;
    };

    class Content : public juce::Component
    {
      public:
        Content(AudioPluginAudioProcessor* processor, MainLayout* mainLayout);
        ~Content() override;

        // The library choice, the filter lists and the presets, the store first brought up to
        // date with the disk so that what another instance changed shows; as the window is shown.
        void refreshLibraries();
        // The banks and presets of the library chosen, the store first brought up to date.
        void libraryChanged();
        void refreshBanks();
        // Builds browseList from the filters, as the store holds the presets now.
        void refreshPresets();
        // refreshPresets with the store first brought up to date: as a filter changes.
        void refreshStoreAndPresets();

        // Loads the preset of a row: the one at its location, or, when none lies there (the
        // "Init" row naming User/Default/Init), the first preset of that name in store order.
        void loadPresetOfRow(const PresetLocation& row);

        // What "Import Presets" does with the items chosen in the file dialog.
        void importItems(const juce::Array<juce::File>& items);

        // The library that "New Bank" and imported banks and presets go to.
        juce::String targetLibrary() const;

        void resized() override;
        void paint(juce::Graphics& g) override;

        AudioPluginAudioProcessor* processor;
        PresetStore* presetStore;
        MainLayout* mainLayout;

        juce::Label libraryLabel;
        juce::ComboBox libraryBox;
        juce::TextButton newLibraryButton{"New Library"};
        juce::TextButton newBankButton{"New Bank"};
        juce::TextButton importButton{"Import Presets"};
        juce::TextButton openFolderButton{"Open Preset Folder"};
        juce::TextButton reloadButton{"Reload Presets"};

        juce::Label bankLabel;
        juce::ListBox bankList;
        juce::Label categoryLabel;
        juce::ListBox categoryList;
        juce::Label descriptorLabel;
        juce::ListBox descriptorList;
        ListModel bankModel;
        ListModel categoryModel;
        ListModel descriptorModel;

        juce::Label presetsLabel;
        int sharedScrollY = 0;
        bma::ui::SyncedListBox* scrollLeader = nullptr;
        bma::ui::SyncedListBox presetColumns[3]{
            {&sharedScrollY, &scrollLeader}, {&sharedScrollY, &scrollLeader}, {&sharedScrollY, &scrollLeader}};
        PresetListModel columnModels[3]{{this, 0}, {this, 1}, {this, 2}};

        // The filtered list the columns show, which the preset bar's next and previous follow.
        juce::Array<PresetLocation> browseList;

        juce::String selectedLibrary;
        juce::StringArray selectedBanks;
        juce::StringArray selectedCategories;
        juce::StringArray selectedDescriptors;

        // Opens a folder in the system's file browser; replaced by tests.
        std::function<bool(const juce::File&)> openFolder;

        DialogTracker dialogs;

      private:
        void createLibraryClicked();
        void createBankClicked();
        // Opens the file dialog whose chosen items go to importItems.
        void importPresetsClicked();
        void openPresetFolderClicked();
        void reloadPresetsClicked();

        void importBank(const juce::File& item);
        void importPreset(const juce::File& item);
        void showImportResult(const juce::File& item, const ChangeResult& result);
        void showWriteFailure(const juce::String& what, const juce::Array<MisplacedFile>& notPutBack);
        void showPresetsBusy();
        void selectLibrary(const juce::String& name);

        std::unique_ptr<juce::FileChooser> fileChooser;
        juce::OwnedArray<juce::ChildProcess> launched;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Content)
    };

    PresetBrowserWindow(AudioPluginAudioProcessor* processor, MainLayout* mainLayout);
    ~PresetBrowserWindow() override;

    void closeButtonPressed() override;

    Content& getContent() const;

  private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowserWindow)
};

// Starts the desktop's default file browser on the folder: "xdg-open" given as an argument list,
// so no shell reads the path. False when the program cannot be started.
bool startFolderBrowser(juce::ChildProcess& process, const juce::File& folder);

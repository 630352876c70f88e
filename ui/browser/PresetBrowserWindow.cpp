/*
 * Shows the preset library as a window: a library box, three multi-select filter lists (bank,
 * category, descriptor) and three columns of the presets that match, where a click on a preset
 * loads it into the processor. A filter click copies the model's selection into Content, refreshes
 * the store, rebuilds browseList through PresetFilter and hands it to each column model, which
 * keeps its own share. Library actions (create, import, open folder, reload) go through
 * PresetSaver and PresetImporter, and their dialogs are held in dialogs. The callbacks hold
 * SafePointers, so a callback that arrives after the content has gone does nothing. The close
 * button only hides the window.
 */
#include "ui/browser/PresetBrowserWindow.h"

#include "engine/AudioPluginAudioProcessor.h"
#include "engine/ColourHex.h"
#include "presets/PresetImporter.h"
#include "presets/PresetOptions.h"
#include "presets/PresetSaver.h"
#include "presets/PresetTarget.h"
#include "ui/browser/PresetFilter.h"
#include "ui/browser/PresetLoader.h"
#include "ui/editor/MainLayout.h"
#include "ui/kit/Style.h"

namespace
{
// The first row of every filter list: clicking it clears the selection, and it is lit exactly
// while nothing else is selected.
const juce::String allItem{"All"};
// Item id 1 of libraryBox; choosing it leaves selectedLibrary empty, and targetLibrary reads it,
// like an empty name, as "User".
const juce::String allLibraries{"All Libraries"};

juce::Colour hex(const char* text)
{
    return colourFromHex(text);
}

// Uses the list's popup-menu font when a list is given, else a default font; the text is inset 4
// px on each side and ends in an ellipsis when it does not fit.
void drawRowText(juce::Graphics& g, const juce::ListBox* list, const juce::String& text, juce::Colour colour, int width,
                 int height)
{
    g.setColour(colour);
    g.setFont(list != nullptr ? list->getLookAndFeel().getPopupMenuFont() : juce::Font());
    g.drawText(text, 4, 0, width - 8, height, juce::Justification::centredLeft, true);
}

// Rows are 24 px and a vertical scroll step is also 24 px, so one step moves exactly one row.
void setUpList(juce::ListBox& list)
{
    list.setRowHeight(24);
    if (auto* view = list.getViewport())
        view->setSingleStepSizes(20, 24);
    list.setColour(juce::ListBox::backgroundColourId, hex("#000000"));
    list.setColour(juce::ListBox::outlineColourId, hex("#00d979"));
}
} // namespace

// ---------------------------------------------------------------------------------------------

PresetBrowserWindow::ListModel::ListModel(Content* o, std::function<void()> changed)
    : owner(o), onChange(std::move(changed))
{
}

// Counts the "All" row as well, since items holds it at index 0.
int PresetBrowserWindow::ListModel::getNumRows()
{
    return items.size();
}

// The highlight comes from the selected strings, not from the ListBox's own selection; a row index
// out of range is never lit.
bool PresetBrowserWindow::ListModel::isShownSelected(int row) const
{
    if (row < 0 || row >= items.size())
        return false;
    const auto& text = items[row];
    return (text == allItem && selected.isEmpty()) || selected.contains(text);
}

// The ListBox's selected flag is ignored and isShownSelected decides, so "All" lights up whenever
// the selection is empty; the fill uses alpha 0x4c, about 30 % of the accent.
void PresetBrowserWindow::ListModel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool)
{
    if (row < 0 || row >= items.size())
        return;
    const auto accent = hex("#00d979");
    const bool on = isShownSelected(row);
    if (on)
    {
        g.setColour(accent.withAlpha(static_cast<juce::uint8>(0x4c)));
        g.fillRect(0, 0, width, height);
    }
    drawRowText(g, listBox, items[row], on ? accent : hex("#ffffff"), width, height);
}

// A click toggles one name; "All" clears everything. For example, with selected {"Pads"}, clicking
// "Pads" empties the set and "All" lights again. The owner is then told, and the list repaints
// itself because the ListBox does not track this highlight.
void PresetBrowserWindow::ListModel::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= items.size() || owner == nullptr)
        return;

    const auto text = items[row];
    if (text == allItem)
        selected.clear();
    else if (selected.contains(text))
        selected.removeString(text);
    else
        selected.add(text);

    if (onChange)
        onChange();
    if (listBox != nullptr)
        listBox->repaint();
}

// ---------------------------------------------------------------------------------------------

PresetBrowserWindow::PresetListModel::PresetListModel(Content* o, int c) : owner(o), column(c) {}

// Keeps only the part of the whole list that columnEntries gives for this model's column index.
void PresetBrowserWindow::PresetListModel::setEntries(const juce::Array<PresetLocation>& list)
{
    entries = columnEntries(list, column);
}

int PresetBrowserWindow::PresetListModel::getNumRows()
{
    return entries.size();
}

void PresetBrowserWindow::PresetListModel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool)
{
    // An entry with an empty preset name draws nothing, and loadPresetOfRow ignores it too.
    if (row < 0 || row >= entries.size() || entries[row].preset.isEmpty() || owner == nullptr)
        return;
    drawRowText(g, &owner->presetColumns[column], entries[row].preset, hex("#ffffff"), width, height);
}

// Loading goes through the owner, which also handles presets that have left the disk since the
// list was shown.
void PresetBrowserWindow::PresetListModel::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= entries.size() || owner == nullptr)
        return;
    owner->loadPresetOfRow(entries[row]);
}

// ---------------------------------------------------------------------------------------------

PresetBrowserWindow::Content::Content(AudioPluginAudioProcessor* p, MainLayout* layout)
    : processor(p), presetStore(p != nullptr ? &p->presetStore : nullptr), mainLayout(layout),
      bankModel(this,
                [this]
                {
                    // The same pattern is used by each filter: copy the model's selection into
                    // Content, update the list, then refresh the store so the columns show the
                    // disk as it is at the click.
                    selectedBanks = bankModel.selected;
                    bankList.updateContent();
                    refreshStoreAndPresets();
                }),
      categoryModel(this,
                    [this]
                    {
                        selectedCategories = categoryModel.selected;
                        categoryList.updateContent();
                        refreshStoreAndPresets();
                    }),
      descriptorModel(this,
                      [this]
                      {
                          selectedDescriptors = descriptorModel.selected;
                          descriptorList.updateContent();
                          refreshStoreAndPresets();
                      })
{
    // Finished launchers are dropped before a new one starts, iterating backwards so that
    // remove(i) skips no entry; each new process is kept in launched while it runs.
    openFolder = [this](const juce::File& folder)
    {
        // Asking whether a finished browser launcher runs also reaps it.
        for (int i = launched.size(); --i >= 0;)
            if (!launched[i]->isRunning())
                launched.remove(i);
        return startFolderBrowser(*launched.add(new juce::ChildProcess()), folder);
    };

    libraryLabel.setText("Library:", juce::dontSendNotification);
    libraryLabel.setJustificationType(juce::Justification::centredLeft);
    addAndMakeVisible(libraryLabel);

    libraryBox.onChange = [this] { libraryChanged(); };
    addAndMakeVisible(libraryBox);

    newLibraryButton.onClick = [this] { createLibraryClicked(); };
    newBankButton.onClick = [this] { createBankClicked(); };
    importButton.onClick = [this] { importPresetsClicked(); };
    openFolderButton.onClick = [this] { openPresetFolderClicked(); };
    reloadButton.onClick = [this] { reloadPresetsClicked(); };
    for (auto* button : {&newLibraryButton, &newBankButton, &importButton, &openFolderButton, &reloadButton})
        addAndMakeVisible(button);

    const std::pair<juce::Label*, const char*> titles[] = {{&bankLabel, "Bank"},
                                                           {&categoryLabel, "Category"},
                                                           {&descriptorLabel, "Descriptor"},
                                                           {&presetsLabel, "Presets"}};
    for (const auto& [label, text] : titles)
    {
        label->setText(text, juce::dontSendNotification);
        label->setJustificationType(juce::Justification::centred);
        addAndMakeVisible(label);
    }

    // Each model gets its ListBox so it can take that list's font and repaint it after a click.
    const std::pair<juce::ListBox*, ListModel*> filters[] = {
        {&bankList, &bankModel}, {&categoryList, &categoryModel}, {&descriptorList, &descriptorModel}};
    for (const auto& [list, model] : filters)
    {
        model->listBox = list;
        list->setModel(model);
        list->setMultipleSelectionEnabled(true);
        setUpList(*list);
        addAndMakeVisible(list);
    }

    // Each preset column is paired with the column model of the same index.
    for (int c = 0; c < 3; ++c)
    {
        presetColumns[c].setModel(&columnModels[c]);
        setUpList(presetColumns[c]);
        addAndMakeVisible(presetColumns[c]);
    }

    // Fills the library box, all filter lists and the preset columns from the store.
    refreshLibraries();
}

// Open dialogs are closed and the chooser dropped first, so none of their callbacks reach a
// half-destroyed window; the models are detached from every list before the members go, whatever
// their declaration order.
PresetBrowserWindow::Content::~Content()
{
    dialogs.closeAll();
    fileChooser.reset();
    for (auto* list : {&bankList, &categoryList, &descriptorList})
        list->setModel(nullptr);
    for (auto& column : presetColumns)
        column.setModel(nullptr);
}

// "All Libraries" takes id 1 and library i takes id i + 2, because combo ids must be non-zero. For
// example, libraries [Factory, User] get ids 2 and 3; an unnamed library is left out but keeps its
// id slot. The box is reset to all libraries without notification, so libraryChanged does not run.
void PresetBrowserWindow::Content::refreshLibraries()
{
    if (processor == nullptr)
        return;

    presetStore->refresh();
    libraryBox.clear(juce::dontSendNotification);
    libraryBox.addItem(allLibraries, 1);
    for (int i = 0; i < presetStore->libraries.size(); ++i)
        if (const auto& name = presetStore->libraries.getReference(i).name; name.isNotEmpty())
            libraryBox.addItem(name, i + 2);
    libraryBox.setSelectedId(1, juce::dontSendNotification);
    selectedLibrary = {};

    refreshBanks();

    // Category and descriptor items are read again from PresetOptions with "All" first; the chosen
    // categories and descriptors stay selected.
    categoryModel.items = PresetOptions::getInstance().getCategories();
    categoryModel.items.insert(0, allItem);
    categoryList.updateContent();
    descriptorModel.items = PresetOptions::getInstance().getDescriptors();
    descriptorModel.items.insert(0, allItem);
    descriptorList.updateContent();

    refreshPresets();
}

void PresetBrowserWindow::Content::libraryChanged()
{
    // Id 1 maps to an empty name; any other id maps to the text shown.
    selectedLibrary = libraryBox.getSelectedId() == 1 ? juce::String() : libraryBox.getText();
    // The chosen banks carry over to the new library, even when it has no bank of that name.
    selectedBanks = bankModel.selected;
    if (processor != nullptr)
        presetStore->refresh();
    refreshBanks();
    refreshPresets();
}

void PresetBrowserWindow::Content::refreshBanks()
{
    if (processor == nullptr)
        return;
    // PresetFilter decides which bank names belong to the selected library; "All" is then put in
    // front of them.
    bankModel.items = PresetFilter::bankNames(*presetStore, selectedLibrary);
    bankModel.items.insert(0, allItem);
    bankList.updateContent();
    bankList.repaint();
}

void PresetBrowserWindow::Content::refreshPresets()
{
    if (processor == nullptr)
        return;

    // The four selections together decide what browseList holds; each column receives the whole
    // list and takes its own share of it.
    PresetFilter filter;
    filter.library = selectedLibrary;
    filter.banks = selectedBanks;
    filter.categories = selectedCategories;
    filter.descriptors = selectedDescriptors;
    browseList = filter.buildList(*presetStore);

    for (int c = 0; c < 3; ++c)
    {
        columnModels[c].setEntries(browseList);
        presetColumns[c].updateContent();
        presetColumns[c].repaint();
    }
}

void PresetBrowserWindow::Content::refreshStoreAndPresets()
{
    if (processor == nullptr)
        return;
    presetStore->refresh();
    refreshPresets();
}

void PresetBrowserWindow::Content::loadPresetOfRow(const PresetLocation& row)
{
    if (processor == nullptr || row.preset.isEmpty())
        return;

    // When the row's exact place is no longer in the store, the first preset of that name anywhere
    // is used; with neither, the click does nothing.
    auto target = PresetTarget::locate(*presetStore, row);
    if (!target)
        target = PresetTarget::firstNamed(*presetStore, row.preset);
    if (!target)
        return;
    const auto location = target->location();

    PresetTarget loaded;
    // loaded receives where the preset was actually read from, and that location, not the row's,
    // becomes the current preset.
    const auto result = loadPresetAt(*processor, mainLayout, location, &loaded);
    if (result == PresetLoadResult::notFound)
    {
        // Gone from disk since the list was shown.
        refreshStoreAndPresets();
        return;
    }
    // Any other failure leaves the playing patch and explains why in a dialog.
    if (result == PresetLoadResult::loaded)
        processor->setCurrentPreset(loaded.location(), loaded);
    else
        dialogs.showMessage("Load Failed", loadFailedText(location.preset, result),
                            juce::MessageBoxIconType::WarningIcon);
    // The bar is updated in every case that got this far, so it always shows the processor's
    // current preset.
    if (mainLayout != nullptr)
        mainLayout->presetBrowser.updateFromProcessor();
}

juce::String PresetBrowserWindow::Content::targetLibrary() const
{
    return selectedLibrary.isEmpty() || selectedLibrary == allLibraries ? juce::String("User") : selectedLibrary;
}

void PresetBrowserWindow::Content::selectLibrary(const juce::String& name)
{
    // The box is rebuilt first, so a library created a moment ago has an item to select.
    refreshLibraries();
    for (int i = 0; i < libraryBox.getNumItems(); ++i)
    {
        if (libraryBox.getItemText(i) == name)
        {
            libraryBox.setSelectedItemIndex(i, juce::dontSendNotification);
            break;
        }
    }
    // libraryChanged then reads the box again; when no item had this text, the box stays on "All
    // Libraries" and the selection ends up empty.
    selectedLibrary = name;
    libraryChanged();
}

// ---------------------------------------------------------------------------------------------
// Library actions

void PresetBrowserWindow::Content::createLibraryClicked()
{
    if (processor == nullptr)
        return;

    // The callback runs after the dialog has closed, so both the dialog and this content are
    // reached through SafePointers; result 1 is "Create".
    auto dialog =
        PresetDialog::askingForName("Create Library", "Enter a new library name:", "libraryName", "Name:", "Create");
    juce::Component::SafePointer<PresetDialog> box(dialog.get());
    juce::Component::SafePointer<Content> self(this);
    dialogs.show(std::move(dialog),
                 [self, box](int result)
                 {
                     if (result != 1 || self == nullptr || box == nullptr)
                         return;
                     const auto name = box->getTextEditorContents("libraryName").trim();
                     // A name of only spaces trims to empty and creates nothing.
                     if (name.isEmpty())
                         return;
                     const auto created = PresetSaver(*self->presetStore).createLibrary(name);
                     if (created.outcome == PresetSaver::Outcome::busy)
                     {
                         self->showPresetsBusy();
                         return;
                     }
                     if (created.outcome == PresetSaver::Outcome::writeFailed)
                     {
                         // After a failed write the libraries are read again so the box matches
                         // what is on disk, and any files that could not be put back are named.
                         self->showWriteFailure("Could not create the library '" + name + "'.", created.notPutBack);
                         self->refreshLibraries();
                         return;
                     }
                     self->selectLibrary(name);
                 });
}

void PresetBrowserWindow::Content::createBankClicked()
{
    if (processor == nullptr)
        return;

    // The library is fixed when the button is pressed and captured by the callback, so changing
    // the box while the dialog is open does not change the target.
    const auto library = targetLibrary();
    // For a factory-only library the button does nothing at all.
    if (PresetSaver(*presetStore).isFactoryOnly(library))
        return;

    auto dialog = PresetDialog::askingForName(
        "Create Bank", "Enter a new bank name for library '" + library + "':", "bankName", "Name:", "Create");
    juce::Component::SafePointer<PresetDialog> box(dialog.get());
    juce::Component::SafePointer<Content> self(this);
    dialogs.show(std::move(dialog),
                 [self, box, library](int result)
                 {
                     if (result != 1 || self == nullptr || box == nullptr)
                         return;
                     const auto name = box->getTextEditorContents("bankName").trim();
                     if (name.isEmpty())
                         return;
                     const auto created = PresetSaver(*self->presetStore).createBank(library, name);
                     if (created.outcome == PresetSaver::Outcome::factoryLibrary)
                         return;
                     if (created.outcome == PresetSaver::Outcome::busy)
                     {
                         self->showPresetsBusy();
                         return;
                     }
                     if (created.outcome == PresetSaver::Outcome::writeFailed)
                     {
                         self->showWriteFailure("Could not create the bank '" + name + "'.", created.notPutBack);
                         self->refreshLibraries();
                         return;
                     }
                     self->selectLibrary(library);
                     // The new bank becomes the only selected bank, and the model's copy is set as
                     // well so the highlight matches the filter.
                     self->selectedBanks = juce::StringArray(name);
                     self->bankModel.selected = self->selectedBanks;
                     self->bankList.updateContent();
                     self->bankList.repaint();
                     self->refreshPresets();
                 });
}

void PresetBrowserWindow::Content::showWriteFailure(const juce::String& what,
                                                    const juce::Array<MisplacedFile>& notPutBack)
{
    // The message joins the action that failed, a pointer to the preset folder and the list of
    // files not put back.
    dialogs.showMessage("Write Failed",
                        what + "\n" + checkThePresetFolderText(presetStore->rootFolder()) + notPutBackText(notPutBack),
                        juce::MessageBoxIconType::WarningIcon);
}

void PresetBrowserWindow::Content::showPresetsBusy()
{
    dialogs.showMessage(presetsBusyTitle, presetsBusyText(), juce::MessageBoxIconType::WarningIcon);
}

void PresetBrowserWindow::Content::importPresetsClicked()
{
    // JUCE's own chooser: the desktop's file dialog cannot offer folders and files at once.
    fileChooser = std::make_unique<juce::FileChooser>("Select an Morvane preset library/bank/file",
                                                      juce::File::getSpecialLocation(juce::File::userHomeDirectory),
                                                      juce::String(), false);
    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                              juce::FileBrowserComponent::canSelectDirectories |
                              juce::FileBrowserComponent::canSelectMultipleItems;
    juce::Component::SafePointer<Content> self(this);
    fileChooser->launchAsync(chooserFlags,
                             [self](const juce::FileChooser& chooser)
                             {
                                 if (self != nullptr)
                                     self->importItems(chooser.getResults());
                             });
}

void PresetBrowserWindow::Content::importItems(const juce::Array<juce::File>& items)
{
    if (processor == nullptr)
        return;

    // Libraries and module presets are imported at once; banks and presets first ask where to go,
    // and their dialogs import and refresh later on their own.
    for (const auto& item : items)
    {
        // A fresh importer is made for each item.
        PresetImporter importer(*presetStore);
        switch (PresetImporter::kindOf(item))
        {
        case PresetImporter::Kind::library:
            showImportResult(item, importer.importLibrary(item));
            break;
        case PresetImporter::Kind::bank:
            importBank(item);
            break;
        case PresetImporter::Kind::modulePreset:
            showImportResult(item, importer.importModulePreset(item));
            break;
        case PresetImporter::Kind::preset:
            importPreset(item);
            break;
        case PresetImporter::Kind::none:
            break;
        }
    }
    // This refresh covers the imports done at once; unrecognised items are skipped without a
    // message.
    refreshLibraries();
}

void PresetBrowserWindow::Content::importBank(const juce::File& item)
{
    // The target library is the one selected when the question is asked; "Yes" returns 1.
    const auto library = targetLibrary();
    auto dialog = std::make_unique<PresetDialog>(
        "Import \"" + item.getFileName() + "\" to \"" + library + ".library\"?",
        "You can select a different library before importing", juce::MessageBoxIconType::QuestionIcon);
    dialog->addButton("Yes", 1);
    dialog->addButton("No", 0);
    shrinkAlertButtons(dialog.get());

    juce::Component::SafePointer<Content> self(this);
    dialogs.show(std::move(dialog),
                 [self, item, library](int result)
                 {
                     if (result != 1 || self == nullptr)
                         return;
                     const auto imported = PresetImporter(*self->presetStore).importBank(item, library);
                     self->refreshLibraries();
                     self->showImportResult(item, imported);
                 });
}

void PresetBrowserWindow::Content::importPreset(const juce::File& item)
{
    const auto library = targetLibrary();
    auto dialog =
        std::make_unique<PresetDialog>("Choose Bank", "Import \"" + item.getFileName() + "\" into which bank?",
                                       juce::MessageBoxIconType::QuestionIcon);
    // The bank offered is read from the combo's text when the dialog closes; Return chooses Import
    // and Escape chooses Cancel.
    dialog->addComboBox("bank", PresetImporter(*presetStore).bankChoices(library), "Bank");
    dialog->addButton("Import", 1, juce::KeyPress(juce::KeyPress::returnKey));
    dialog->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    shrinkAlertButtons(dialog.get());

    juce::Component::SafePointer<PresetDialog> box(dialog.get());
    juce::Component::SafePointer<Content> self(this);
    dialogs.show(std::move(dialog),
                 [self, box, item, library](int result)
                 {
                     if (result != 1 || self == nullptr || box == nullptr)
                         return;
                     const auto bank = box->getComboBoxComponent("bank")->getText();
                     const auto imported = PresetImporter(*self->presetStore).importPreset(item, library, bank);
                     self->refreshLibraries();
                     self->showImportResult(item, imported);
                 });
}

// A success gives an info message; a busy store gives the shared busy warning; any other failure
// names the item, the folder to check and the files not put back.
void PresetBrowserWindow::Content::showImportResult(const juce::File& item, const ChangeResult& result)
{
    const auto name = item.getFileName();
    if (result.done)
        dialogs.showMessage("Import Successful", "Imported \"" + name + "\" successfully.",
                            juce::MessageBoxIconType::InfoIcon);
    else if (result.busy)
        showPresetsBusy();
    else
        dialogs.showMessage("Import Failed",
                            "Could not import \"" + name + "\".\n" +
                                checkThePresetFolderText(presetStore->rootFolder(),
                                                         "Check that the destination is writable and that the "
                                                         "disk is not full.") +
                                notPutBackText(result.notPutBack),
                            juce::MessageBoxIconType::WarningIcon);
}

void PresetBrowserWindow::Content::openPresetFolderClicked()
{
    // A folder is opened only when userDir is set, exists as a directory and a launcher is set.
    if (processor != nullptr)
        if (const auto folder = presetStore->userDir; folder != juce::File() && folder.isDirectory() && openFolder)
            openFolder(folder);
    // The window is hidden whether or not a folder was opened.
    if (auto* window = findParentComponentOfClass<PresetBrowserWindow>())
        window->closeButtonPressed();
}

void PresetBrowserWindow::Content::reloadPresetsClicked()
{
    // reload is used here, while the other paths use refresh; refreshLibraries then rebuilds every
    // list.
    if (processor != nullptr)
        presetStore->reload();
    refreshLibraries();
}

// ---------------------------------------------------------------------------------------------

void PresetBrowserWindow::Content::resized()
{
    // The top strip is 34 px tall, and every control in it is 20 px tall and centred vertically.
    auto area = getLocalBounds().reduced(5);

    auto top = area.removeFromTop(34);
    const int pieceY = top.getY() + (top.getHeight() - 20) / 2;
    libraryLabel.setBounds(top.removeFromLeft(60));
    const struct
    {
        juce::Component* component;
        int gapBefore;
        int width;
    } pieces[] = {{&libraryBox, 5, 220},    {&newLibraryButton, 5, 110}, {&newBankButton, 5, 95},
                  {&importButton, 50, 150}, {&openFolderButton, 5, 150}, {&reloadButton, 5, 150}};
    for (const auto& piece : pieces)
    {
        top.removeFromLeft(piece.gapBefore);
        const auto cell = top.removeFromLeft(piece.width);
        piece.component->setBounds(cell.getX(), pieceY, cell.getWidth(), juce::jmin(20, cell.getHeight()));
    }

    area.removeFromTop(5);
    auto titles = area.removeFromTop(30);
    auto lists = area;

    // Takes the same width from the title strip and the list area so each title sits over its
    // list; a null entry is just a gap.
    const auto column = [&titles, &lists](juce::Label* title, juce::Component* list, int width)
    {
        const auto t = titles.removeFromLeft(width);
        const auto l = lists.removeFromLeft(width);
        if (title != nullptr)
            title->setBounds(t);
        if (list != nullptr)
            list->setBounds(l);
    };
    column(&bankLabel, &bankList, 150);
    column(nullptr, nullptr, 5);
    column(&categoryLabel, &categoryList, 150);
    column(nullptr, nullptr, 5);
    column(&descriptorLabel, &descriptorList, 150);
    column(nullptr, nullptr, 100);

    // What is left after the filter lists and gaps (150+5+150+5+150+100 = 560 px) loses its two 5
    // px gaps and is split in three. For example, with 630 px left, (630 - 10) / 3 = 206, and the
    // last column takes the rest, 208. jmax stops a narrow window from giving a negative width.
    const int columnWidth = juce::jmax(0, (lists.getWidth() - 10) / 3);
    column(nullptr, &presetColumns[0], columnWidth);
    column(nullptr, nullptr, 5);
    column(&presetsLabel, &presetColumns[1], columnWidth);
    column(nullptr, nullptr, 5);
    column(nullptr, &presetColumns[2], lists.getWidth());
}

void PresetBrowserWindow::Content::paint(juce::Graphics& g)
{
    g.fillAll(hex("#000000"));
}

// ---------------------------------------------------------------------------------------------

PresetBrowserWindow::PresetBrowserWindow(AudioPluginAudioProcessor* processor, MainLayout* mainLayout)
    : juce::DocumentWindow("Preset Browser", hex("#080808"), juce::DocumentWindow::closeButton)
{
    // The window stays above the editor; it can be resized, but without a corner resizer. The
    // content is owned by the window and is not used to size it.
    setUsingNativeTitleBar(true);
    setAlwaysOnTop(true);
    setResizable(true, false);
    setContentOwned(new Content(processor, mainLayout), false);
    centreWithSize(1200, 600);
}

PresetBrowserWindow::~PresetBrowserWindow() = default;

// Only hides the window, so the content and its filter choices survive for the next time it is
// shown.
void PresetBrowserWindow::closeButtonPressed()
{
    setVisible(false);
}

PresetBrowserWindow::Content& PresetBrowserWindow::getContent() const
{
    // The content is always the Content made in the constructor, so the cast does not fail.
    return *dynamic_cast<Content*>(getContentComponent());
}

bool startFolderBrowser(juce::ChildProcess& process, const juce::File& folder)
{
    // Opens the folder with xdg-open; the result says only whether the process started, not
    // whether a browser showed the folder.
    return process.start(juce::StringArray{"xdg-open", folder.getFullPathName()}, 0);
}

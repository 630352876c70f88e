/*
 * Runs the preset bar at the top of the editor: master volume and pan sliders, previous and next
 * arrows, a button naming the current preset that opens the browser window, and buttons for save,
 * delete, metadata editing, the graph, the sidechain input, the grid view and settings. Every
 * preset action goes through the processor's preset store and reports its outcome in dialogs held
 * by `dialogs`. Callbacks capture SafePointers, so an answer that arrives after the bar is gone
 * does nothing. currentLocation follows the processor's current preset and is updated after each
 * load, save or rename, and failedStep lets an arrow step continue past a preset that could not be
 * loaded.
 */
#include "ui/browser/PresetBrowser.h"

#include "engine/AudioPluginAudioProcessor.h"
#include "engine/ColourHex.h"
#include "presets/PresetNavigation.h"
#include "presets/PresetOptions.h"
#include "presets/PresetSaver.h"
#include "ui/browser/MetadataEditorDialog.h"
#include "ui/browser/PresetBrowserWindow.h"
#include "ui/browser/PresetLoader.h"
#include "ui/browser/SavePresetDialog.h"
#include "ui/browser/SidechainMenu.h"
#include "ui/editor/GraphWindow.h"
#include "ui/editor/MainLayout.h"
#include "ui/editor/SettingsWindow.h"
#include "ui/kit/IconFont.h"
#include "ui/kit/LayoutUtilities.h"

#include <cmath>

// For example, preset "Pad" in bank "Custom" of library "User" reads "Pad (User/Custom)".
juce::String presetDisplayText(const PresetLocation& location)
{
    return location.preset + " (" + location.library + "/" + location.bank + ")";
}

juce::String volumeText(float value)
{
    // Gains below 0.00001 (-100 dB) read "-inf dB", which also keeps zero and negative values away
    // from log10.
    if ((double)value < 0.00001)
        return "-inf dB";
    // For example, a gain of 0.5 gives 20·log10(0.5) ≈ -6.0 dB.
    return juce::String::formatted("%.1f dB", (double)(20.0f * std::log10(value)));
}

float volumeFromText(const juce::String& text)
{
    const auto trimmed = text.trim();
    // Empty text, or any text containing "inf", means silence.
    if (trimmed.isEmpty() || trimmed.contains("inf"))
        return 0.0f;
    // The sign is ignored and the number is taken as an attenuation, so "6" and "-6 dB" both give
    // 10^(-6/20) ≈ 0.501. The result never exceeds 1.
    return std::pow(10.0f, -std::abs(trimmed.getFloatValue()) / 20.0f);
}

juce::String panText(float degrees)
{
    // Whole numbers, halves away from zero; adding 0 turns -0 into 0.
    return juce::String::formatted("%.0f", (double)std::round(degrees) + 0.0);
}

namespace
{
juce::String orDefault(const juce::String& text, const char* fallback)
{
    return text.isNotEmpty() ? text : juce::String(fallback);
}

// The preset this instance just wrote to the location's file, as the change read it back.
std::optional<PresetTarget> writtenHere(PresetStore& store, const PresetLocation& location)
{
    auto target = PresetTarget::locate(store, location);
    // A located preset whose file differs from the one this write produced is not passed on as
    // this instance's own.
    return target && target->file == location.file ? target : std::nullopt;
}
} // namespace

PresetBrowser::PresetBrowser(AudioPluginAudioProcessor* p, MainLayout* layout) : processor(p), mainLayout(layout)
{
    // The text starts from the default location. updateFromProcessor replaces it once the
    // processor's preset differs.
    presetButton.setButtonText(presetDisplayText(currentLocation));
    presetButton.getProperties().set("topBottomBorderOnly", true);
    settingsButton.setButtonText(iconMidiPlug + iconSpeaker);
    settingsButton.getProperties().set("iconButton", true);
    sidechainButton.setLookAndFeel(&sidechainStyle);

    // Only the standalone app shows the audio device selector in the settings window.
    standalone = processor != nullptr && processor->wrapperType == juce::AudioProcessor::wrapperType_Standalone;

    previousButton.onClick = [this] { previousPreset(); };
    nextButton.onClick = [this] { nextPreset(); };
    graphButton.onClick = [this] { showGraphWindow(); };
    viewButton.onClick = [this]
    {
        if (mainLayout != nullptr)
            mainLayout->switchGrid();
    };
    settingsButton.onClick = [this] { showSettings(standalone); };
    presetButton.onClick = [this] { showBrowserWindow(); };
    saveButton.onClick = [this] { savePresetClicked(); };
    deleteButton.onClick = [this] { deletePresetClicked(); };
    editButton.onClick = [this] { editMetadataClicked(); };
    sidechainButton.onClick = [this]
    {
        // The menu is rebuilt on each click and opens at the pointer. The deletion check stops a
        // result from reaching this bar after it has been deleted.
        const auto mouse = juce::Desktop::getMousePosition();
        availableInputsMenu().showMenuAsync(
            juce::PopupMenu::Options().withTargetScreenArea({mouse.x, mouse.y, 0, 0}).withDeletionCheck(*this));
    };

    if (processor != nullptr)
    {
        auto& volume = processor->synth.masterVolume;
        auto& pan = processor->synth.masterPan;
        // The lambdas hold references into the processor's synth, so the sliders write to and read
        // from the master parameters directly. Volume is shown through volumeText and parsed
        // through volumeFromText, while pan is shown through panText and gets no text parser.
        volumeSlider.setValueAndCallbackWithDefault([&volume](float v) { volume.setValue(v); },
                                                    [&volume] { return volume.getValue(); }, "Vol", volumeText,
                                                    volumeFromText);
        panSlider.setValueAndCallbackWithDefault([&pan](float v) { pan.setValue(v); },
                                                 [&pan] { return pan.getValue(); }, "Pan", panText, {});
    }

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &volumeSlider, &panSlider, &previousButton, &nextButton, &presetButton, &saveButton, &deleteButton,
             &graphButton, &editButton, &sidechainButton, &viewButton, &settingsButton})
        addAndMakeVisible(c);

    updateSidechainButton(false);
    refreshPresetList();

    // What the start could not put back is told once the bar is on screen.
    juce::Component::SafePointer<PresetBrowser> self(this);
    // The SafePointer makes the deferred call do nothing if the bar is destroyed before the
    // message loop reaches it.
    juce::MessageManager::callAsync(
        [self]
        {
            if (self != nullptr)
                self->showRecoveryNotices();
        });
}

PresetBrowser::~PresetBrowser()
{
    // The dialog edits the engine, which may go away with the editor in a host.
    if (auto* dialog = settingsDialog.getComponent())
        delete dialog;
    dialogs.closeAll();
    graphWindow = nullptr;
    browserWindow = nullptr;
    // The button must stop referring to sidechainStyle before that member is destroyed with the
    // bar.
    sidechainButton.setLookAndFeel(nullptr);
}

void PresetBrowser::paint(juce::Graphics& g)
{
    g.fillAll(colourFromHexLiteral("#000000"));
    g.setColour(colourFromHexLiteral("#7e859b"));
    // A half-pixel line runs along the bottom edge, drawn one pixel up so it stays inside the
    // bounds.
    const float y = (float)getHeight() - 1.0f;
    g.drawLine(0.0f, y, (float)getWidth(), y, 0.5f);
}

void PresetBrowser::resized()
{
    const int x0 = 8;
    const int y = 8;
    // There is an 8 px margin on every side, and jmax keeps a very small bar from producing
    // negative sizes.
    const int w = juce::jmax(0, getWidth() - 16);
    const int h = juce::jmax(0, getHeight() - 16);
    const int right = x0 + w;
    int x = x0;

    // Each piece takes its width from what is left, never more.
    auto take = [&x, right](int width)
    {
        // For example, with 100 px left, a request for 170 takes 100 and every later piece gets
        // zero width.
        const int taken = juce::jmin(width, right - x);
        const int start = x;
        x += taken;
        return juce::Range<int>(start, start + taken);
    };
    auto place = [y, h](juce::Component& c, juce::Range<int> r) { c.setBounds(r.getStart(), y, r.getLength(), h); };

    place(volumeSlider, take(170));
    // The pieces taken and not placed are gaps between controls.
    take(8);
    place(panSlider, take(150));
    place(previousButton, take(40));
    place(nextButton, take(40));
    take(16);

    // The button row gets at most 480 px, aligned to the right, and the preset button fills the
    // space between the arrows and that row, less a 16 px gap. At a width of 1200, right is 1192
    // and x reaches 432, so the row starts at 712 and the preset button is 264 px wide.
    const int rowWidth = juce::jmin(480, right - x);
    const juce::Rectangle<int> row(right - rowWidth, y, rowWidth, h);
    presetButton.setBounds(x, y, juce::jmax(0, row.getX() - 16 - x), h);
    layoutButtonRow(
        row, {&saveButton, &deleteButton, &graphButton, &editButton, &sidechainButton, &viewButton, &settingsButton},
        0.0f);
}

void PresetBrowser::updateFromProcessor()
{
    if (processor == nullptr)
        return;
    // The button text is rewritten only when the processor's preset differs from the one shown.
    if (processor->currentPreset != currentLocation)
    {
        currentLocation = processor->currentPreset;
        presetButton.setButtonText(presetDisplayText(currentLocation));
    }
    volumeSlider.refreshFromModel();
    panSlider.refreshFromModel();
    updateSidechainButton(false);
}

void PresetBrowser::showGraphWindow()
{
    // An open graph window is brought to the front and kept on top instead of a second one being
    // made.
    if (graphWindow != nullptr)
    {
        graphWindow->setAlwaysOnTop(true);
        graphWindow->setVisible(true);
        graphWindow->toFront(true);
        return;
    }
    if (processor != nullptr)
        graphWindow = std::make_unique<GraphWindow>(processor->registry);
}

void PresetBrowser::showSettings(bool showDeviceSelector)
{
    if (processor == nullptr)
        return;

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Settings";
    options.dialogBackgroundColour = colourFromHexLiteral("#000000");
    // The dialog owns the settings content. launchAsync returns the window, which is kept so the
    // destructor can delete it while the engine still exists.
    options.content.setOwned(new bma::ui::SettingsWindow(processor->synth, showDeviceSelector));
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    settingsDialog = options.launchAsync();
}

void PresetBrowser::refreshPresetList()
{
    // Without a processor the list stays empty, so arrow steps find nothing to load.
    presetList.clear();
    if (processor == nullptr)
        return;
    // What another instance saved, renamed or deleted since shows at once.
    processor->presetStore.refresh();
    // While the browser window is open, the arrows step through that window's refreshed list and
    // so follow what it shows. Otherwise the list comes from presetnavigation::buildList over the
    // store.
    if (browserWindow != nullptr)
    {
        auto& content = browserWindow->getContent();
        content.refreshPresets();
        presetList = content.browseList;
    }
    else
    {
        presetList = presetnavigation::buildList(processor->presetStore);
    }
}

void PresetBrowser::previousPreset()
{
    // Each arrow press first shows pending notices and rereads the list, so the step sees other
    // instances' changes. stepPosition may return a preset that just failed, so the step moves
    // past it.
    showRecoveryNotices();
    refreshPresetList();
    stepTo(presetnavigation::previousIndex(presetList, stepPosition()));
}

void PresetBrowser::nextPreset()
{
    showRecoveryNotices();
    refreshPresetList();
    stepTo(presetnavigation::nextIndex(presetList, stepPosition()));
}

void PresetBrowser::stepTo(int index)
{
    // Clearing failedStep first means it only holds a step that failed in this call. A negative
    // index means there is nothing to step to.
    failedStep.reset();
    if (index < 0 || processor == nullptr)
        return;
    const auto location = presetList[index];
    if (!loadPreset(location))
        failedStep = FailedStep{location, processor->currentPresetChanges()};
}

PresetLocation PresetBrowser::stepPosition() const
{
    // The failed location counts only if the processor's change count has not moved and the
    // location is still in the list. For example, with A current and a step to B failing, the next
    // press goes from B to C instead of retrying B.
    if (failedStep && processor != nullptr && failedStep->presetChanges == processor->currentPresetChanges() &&
        presetnavigation::indexOf(presetList, failedStep->at) >= 0)
        return failedStep->at;
    return currentLocation;
}

bool PresetBrowser::loadPreset(PresetLocation location)
{
    if (processor == nullptr)
        return false;
    PresetTarget loaded;
    const auto result = loadPresetAt(*processor, mainLayout, location, &loaded);
    // notFound shows no dialog. It returns false, so stepTo records the failure.
    if (result == PresetLoadResult::notFound)
        return false;
    // An unreadable or refused preset gets a warning, and currentLocation stays as it was.
    if (result == PresetLoadResult::unreadable || result == PresetLoadResult::refused)
    {
        dialogs.showMessage("Load Failed", loadFailedText(location.preset, result),
                            juce::MessageBoxIconType::WarningIcon);
    }
    else
    {
        // The location comes from the preset that was actually loaded, not from the request.
        currentLocation = loaded.location();
        processor->setCurrentPreset(currentLocation, loaded);
        presetButton.setButtonText(presetDisplayText(currentLocation));
        volumeSlider.refreshFromModel();
        panSlider.refreshFromModel();
    }
    // Either way the panels went and came back: one that held the destination marked it gone.
    updateSidechainButton(false);
    // Only a full load counts as success. Every other result returns false, including the ones
    // that showed a warning.
    return result == PresetLoadResult::loaded;
}

void PresetBrowser::showBrowserWindow()
{
    showRecoveryNotices();
    if (browserWindow == nullptr)
    {
        // The first call creates and shows the window and then fills its libraries. Later calls
        // reuse the same window and refresh its libraries before bringing it forward.
        browserWindow = std::make_unique<PresetBrowserWindow>(processor, mainLayout);
        browserWindow->setVisible(true);
        browserWindow->toFront(true);
        browserWindow->getContent().refreshLibraries();
        return;
    }
    browserWindow->getContent().refreshLibraries();
    browserWindow->setAlwaysOnTop(true);
    browserWindow->setVisible(true);
    browserWindow->toFront(true);
}

// Sidechain

void PresetBrowser::updateSidechainButton(bool clear)
{
    // Without a processor, the state is built from a null synth. The clear flag is passed through
    // unchanged.
    const auto state = SidechainButtonState::of(processor != nullptr ? &processor->synth : nullptr, clear);
    sidechainStyle.setAccentColour(state.accent);
    sidechainButton.setTooltip(state.tooltip);
    sidechainButton.repaint();
}

juce::PopupMenu PresetBrowser::availableInputsMenu()
{
    if (processor == nullptr)
        return {};
    // The menu's callback may run after the bar is gone, so it goes through a SafePointer before
    // refreshing the button.
    juce::Component::SafePointer<PresetBrowser> self(this);
    return makeSidechainMenu(processor->synth, processor->registry,
                             [self]
                             {
                                 if (self != nullptr)
                                     self->updateSidechainButton(false);
                             });
}

// Saving

juce::StringArray PresetBrowser::libraryNamesForSave(const juce::StringArray& offered) const
{
    // Without a processor, the save dialog is offered no library names.
    return processor != nullptr ? PresetSaver(processor->presetStore).libraryNames(offered) : juce::StringArray();
}

juce::StringArray PresetBrowser::bankNamesForSave(const juce::String& library, const juce::StringArray& offered) const
{
    return processor != nullptr ? PresetSaver(processor->presetStore).bankNames(library, offered)
                                : juce::StringArray();
}

void PresetBrowser::savePresetClicked()
{
    showRecoveryNotices();
    juce::Component::SafePointer<PresetBrowser> self(this);
    // The store is reread before the dialog opens, so its lists include presets that other
    // instances saved. The dialog fetches library and bank names later, through callbacks that
    // check the bar still exists.
    if (processor != nullptr)
        processor->presetStore.refresh();
    auto dialog = std::make_unique<SavePresetDialog>(
        currentLocation.preset,
        [self](const juce::StringArray& offered)
        { return self != nullptr ? self->libraryNamesForSave(offered) : juce::StringArray(); },
        [self](const juce::String& library, const juce::StringArray& offered)
        { return self != nullptr ? self->bankNamesForSave(library, offered) : juce::StringArray(); });

    juce::Component::SafePointer<SavePresetDialog> box(dialog.get());
    // The add buttons on the two selectors open name dialogs, and only while both the bar and the
    // save dialog still exist.
    dialog->librarySelector.onAdd = [self, box]
    {
        if (self != nullptr && box != nullptr)
            self->showNewLibraryDialog(*box);
    };
    dialog->bankSelector.onAdd = [self, box]
    {
        if (self != nullptr && box != nullptr)
            self->showNewBankDialog(*box);
    };

    // The metadata is shared so that values filled in by the optional metadata step (result 2)
    // outlive this call and reach savePreset.
    const auto metadata = std::make_shared<PresetMetadata>();
    dialogs.show(std::move(dialog),
                 [self, box, metadata](int result)
                 {
                     if (self != nullptr && box != nullptr)
                         self->handleSaveResult(result, *box, metadata);
                 });
}

void PresetBrowser::showNewLibraryDialog(SavePresetDialog& saveDialog)
{
    if (processor == nullptr)
        return;
    auto dialog = PresetDialog::askingForName("New Library", "Enter a name for the new library", "libraryName",
                                              "Library Name", "OK");
    juce::Component::SafePointer<PresetDialog> box(dialog.get());
    juce::Component::SafePointer<SavePresetDialog> owner(&saveDialog);
    juce::Component::SafePointer<PresetBrowser> self(this);
    dialogs.show(std::move(dialog),
                 [self, box, owner](int result)
                 {
                     // The dialog goes on only after OK (1), with the bar, the name dialog, the
                     // processor and the save dialog all still alive.
                     if (result != 1 || self == nullptr || box == nullptr || self->processor == nullptr ||
                         owner == nullptr)
                         return;
                     const auto name = box->getTextEditorContents("libraryName");
                     // A non-empty name that is not yet a library is only offered to the save
                     // dialog, and nothing is written to disk here. The lists are refreshed either
                     // way.
                     if (name.isNotEmpty() && self->processor->presetStore.findLibrary(name) == nullptr)
                         owner->offerLibrary(name);
                     owner->refreshLibraryList();
                     owner->refreshBankList();
                 });
}

void PresetBrowser::showNewBankDialog(SavePresetDialog& saveDialog)
{
    if (processor == nullptr)
        return;
    // The library is read when the dialog opens, and an empty selector means "User".
    const auto library = orDefault(saveDialog.librarySelector.getText(), "User");
    auto dialog =
        PresetDialog::askingForName("New Bank", "Enter a name for the new bank", "bankName", "Bank Name", "OK");
    juce::Component::SafePointer<PresetDialog> box(dialog.get());
    juce::Component::SafePointer<SavePresetDialog> owner(&saveDialog);
    juce::Component::SafePointer<PresetBrowser> self(this);
    dialogs.show(std::move(dialog),
                 [self, box, owner, library](int result)
                 {
                     if (result != 1 || self == nullptr || box == nullptr || self->processor == nullptr ||
                         owner == nullptr)
                         return;
                     auto& store = self->processor->presetStore;
                     const auto name = box->getTextEditorContents("bankName");
                     // Empty names and factory-only libraries are ignored. A library that does not
                     // exist yet is offered too, so a new bank can go into a library that has only
                     // been typed.
                     if (name.isEmpty() || PresetSaver(store).isFactoryOnly(library))
                         return;
                     if (store.findLibrary(library) == nullptr)
                         owner->offerLibrary(library);
                     owner->offerBank(library, name);
                     owner->refreshLibraryList();
                     owner->refreshBankList();
                 });
}

void PresetBrowser::handleSaveResult(int result, SavePresetDialog& dialog,
                                     const std::shared_ptr<PresetMetadata>& metadata)
{
    // Empty selectors fall back to "User" and "Custom". They are read before the result is checked
    // because both the save path and the metadata path use them.
    const auto library = orDefault(dialog.librarySelector.getText(), "User");
    const auto bank = orDefault(dialog.bankSelector.getText(), "Custom");
    juce::Component::SafePointer<PresetBrowser> self(this);

    // Result 1 saves straight away, result 2 opens the metadata editor first, and any other result
    // does nothing.
    if (result == 1)
    {
        const auto name = dialog.getPresetName();
        if (name.isEmpty() || processor == nullptr)
            return;
        // When the name would overwrite a preset, the user confirms first. The existing preset's
        // target is then passed so savePreset overwrites exactly that preset.
        const auto existing = PresetSaver(processor->presetStore).presetOverwrittenBy(library, bank, name);
        if (!existing)
        {
            savePreset(name, library, bank, nullptr);
            return;
        }
        dialogs.show(PresetDialog::askingToConfirm("Overwrite Preset",
                                                   "A preset named '" + existing->name +
                                                       "' already exists. Overwrite it?",
                                                   "Overwrite"),
                     [self, name, library, bank, overwrite = *existing](int answer)
                     {
                         if (answer == 1 && self != nullptr)
                             self->savePreset(name, library, bank, nullptr, overwrite);
                     });
    }
    else if (result == 2)
    {
        // The name typed so far seeds the editor. The name saved is the one the editor returns,
        // trimmed, with "Untitled" when it is blank.
        metadata->name = orDefault(dialog.getPresetName(), "Untitled");
        showMetadataEditor(metadata,
                           [self, metadata, library, bank]
                           {
                               if (self != nullptr && self->processor != nullptr)
                                   self->savePreset(orDefault(metadata->name.trim(), "Untitled"), library, bank,
                                                    metadata.get());
                           });
    }
}

void PresetBrowser::savePreset(const juce::String& name, const juce::String& library, const juce::String& bank,
                               const PresetMetadata* metadata, std::optional<PresetTarget> overwrite)
{
    if (processor == nullptr)
        return;

    PresetData patch;
    // The patch is a snapshot of the registry's current state, taken at the moment of saving.
    patch.capture(&processor->registry);
    // The metadata stays nullopt unless an edited set was passed in.
    SaveRequest request{name, library, bank, std::nullopt, std::move(overwrite)};
    if (metadata != nullptr)
        request.metadata = *metadata;

    auto& store = processor->presetStore;
    const auto result = PresetSaver(store).save(request, patch);
    switch (result.outcome)
    {
    case PresetSaver::Outcome::saved:
        currentLocation = result.location;
        // The processor gets a target only when the store finds the saved location backed by the
        // file just written.
        processor->setCurrentPreset(result.location, writtenHere(store, result.location));
        presetButton.setButtonText(presetDisplayText(result.location));
        break;
    case PresetSaver::Outcome::writeFailed:
        dialogs.showMessage("Save Failed",
                            "Could not save the preset '" + result.location.preset + "'.\n" +
                                checkThePresetFolderText(processor->presetStore.rootFolder()) +
                                notPutBackText(result.notPutBack),
                            juce::MessageBoxIconType::WarningIcon);
        break;
    case PresetSaver::Outcome::presetGone:
        showPresetGone(request.overwrite->name);
        break;
    case PresetSaver::Outcome::changedOnDisk:
        showPresetChanged(request.overwrite->name);
        break;
    case PresetSaver::Outcome::busy:
        showPresetsBusy();
        break;
    case PresetSaver::Outcome::nothingToSave:
    // These outcomes show nothing here.
    case PresetSaver::Outcome::exists:
    case PresetSaver::Outcome::factoryLibrary:
        break;
    }
    // After every outcome, pending notices are shown and the list is reread.
    showRecoveryNotices();
    refreshPresetList();
}

// Deleting and editing

void PresetBrowser::deletePresetClicked()
{
    showRecoveryNotices();
    // The bar is synced first, so the name and location checked below are the processor's current
    // ones.
    updateFromProcessor();
    const auto name = currentLocation.preset;
    // The check uses the preset name alone, so a preset named "Init" is refused in every bank.
    if (name == "Init" || currentLocation.isEmpty())
    {
        dialogs.showMessage("Cannot Delete", "Cannot delete the Init preset.", juce::MessageBoxIconType::WarningIcon);
        return;
    }
    if (processor == nullptr)
        return;

    auto& store = processor->presetStore;
    store.refresh();
    // The preset as it was loaded, saved or edited here, so that a version another instance wrote
    // since is never deleted unseen; only where that is not known, the one the name finds now.
    auto target = processor->currentPresetTarget();
    if (!target || target->location() != currentLocation)
        target = PresetTarget::locate(store, currentLocation);
    // A target that is missing or no longer in the store is reported as gone.
    if (!target || target->find(store) == nullptr)
    {
        showPresetGone(name);
        return;
    }
    if (target->isFactory)
    {
        dialogs.showMessage("Cannot Delete", "Cannot delete factory presets.", juce::MessageBoxIconType::WarningIcon);
        return;
    }

    juce::Component::SafePointer<PresetBrowser> self(this);
    dialogs.show(
        PresetDialog::askingToConfirm("Delete Preset", "Are you sure you want to delete '" + name + "'?", "Delete"),
        [self, target = *target](int result)
        {
            if (result == 1 && self != nullptr)
                self->deletePreset(target);
        });
}

void PresetBrowser::deletePreset(const PresetTarget& target)
{
    if (processor == nullptr)
        return;

    // The preset to move on to is taken while the deleted one is still in the list; the bar moves
    // only once the preset is gone from disk, as an arrow's step does.
    refreshPresetList();
    // For example, with A, B and C listed and B current, the index of C is taken now, and stepTo
    // later reads that index from this same list before it is reread.
    const int next = presetnavigation::nextIndex(presetList, currentLocation);
    const auto result = target.remove(processor->presetStore);
    switch (result.outcome)
    {
    case PresetTarget::Outcome::done:
        // Only a successful removal moves the bar on to another preset.
        stepTo(next);
        break;
    case PresetTarget::Outcome::writeFailed:
        dialogs.showMessage("Delete Failed",
                            "Could not delete the preset '" + target.name + "' from disk.\n" +
                                checkThePresetFolderText(processor->presetStore.rootFolder()) +
                                notPutBackText(result.notPutBack),
                            juce::MessageBoxIconType::WarningIcon);
        break;
    case PresetTarget::Outcome::changedOnDisk:
        showPresetChanged(target.name);
        break;
    case PresetTarget::Outcome::busy:
        showPresetsBusy();
        break;
    // Each of these outcomes is reported to the user as a missing preset.
    case PresetTarget::Outcome::presetGone:
    case PresetTarget::Outcome::factoryPreset:
    case PresetTarget::Outcome::nameTaken:
    case PresetTarget::Outcome::unreadable:
        showPresetGone(target.name);
        break;
    }
    showRecoveryNotices();
    refreshPresetList();
}

void PresetBrowser::editMetadataClicked()
{
    showRecoveryNotices();
    if (processor == nullptr || currentLocation.isEmpty() || currentLocation.preset == "Init")
        return;
    auto& store = processor->presetStore;
    store.refresh();
    // The target is located by the current name, and nothing is shown when it cannot be found.
    const auto target = PresetTarget::locate(store, currentLocation);
    if (!target)
        return;
    if (target->isFactory)
    {
        dialogs.showMessage("Cannot Edit", "Cannot edit factory presets.", juce::MessageBoxIconType::WarningIcon);
        return;
    }

    // The editor works on a copy of the stored metadata, held in a shared pointer so it outlives
    // the dialog.
    editMetadata(*target, std::make_shared<PresetMetadata>(target->find(store)->metadata));
}

void PresetBrowser::editMetadata(const PresetTarget& target, std::shared_ptr<PresetMetadata> metadata)
{
    juce::Component::SafePointer<PresetBrowser> self(this);
    showMetadataEditor(metadata,
                       [self, metadata, target]
                       {
                           if (self != nullptr)
                               self->applyMetadataEdit(target, metadata);
                       });
}

void PresetBrowser::applyMetadataEdit(const PresetTarget& target, const std::shared_ptr<PresetMetadata>& edited)
{
    if (processor == nullptr)
        return;
    const auto& metadata = *edited;
    // Notices are shown after the write for every outcome, before its own message.
    const auto result = target.replaceMetadata(processor->presetStore, metadata);
    showRecoveryNotices();
    switch (result.outcome)
    {
    case PresetTarget::Outcome::presetGone:
        showPresetGone(target.name);
        refreshPresetList();
        return;
    case PresetTarget::Outcome::changedOnDisk:
        showPresetChanged(target.name);
        refreshPresetList();
        return;
    case PresetTarget::Outcome::unreadable:
        // An unreadable file ends the edit here, and the list is not reread.
        dialogs.showMessage("Cannot Edit", "Could not edit the preset '" + target.name + "'.\n" + presetFileUnreadable,
                            juce::MessageBoxIconType::WarningIcon);
        return;
    case PresetTarget::Outcome::nameTaken:
    case PresetTarget::Outcome::writeFailed:
    case PresetTarget::Outcome::busy:
    {
        // The preset stays as it is on disk; "OK" brings the editor back with what was typed.
        juce::String title = "Save Failed";
        juce::String message = "Could not save the metadata of '" + target.name + "'.\n" +
                               checkThePresetFolderText(processor->presetStore.rootFolder()) +
                               notPutBackText(result.notPutBack);
        // The three outcomes share one dialog and differ only in its title and text.
        if (result.outcome == PresetTarget::Outcome::nameTaken)
        {
            title = "Cannot Rename";
            message = "A preset named '" + metadata.name + "' already exists in this bank. Choose another name.";
        }
        else if (result.outcome == PresetTarget::Outcome::busy)
        {
            title = presetsBusyTitle;
            message = presetsBusyText();
        }
        juce::Component::SafePointer<PresetBrowser> self(this);
        dialogs.showMessage(title, message, juce::MessageBoxIconType::WarningIcon,
                            [self, target, edited](int answer)
                            {
                                if (answer == 1 && self != nullptr)
                                    self->editMetadata(target, edited);
                            });
        return;
    }
    case PresetTarget::Outcome::done:
    case PresetTarget::Outcome::factoryPreset:
        break;
    }

    // The bar follows a rename only when the edited preset is the current one: the location
    // matches, and the current location either has no file recorded or has the same file. The new
    // name and the file from the result are then passed to the processor.
    if (currentLocation == target.location() &&
        (currentLocation.file == juce::File() || currentLocation.file == target.file))
    {
        currentLocation.preset = metadata.name;
        currentLocation.file = result.file;
        processor->setCurrentPreset(currentLocation, writtenHere(processor->presetStore, currentLocation));
        presetButton.setButtonText(presetDisplayText(currentLocation));
    }
    refreshPresetList();
}

void PresetBrowser::showPresetGone(const juce::String& name)
{
    dialogs.showMessage("Preset Not Found", "The preset '" + name + "' no longer exists.",
                        juce::MessageBoxIconType::WarningIcon);
}

void PresetBrowser::showPresetChanged(const juce::String& name)
{
    dialogs.showMessage("Preset Changed", presetChangedText(name), juce::MessageBoxIconType::WarningIcon);
}

void PresetBrowser::showPresetsBusy()
{
    dialogs.showMessage(presetsBusyTitle, presetsBusyText(), juce::MessageBoxIconType::WarningIcon);
}

void PresetBrowser::showRecoveryNotices()
{
    if (processor == nullptr)
        return;
    // takeRecoveryNotices empties the pending notices, so each notice is shown only once.
    if (const auto notices = processor->presetStore.takeRecoveryNotices(); !notices.isEmpty())
        dialogs.showMessage("Presets Not Restored", presetsNotRestoredText(notices),
                            juce::MessageBoxIconType::WarningIcon);
}

void PresetBrowser::showMetadataEditor(std::shared_ptr<PresetMetadata> metadata, std::function<void()> onDone)
{
    auto& options = PresetOptions::getInstance();
    // The category and descriptor word lists come from the shared PresetOptions.
    auto dialog = std::make_unique<MetadataEditorDialog>(*metadata, options.getCategories(), options.getDescriptors());
    juce::Component::SafePointer<MetadataEditorDialog> box(dialog.get());
    dialogs.show(std::move(dialog),
                 [box, metadata, done = std::move(onDone)](int result)
                 {
                     // Only Save (1) writes into the shared metadata and runs onDone, so Cancel
                     // leaves the metadata untouched.
                     if (result != 1 || box == nullptr)
                         return;
                     box->writeInto(*metadata);
                     if (done)
                         done();
                 });
}

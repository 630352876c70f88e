#include "ui/browser/PresetBrowser.h"

#include "engine/AudioPluginAudioProcessor.h"
#include "engine/ColourHex.h"
#include "ui/editor/GraphWindow.h"
#include "ui/editor/MainLayout.h"
#include "ui/editor/SettingsWindow.h"
#include "ui/kit/IconFont.h"
#include "ui/kit/LayoutUtilities.h"

#include <cmath>

juce::String presetDisplayText(const PresetLocation& location)
{
    return location.preset + " (" + location.library + "/" + location.bank + ")";
}

juce::String volumeText(float value)
{
    if ((double)value < 0.00001)
        return "-inf dB";
    return juce::String::formatted("%.1f dB", (double)(20.0f * std::log10(value)));
}

float volumeFromText(const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || trimmed.contains("inf"))
        return 0.0f;
    return std::pow(10.0f, -std::abs(trimmed.getFloatValue()) / 20.0f);
}

juce::String panText(float degrees)
{
    // Whole numbers, halves away from zero; adding 0 turns -0 into 0.
    return juce::String::formatted("%.0f", (double)std::round(degrees) + 0.0);
}

PresetBrowser::PresetBrowser(AudioPluginAudioProcessor* p, MainLayout* layout) : processor(p), mainLayout(layout)
{
    presetButton.setButtonText(presetDisplayText(currentLocation));
    presetButton.getProperties().set("topBottomBorderOnly", true);
    settingsButton.setButtonText(iconMidiPlug + iconSpeaker);
    settingsButton.getProperties().set("iconButton", true);
    sidechainButton.setLookAndFeel(&sidechainStyle);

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

    if (processor != nullptr)
    {
        auto& volume = processor->synth.masterVolume;
        auto& pan = processor->synth.masterPan;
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
}

PresetBrowser::~PresetBrowser()
{
    // The dialog edits the engine, which may go away with the editor in a host.
    if (auto* dialog = settingsDialog.getComponent())
        delete dialog;
    graphWindow = nullptr;
    sidechainButton.setLookAndFeel(nullptr);
}

void PresetBrowser::paint(juce::Graphics& g)
{
    g.fillAll(colourFromHexLiteral("#000000"));
    g.setColour(colourFromHexLiteral("#7e859b"));
    const float y = (float)getHeight() - 1.0f;
    g.drawLine(0.0f, y, (float)getWidth(), y, 0.5f);
}

void PresetBrowser::resized()
{
    const int x0 = 8;
    const int y = 8;
    const int w = juce::jmax(0, getWidth() - 16);
    const int h = juce::jmax(0, getHeight() - 16);
    const int right = x0 + w;
    int x = x0;

    // Each piece takes its width from what is left, never more.
    auto take = [&x, right](int width)
    {
        const int taken = juce::jmin(width, right - x);
        const int start = x;
        x += taken;
        return juce::Range<int>(start, start + taken);
    };
    auto place = [y, h](juce::Component& c, juce::Range<int> r) { c.setBounds(r.getStart(), y, r.getLength(), h); };

    place(volumeSlider, take(170));
    take(8);
    place(panSlider, take(150));
    place(previousButton, take(40));
    place(nextButton, take(40));
    take(16);

    const int rowWidth = juce::jmin(480, right - x);
    const juce::Rectangle<int> row(right - rowWidth, y, rowWidth, h);
    presetButton.setBounds(x, y, juce::jmax(0, row.getX() - 16 - x), h);
    layoutButtonRow(
        row, {&saveButton, &deleteButton, &graphButton, &editButton, &sidechainButton, &viewButton, &settingsButton},
        0.0f);
}

void PresetBrowser::refreshPresetList()
{
    presetList.clear();
    if (processor == nullptr)
        return;

    auto& store = processor->presetStore;
    if (!store.browseList.isEmpty())
    {
        presetList = store.browseList;
        return;
    }

    for (const auto& library : store.libraries)
        for (const auto& bank : library.banks)
            for (const auto& preset : bank.presets)
                presetList.add(PresetLocation(library.name, bank.name, preset.metadata.name));

    std::sort(presetList.begin(), presetList.end(),
              [](const PresetLocation& a, const PresetLocation& b)
              {
                  if (const int c = a.preset.compareIgnoreCase(b.preset); c != 0)
                      return c < 0;
                  if (const int c = a.library.compareIgnoreCase(b.library); c != 0)
                      return c < 0;
                  return a.bank.compareIgnoreCase(b.bank) < 0;
              });
}

void PresetBrowser::previousPreset()
{
    refreshPresetList();
    if (presetList.isEmpty())
        return;
    int i = presetList.indexOf(currentLocation);
    if (i <= 0)
        i = presetList.size();
    loadPreset(presetList[i - 1]);
}

void PresetBrowser::nextPreset()
{
    refreshPresetList();
    if (presetList.isEmpty())
        return;
    int i = presetList.indexOf(currentLocation);
    if (i < 0 || i == presetList.size() - 1)
        i = -1;
    loadPreset(presetList[i + 1]);
}

void PresetBrowser::loadPreset(PresetLocation location)
{
    if (processor == nullptr)
        return;

    const Preset* found = nullptr;
    for (auto& library : processor->presetStore.libraries)
    {
        if (library.name != location.library)
            continue;
        for (auto& bank : library.banks)
            if (bank.name == location.bank)
                if ((found = bank.findPreset(location.preset)) != nullptr)
                    break;
        if (found != nullptr)
            break;
    }
    if (found == nullptr)
        return;

    currentLocation = location;
    presetButton.setButtonText(presetDisplayText(location));
    if (mainLayout != nullptr)
        mainLayout->clearPanels();
    found->data.apply(&processor->registry, &processor->synth);
    processor->currentPreset = location;
    volumeSlider.refreshFromModel();
    panSlider.refreshFromModel();
    if (mainLayout != nullptr)
    {
        mainLayout->rebuildAudioGrid();
        mainLayout->rebuildMidiGrid();
    }
    updateSidechainButton(false);
}

void PresetBrowser::updateFromProcessor()
{
    if (processor == nullptr)
        return;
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
    options.content.setOwned(new bma::ui::SettingsWindow(processor->synth, showDeviceSelector));
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    settingsDialog = options.launchAsync();
}

void PresetBrowser::updateSidechainButton(bool) {}

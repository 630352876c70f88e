/*
 * Builds the settings panel: tempo and keytrack sliders bound to the synth's atomic settings, a
 * host-sync toggle, a module reset, an update check with the running version, three link buttons
 * and, when a device manager is given, JUCE's device selector in a right-hand column. The bool
 * constructor passes the standalone manager or null to the pointer one. resized splits the left
 * column into eight weighted rows.
 */
#include "ui/editor/SettingsWindow.h"

#include "engine/ColourHex.h"
#include "engine/Synth.h"
#include "ui/editor/StandaloneDevices.h"
#include "ui/editor/UpdateVersion.h"
#include "ui/editor/Updater.h"
#include "ui/kit/LayoutUtilities.h"
#include "ui/kit/NoteNames.h"

juce::String keytrackNoteText(float value)
{
    // The cast truncates toward zero, and the pitch class stays in 0 to 11 for negatives too: 60
    // gives class 0 in octave 4, -1 gives class 11 in octave -2.
    const int n = (int)value;
    const int pitchClass = ((n % 12) + 12) % 12;
    const int octave = (n - pitchClass) / 12 - 1;
    const auto name = noteName(chromaticNotes[(size_t)pitchClass]);
    return juce::String(name.data(), name.size()) + juce::String(octave);
}

namespace
{
void openLink(const char* address)
{
    juce::URL(address).launchInDefaultBrowser();
}

// Only the MIDI input list is a direct list-box child of the selector; the channel lists sit
// inside its device panel.
void colourMidiInputList(juce::AudioDeviceSelectorComponent& selector)
{
    // Colours every list box that is a direct child of the selector.
    for (auto* child : selector.getChildren())
        if (auto* list = dynamic_cast<juce::ListBox*>(child))
        {
            list->setColour(juce::ListBox::backgroundColourId, colourFromHexLiteral("#000000"));
            list->setColour(juce::ListBox::textColourId, colourFromHexLiteral("#ffffff"));
            list->setColour(juce::ListBox::outlineColourId, colourFromHexLiteral("#00d979"));
        }
}
} // namespace

namespace bma::ui
{
SettingsWindow::SettingsWindow(Synth& s, bool showSelector)
    : SettingsWindow(s, showSelector ? standaloneDeviceManager() : nullptr)
{
}

SettingsWindow::SettingsWindow(Synth& s, juce::AudioDeviceManager* devices)
    : synth(s), showDeviceSelector(devices != nullptr), discordStyle(colourFromHexLiteral("#9656ce")),
      instagramStyle(colourFromHexLiteral("#dd2a7b"))
{
    // The getter shows the host's tempo while syncing, so the slider follows the host without
    // writing to the synth.
    bpmSlider.setValueAndCallback(
        [this](float v)
        {
            // While the host sets the tempo, the slider shows it and edits nothing.
            if (!synth.useHostBpm.load())
                editSetting(&synth, synth.bpm, (double)v);
        },
        [this] { return (float)(synth.useHostBpm.load() ? synth.hostBpm.load() : synth.bpm.load()); }, "BPM", "%.0f");
    bpmSlider.slider.setDefaultValue(120.0f);

    // The slider's float is truncated to a whole note number.
    keytrackSlider.setValueAndCallbackWithStringFormatter(
        [this](float v) { editSetting(&synth, synth.keytrackCentre, (int)v); },
        [this] { return (float)synth.keytrackCentre.load(); }, "Keytrack Centre", keytrackNoteText, {});
    keytrackSlider.slider.setDefaultValue(60.0f);

    hostSyncToggle.setClickingTogglesState(true);
    hostSyncToggle.setToggleState(synth.useHostBpm.load(), juce::dontSendNotification);
    hostSyncToggle.onClick = [this]
    {
        // The slider is refreshed at once so it switches between the host's tempo and the synth's
        // own.
        synth.useHostBpm.store(hostSyncToggle.getToggleState());
        bpmSlider.refreshFromModel();
    };

    // The audio thread resets the modules at the start of its next block.
    resetButton.onClick = [this] { synth.requestResetComponents(); };
    checkForUpdatesButton.onClick = [] { Updater::checkForUpdates(); };

    versionLabel.setText(runningVersion, juce::dontSendNotification);
    versionLabel.setJustificationType(juce::Justification::centred);

    discordButton.setLookAndFeel(&discordStyle);
    instagramButton.setLookAndFeel(&instagramStyle);
    websiteButton.onClick = [] { openLink(webLinks::website); };
    discordButton.onClick = [] { openLink(webLinks::discord); };
    instagramButton.onClick = [] { openLink(webLinks::instagram); };

    if (devices != nullptr)
    {
        // Two to four input channels, exactly two outputs, MIDI inputs listed, MIDI outputs not,
        // channels shown as stereo pairs.
        deviceSelector =
            std::make_unique<juce::AudioDeviceSelectorComponent>(*devices, 2, 4, 2, 2, true, false, true, false);
        colourMidiInputList(*deviceSelector);
        addAndMakeVisible(*deviceSelector);
    }

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &bpmSlider, &keytrackSlider, &resetButton, &checkForUpdatesButton, &versionLabel, &hostSyncToggle,
             &websiteButton, &discordButton, &instagramButton})
        addAndMakeVisible(c);

    // Twice as wide when the selector takes the right column.
    setSize(showDeviceSelector ? 800 : 400, 400);
}

SettingsWindow::~SettingsWindow()
{
    // The style objects are members, so the buttons drop them before they are destroyed.
    discordButton.setLookAndFeel(nullptr);
    instagramButton.setLookAndFeel(nullptr);
}

void SettingsWindow::resized()
{
    auto area = getLocalBounds();
    if (showDeviceSelector && deviceSelector != nullptr)
    {
        const auto halves = splitIntoTwoColumns(area, 3);
        deviceSelector->setBounds(halves[1]);
        area = halves[0];
    }
    area = area.reduced(2, 4);

    // The weights add up to 11 units; rows 4 and 5 stay empty as spacing. Example: 392 high gives
    // a unit of about 35.6, so rows of 35 and a 142-pixel gap.
    constexpr int weights[] = {1, 1, 1, 1, 4, 1, 1, 1};
    const float unit = (float)area.getHeight() / 11.0f;
    juce::Rectangle<int> rows[8];
    for (int i = 0; i < 8; ++i)
        rows[i] = area.removeFromTop(juce::jmin((int)((float)weights[i] * unit), area.getHeight()));

    bpmSlider.setBounds(rows[0]);
    layoutButtonRow(rows[1], {&hostSyncToggle}, 0.0f);
    layoutButtonRow(rows[2], {&resetButton}, 0.0f);
    keytrackSlider.setBounds(rows[3]);

    const auto halves = splitIntoTwoColumns(rows[6], 4);
    auto centred = [](juce::Rectangle<int> half)
    {
        // A fixed 150 by 25 box centred in each half.
        return juce::Rectangle<int>(half.getX() + (half.getWidth() - 150) / 2,
                                    half.getY() + (half.getHeight() - 25) / 2, 150, 25);
    };
    checkForUpdatesButton.setBounds(centred(halves[0]));
    versionLabel.setBounds(centred(halves[1]));

    layoutButtonRow(rows[7], {&websiteButton, &discordButton, &instagramButton}, 2.0f);
}
} // namespace bma::ui

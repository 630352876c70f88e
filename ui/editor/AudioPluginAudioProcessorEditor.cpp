#include "ui/editor/AudioPluginAudioProcessorEditor.h"

#include "engine/AudioPluginAudioProcessor.h"
#include "ui/editor/EditorSize.h"
#include "ui/editor/StandaloneDevices.h"
#include "ui/editor/WindowSystemAtoms.h"
#include "ui/kit/UiFonts.h"

#include <algorithm>
#include <vector>

namespace
{
// The styles of the open editors, oldest first. Several plug-in instances share the desktop's
// default look-and-feel: the newest editor's style is it, and when that editor closes the
// newest remaining one takes over; the default is cleared only when none is left.
std::vector<Style*>& openEditorStyles()
{
    static std::vector<Style*> styles;
    return styles;
}

bool installLook(Style& style)
{
    loadDefaultUiFont();
    openEditorStyles().push_back(&style);
    juce::Desktop::getInstance().setDefaultLookAndFeel(&style);
    return true;
}

void uninstallLook(Style& style)
{
    auto& styles = openEditorStyles();
    styles.erase(std::remove(styles.begin(), styles.end(), &style), styles.end());
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &style)
        juce::Desktop::getInstance().setDefaultLookAndFeel(styles.empty() ? nullptr : styles.back());
}
} // namespace

juce::AudioProcessorEditor* AudioPluginAudioProcessor::createEditor()
{
    // Before the editor or any of its windows joins the desktop: a host need not catch X errors.
    createMissingWindowAtoms();
    // A host's thread restoring a state waits until the editor has built its grids from the patch
    // and is the patch's view; from then on it hands restored states to the message thread.
    const PatchEdit edit(&synth);
    return new AudioPluginAudioProcessorEditor(*this);
}

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor(AudioPluginAudioProcessor& p)
    : juce::AudioProcessorEditor(p), processor(p), lookInstalled(installLook(style)), mainLayout(p)
{
    addAndMakeVisible(mainLayout);
    listenToWindowKeys(this);

    const bool standalone = p.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    const auto size = firstEditorSize(standalone, juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());
    setSize(size.x, size.y);
    setResizable(true, false);
    setResizeLimits(EditorSizeLimits::minWidth, EditorSizeLimits::minHeight, EditorSizeLimits::maxWidth,
                    EditorSizeLimits::maxHeight);

    toFront(true);
    mainLayout.presetBrowser.updateFromProcessor();
    unmuteStandaloneInputUnlessChosen();
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor()
{
    listenToWindowKeys(nullptr);
    uninstallLook(style);
}

void AudioPluginAudioProcessorEditor::parentHierarchyChanged()
{
    listenToWindowKeys(getTopLevelComponent());
}

void AudioPluginAudioProcessorEditor::listenToWindowKeys(juce::Component* window)
{
    if (keyWindow.getComponent() == window)
        return;
    if (auto* old = keyWindow.getComponent())
        old->removeKeyListener(&windowKeys);
    keyWindow = window;
    if (window != nullptr)
        window->addKeyListener(&windowKeys);
}

void AudioPluginAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
}

void AudioPluginAudioProcessorEditor::resized()
{
    mainLayout.setBounds(getLocalBounds());
}
